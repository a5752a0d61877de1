// The invite preview's title: read from the page's first heading, fetched from the fake backend.
#include "zuna-core/tests/frames_fixture.hpp"

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/invite_title.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Checks the title rules on plain strings first, then runs whole fetches against a fake backend on
// this machine. The fixture's fetch starts a request, waits for its InviteTitle event and hands
// that event back to the store, which is what fills the preview. The web address comes from
// gateway_url, so each test sets it before anything is fetched. The requests the backend recorded
// then show the language, the escaped path and how many fetches ran.
TEST(InviteTitle, HeadingRules) {
  struct Case {
    std::string page;
    std::optional<std::string> want;
  };
  // Only the first 65,536 bytes of a page are searched: 65,540 spaces push the heading past that
  // limit, so no title is expected.
  const std::string far = std::string(65'540, ' ') + "<h1>Tarde</h1>";
  std::string split = std::string(65'535, 'a') + "\xc3\xa9<h1>X</h1>";  // the cut falls inside "é"
  // The first heading wins, is trimmed and cut to 60 characters, and loses its line breaks and
  // tabs. A blank or unclosed heading gives no title. Of the two entities only &amp; is decoded;
  // &eacute; stays as written.
  for (const auto& c : std::vector<Case>{{"<p><h1>  Caf&eacute; &amp; Co </h1><h1>B</h1>", "Caf&eacute; & Co"},
                                         {"<h1>" + std::string(80, 'x') + "</h1>", std::string(60, 'x')},
                                         {"<h1>a\nb\tc</h1>", "abc"},
                                         {"<h1>   </h1>", std::nullopt},
                                         {"<h1>sem fim", std::nullopt},
                                         {far, std::nullopt},
                                         {split, std::nullopt}})
    EXPECT_EQ(store::invite_title_of(c.page), c.want) << c.page.substr(0, 40);
  EXPECT_EQ(store::encode_path_segment("a/b"), "a%2Fb");
  // A segment that is nothing but dots would be resolved as a step up the path, so its dots are
  // escaped too.
  EXPECT_EQ(store::encode_path_segment(".."), "%2E%2E");
  EXPECT_EQ(store::encode_path_segment("Ab-1_x"), "Ab-1_x");
}

class InviteFetchTest : public FramesTest {
 protected:
  // Each test gets a new fixture and so its own backend, which is why request counts start at
  // zero.
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  // Returns nothing if no title event arrives within 10 seconds; an event with an empty heading is
  // still a result.
  std::optional<StoreEvent::InviteTitle> fetch(const std::string& code) {
    store->fetch_invite_title(code);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      auto e = events.recv_for(20ms);
      if (!e) continue;
      if (auto* t = std::get_if<StoreEvent::InviteTitle>(&e->kind)) {
        // Copied before the event is moved away, because t points into it.
        auto out = *t;
        store->handle_event(std::move(*e));
        return out;
      }
      // Other events that arrive during the wait still reach the store.
      store->handle_event(std::move(*e));
    }
    return std::nullopt;
  }
  static fake::HttpReply page(unsigned status, std::string body) {
    return fake::HttpReply{status, std::move(body), "text/html", {}, {}};
  }
};

TEST_F(InviteFetchTest, TitleFillsThePreviewInTheUsersLanguage) {
  build_ready();
  store->gateway_url = backend->gateway_url();
  backend->route("GET", "/c/K9", {page(200, "<h1> Rock &amp; Roll </h1>")});
  backend->route("GET", "/c/gone", {page(404, "<h1>Nada</h1>")});
  // Set by hand with the same code as the fetch, so the arriving title has a preview to fill.
  store->invite_preview = InvitePreview{"K9", std::nullopt};
  auto t = fetch("K9");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->heading, "Rock & Roll");
  EXPECT_EQ(store->invite_preview->title, "Rock & Roll");
  // The 404 page has a heading, but its status keeps it from being used; the event still comes,
  // without a title.
  auto missing = fetch("gone");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->heading);
  store->english = false;
  (void)fetch("a/..");
  // In order of the calls: K9, gone, then the code that has no route.
  const auto reqs = backend->requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].header("accept-language"), (std::vector<std::string>{"en"}));
  EXPECT_EQ(reqs[2].header("accept-language"), (std::vector<std::string>{"pt-BR"}));
  // The slash is escaped, so the code stays one segment, and dots beside other characters are left
  // alone.
  EXPECT_EQ(reqs[2].target, "/c/a%2F..");
}

TEST_F(InviteFetchTest, AnInviteOpenedTwiceIsFetchedOnceAndGetsItsTitle) {
  build_ready();
  store->gateway_url = backend->gateway_url();
  backend->route("GET", "/c/Z7", {page(200, "<h1>Clube do Livro</h1>")});
  const std::string origin = *store::web_origin_of(store->gateway_url);
  // Both opens happen before any event is handled, so the second finds the first fetch still under
  // way.
  store->open_invite_link(origin + "/c/Z7");
  store->open_invite_link(origin + "/c/Z7");
  ASSERT_TRUE(pump([&] { return store->invite_preview && store->invite_preview->title; }, 10s));
  EXPECT_EQ(store->invite_preview->title, std::optional<std::string>("Clube do Livro"));
  link->sent.clear();
  store->join_invite_link();  // the link's preview is the one joined
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"community:join","invite":"Z7"})"}));
  EXPECT_FALSE(events.recv_for(200ms));  // no second fetch running
  EXPECT_EQ(backend->requests().size(), 1u);
}

TEST_F(InviteFetchTest, NoOriginNoFetch) {
  build_ready();
  // No web origin can be made from an address that is not a socket one, so no request starts and
  // no event follows.
  store->gateway_url = "https://not-a-socket";
  store->fetch_invite_title("K9");
  EXPECT_FALSE(events.recv_for(200ms));
}

}  // namespace
}  // namespace zuna::test
