// The GitHub block of the profile modal over the demo store: whose profile shows what, the
// picked list's address rule, and the picking mode's states.
#include <gtest/gtest.h>

#include <thread>

#include "gui/src/url_capture.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/tests/fade_steps.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/tavro.hpp"

namespace zuna::social {
namespace {

records::Repo repo(std::string name, std::string url, uint64_t stars = 0) {
  records::Repo r;
  r.nome = std::move(name);
  r.url = std::move(url);
  r.estrelas = stars;
  return r;
}

struct GithubCard : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  void SetUp() override {
    install_profile_modal();
    github_picking() = false;
  }
  void TearDown() override {
    github_picking() = false;
    if (d) {
      // Let the animation driver see a frame without the loading pulse and stop with this app.
      d->window->draw();
      d->advance(std::chrono::milliseconds(100));
    }
    d.reset();
  }
  void make(bool english = false) {
    d.reset();
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false, .size = {1400, 2400}});
  }
  // The ranking profile of `user` with `github` (none: no account linked).
  void set_profile(const std::string& user, std::optional<records::Github> github) {
    d->update([&](Store& s) {
      ranking::ProfileSlot slot;
      slot.state.load = ranking::Load::Loaded;
      slot.state.data = ranking::Profile{.sub = user, .github = std::move(github)};
      s.ranking_state.profiles[user] = slot;
    });
  }
  void open(std::string user) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{std::move(user)}, d->window->window(), cx); });
    d->advance(std::chrono::milliseconds(400));
  }
  bool shows(const std::string& id) {
    d->window->draw();
    return d->window->bounds(id).has_value();
  }
  // My own profile's GitHub block in picking mode, my repositories not loaded yet.
  void picking_while_loading() {
    make();
    const std::string me = d->store().me->id;
    open(me);
    set_profile(me, account());
    ASSERT_TRUE(shows("p-gh-pick"));
    d->window->click("p-gh-pick");
    d->pump();
    d->update([](Store& s) { s.ranking_state.github.reset(); });
  }
  records::Github account() {
    records::Github g;
    g.login = "luana-dev";
    g.url = "https://github.com/luana-dev";
    g.repos = {repo("feiras", "https://github.com/luana-dev/feiras", 42), repo("fora", "https://gitlab.com/x/fora"),
               repo("raiz", "https://github.com/")};
    return g;
  }
};

TEST_F(GithubCard, NoAccountShowsNothingOnOthersAndTheConnectBlockOnMine) {
  make();
  const std::string me = d->store().me->id;
  set_profile("u-001", std::nullopt);
  set_profile(me, std::nullopt);
  // The ranking replies of the opening would replace the records; keep them.
  open("u-001");
  set_profile("u-001", std::nullopt);
  EXPECT_FALSE(shows("p-gh-card"));
  open(me);
  set_profile(me, std::nullopt);
  EXPECT_TRUE(shows("p-gh-connect"));
  EXPECT_TRUE(d->shows_text("Conectar GitHub"));
}

// On the settings Profile page the connect block spans the showcase card: its text keeps the
// room beside the button instead of wrapping word by word under it.
TEST_F(GithubCard, TheConnectBlockSpansTheSettingsShowcase) {
  make();
  const std::string me = d->store().me->id;
  set_profile(me, std::nullopt);
  d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{}, d->window->window(), cx); });
  d->advance(std::chrono::milliseconds(400));
  set_profile(me, std::nullopt);
  ASSERT_TRUE(shows("p-gh-connect"));
  const gui::Bounds card = *d->window->bounds("pg-showcase");
  const gui::Bounds block = *d->window->bounds("p-gh-card");
  const gui::Bounds button = *d->window->bounds("p-gh-connect");
  EXPECT_GT(block.size.width, card.size.width - 40.f);
  EXPECT_LE(button.right(), block.right());
  EXPECT_GE(button.size.width, 100.f) << "the button keeps its label's width";
}

TEST_F(GithubCard, PickedListKeepsOnlyPagesOfTheSite) {
  make(true);
  open("u-001");
  set_profile("u-001", account());
  EXPECT_TRUE(shows("p-gh"));
  EXPECT_TRUE(shows("repo-feiras"));
  EXPECT_FALSE(shows("repo-fora"));
  EXPECT_FALSE(shows("repo-raiz"));
  EXPECT_TRUE(d->shows_text("42"));
  EXPECT_FALSE(shows("p-gh-pick"));  // not mine
  records::Github only_others = account();
  only_others.repos = {repo("fora", "https://gitlab.com/x/fora")};
  set_profile("u-001", only_others);
  EXPECT_TRUE(d->shows_text("No repositories picked."));
}

TEST_F(GithubCard, PickingModeFollowsTheLoadedState) {
  picking_while_loading();
  EXPECT_TRUE(github_picking());
  EXPECT_TRUE(shows("p-gh-loading"));
  EXPECT_TRUE(d->shows_text("Pronto"));

  d->update([](Store& s) { s.ranking_state.github = ranking::MyGithub{}; });
  EXPECT_TRUE(d->shows_text("O GitHub não respondeu agora. Tente de novo daqui a pouco."));
  d->update([](Store& s) { s.ranking_state.github->repos = std::vector<records::Repo>{}; });
  EXPECT_TRUE(d->shows_text("Nenhum repositório público nessa conta."));

  d->update([](Store& s) {
    std::vector<records::Repo> many;
    for (int i = 0; i < 60; ++i) many.push_back(repo("r" + std::to_string(i), "https://github.com/luana-dev/r"));
    s.ranking_state.github->repos = many;
    s.ranking_state.github->destaques = {repo("R3", "https://github.com/luana-dev/r3")};
    s.ranking_state.github->limite = 0;
  });
  EXPECT_TRUE(shows("rp-r0"));
  EXPECT_TRUE(shows("rp-r49"));
  EXPECT_FALSE(shows("rp-r50"));
  EXPECT_TRUE(d->shows_text("Escolha até 6 (1/6)"));
  EXPECT_EQ(github_limit(ranking::MyGithub{.limite = 4}), 4u);

  d->window->click("p-gh-pick");
  d->pump();
  EXPECT_FALSE(github_picking());
  EXPECT_TRUE(shows("repo-feiras"));
}

// The picker's loading block fades as a paint-only motion in a view of its own: its steps are
// paint frames with the block's layer moving, and the profile modal renders for none of them.
TEST_F(GithubCard, TheLoadingBlockFadesWithoutRenderingTheModal) {
  picking_while_loading();
  d->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows("p-gh-loading"));
  const auto& modal = d->shell_state().regions->overlays->modal;
  const uint64_t renders = modal.peek().renders;
  const test::FadeSteps steps =
      test::step_fade(d->app, *d->window, [&] { d->pump(); }, d->window->bounds_of("p-gh-loading"), 40);
  EXPECT_EQ(modal.peek().renders, renders) << "the fade rendered the modal";
  test::expect_paint_only(steps, 30);
}

TEST(GithubPages, AddressRule) {
  EXPECT_TRUE(is_github_page("https://github.com/a/b"));
  EXPECT_FALSE(is_github_page("https://github.com/"));
  EXPECT_FALSE(is_github_page("http://github.com/a"));
  EXPECT_FALSE(is_github_page("https://github.com.evil.dev/a"));
  EXPECT_FALSE(is_github_page("https://gitlab.com/a"));
}

// The card's requests against the loopback backend: the GitHub state's GET and the picked
// list's PUT, signed in with a token.
struct GithubBackend : GithubCard {
  std::unique_ptr<fake::FakeBackend> server = std::move(*fake::FakeBackend::start());
  std::vector<uint8_t> sounds;
  void SetUp() override {
    GithubCard::SetUp();
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
  }
  void TearDown() override {
    store::sfx_requests() = {};
    GithubCard::TearDown();
  }
  // The GitHub state's reply: 60 public repositories, none picked, `limit` as its "limite".
  static std::string github_state(uint64_t limit, const std::string& connect, bool linked) {
    boost::json::array repos;
    for (int i = 0; i < 60; ++i)
      repos.push_back({{"nome", "r" + std::to_string(i)}, {"url", "https://github.com/luana-dev/r" + std::to_string(i)}});
    boost::json::value ligado = nullptr;
    if (linked) ligado = boost::json::object{{"login", "luana-dev"}};
    const boost::json::object state{{"oauth", true}, {"conectar_url", connect}, {"ligado", ligado},
                                    {"repos", repos}, {"destaques", boost::json::array{}}, {"limite", limit}};
    return boost::json::serialize(state);
  }
  static constexpr std::string_view kOwnProfile =
      R"({"sub":"sub-me","propria":true,"privado":false,"github":{"login":"luana-dev",)"
      R"("url":"https://github.com/luana-dev","repos":[]}})";
  void serve(uint64_t limit, std::string connect, bool linked = true) {
    server->route("GET", "/api/zuna/github", {{200, github_state(limit, connect, linked)}});
    server->route("PUT", "/api/zuna/github", {{200, "{}"}});
    server->route("GET", "/api/zuna/perfil/eu", {{200, std::string(kOwnProfile)}});
    d->update([&](Store& s) {
      s.http_alt.base = server->http_url();
      s.http_alt.http = std::make_shared<tavro::HttpClient>(s.runtime(), tavro::ClientSettings{});
      s.http_alt.set_token_source(std::make_shared<store::StoreTokenSource>(s.account_io.token));
      s.account_io.token->set("tok");
    });
  }
  size_t count(std::string_view method, std::string_view path) const {
    size_t n = 0;
    for (const auto& r : server->requests()) n += r.method == method && r.target.starts_with(path);
    return n;
  }
  // The backend answers on the runtime's threads: pump until `done`, for at most 15 s.
  template <class F>
  bool wait_for(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      d->pump();
      d->window->draw_if_needed();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void click(const std::string& id) {
    d->window->draw();
    d->window->click(id);
    d->pump();
    d->window->draw();
  }
  // The own profile open with the linked account and the GitHub state loaded.
  void open_mine(uint64_t limit) {
    make();
    serve(limit, server->http_url() + "/zuna/github/conectar?estado=x");
    const std::string me = d->store().me->id;
    open(me);
    set_profile(me, account());
    ASSERT_TRUE(wait_for([&] { return d->store().ranking_state.github && !d->store().ranking_state.github_busy; }));
    set_profile(me, account());
  }
};

TEST_F(GithubBackend, OpeningThePickerAsksOnceAndClosingItAsksNothing) {
  open_mine(0);
  const size_t before = count("GET", "/api/zuna/github");
  click("p-gh-pick");
  ASSERT_TRUE(wait_for([&] { return count("GET", "/api/zuna/github") == before + 1; }));
  click("p-gh-pick");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  d->pump();
  EXPECT_EQ(count("GET", "/api/zuna/github"), before + 1);
  EXPECT_FALSE(github_picking());
}

TEST_F(GithubBackend, PicksSaveInOrderUpToALimitOf0MeaningSix) {
  open_mine(0);
  click("p-gh-pick");
  ASSERT_TRUE(wait_for([&] { return shows("rp-r0") && !d->store().ranking_state.github_busy; }));
  EXPECT_TRUE(shows("rp-r49"));
  EXPECT_FALSE(shows("rp-r50"));  // 60 repositories, the first 50 listed
  // Each save reloads the own profile, so the card comes back before the next click.
  auto pick = [&](int i) {
    const std::string id = "rp-r" + std::to_string(i);
    ASSERT_TRUE(wait_for([&] { return shows(id); })) << id;
    click(id);
  };
  for (int i = 0; i < 6; ++i) pick(i);
  ASSERT_TRUE(wait_for([&] { return count("PUT", "/api/zuna/github") == 6; }));
  sounds.clear();
  pick(6);  // one too many: a failure sound and nothing sent
  pick(2);  // a picked one still goes
  ASSERT_TRUE(wait_for([&] { return count("PUT", "/api/zuna/github") == 7; }));
  std::vector<std::string> bodies;
  for (const auto& r : server->requests())
    if (r.method == "PUT") bodies.push_back(r.body);
  ASSERT_EQ(bodies.size(), 7u);
  EXPECT_EQ(bodies[5], R"({"repos":["r0","r1","r2","r3","r4","r5"]})");
  EXPECT_EQ(bodies[6], R"({"repos":["r0","r1","r3","r4","r5"]})");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 17), 1);
  // The earlier saves' reloads may still land with six picked; the last one's shows five.
  EXPECT_TRUE(wait_for([&] { return d->shows_text("Escolha até 6 (5/6)"); }));
}

TEST_F(GithubBackend, ConnectOpensTheServersAddressOnlyUnderTheBackendRoot) {
  // The address the server gives, from the backend's root; and whether it is kept.
  struct Case {
    std::function<std::string(const std::string&)> given;
    bool kept;
  };
  const Case cases[] = {{[](const std::string& root) { return root + "/zuna/github/conectar?estado=x"; }, true},
                        {[](const std::string&) { return std::string("https://elsewhere.example/connect"); }, false},
                        {[](const std::string& root) { return root + ".evil.example/connect"; }, false},
                        {[](const std::string&) { return std::string(); }, false}};
  for (const Case& c : cases) {
    server = std::move(*fake::FakeBackend::start());
    make();
    const std::string root = server->http_url();
    const std::string given = c.given(root);
    serve(6, given, false);
    const std::string me = d->store().me->id;
    open(me);
    ASSERT_TRUE(wait_for([&] { return d->store().ranking_state.github && !d->store().ranking_state.github_busy; }));
    set_profile(me, std::nullopt);  // no linked account: the connect block
    ASSERT_TRUE(shows("p-gh-connect")) << given;
    // The state pump hands the queued page to the desktop's opener, caught here.
    gui::UrlCapture opened;
    click("p-gh-connect");
    d->pump();
    ASSERT_EQ(opened.urls().size(), 1u) << given;
    EXPECT_EQ(opened.urls().back(), c.kept ? given : root + "/zuna/github?lang=pt") << given;
    EXPECT_TRUE(d->store().account_io.open_urls.empty());
    EXPECT_FALSE(d->store().ranking_state.github);  // dropped until the next answer
    d->window->draw();
    d->advance(std::chrono::milliseconds(100));
    d.reset();
  }
}


// The own card on the settings Profile page comes from the profile's reply; the store's GitHub
// state may already name the linked account while that reply is on its way, or after it failed.
TEST_F(GithubBackend, ALinkedAccountIsShownNotOfferedWhileTheOwnCardLoadsOrAfterItFailed) {
  make();
  serve(0, server->http_url() + "/zuna/github/conectar?estado=x");
  server->route("GET", "/api/zuna/perfil/eu", {{500, "{}"}});
  const std::string me = d->store().me->id;
  d->update([](Store& s) { ranking::fetch_github(s); });
  ASSERT_TRUE(wait_for([&] { return d->store().ranking_state.github && !d->store().ranking_state.github_busy; }));
  d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{}, d->window->window(), cx); });
  d->advance(std::chrono::milliseconds(400));
  auto linked_shows = [&](const char* when) {
    EXPECT_TRUE(shows("p-gh")) << when;
    EXPECT_TRUE(d->shows_text("luana-dev")) << when;
    EXPECT_FALSE(shows("p-gh-connect")) << when;
    EXPECT_FALSE(d->shows_text("Conectar GitHub")) << when;
  };
  ASSERT_TRUE(wait_for([&] {
    const auto* slot = d->store().ranking_user_card(me);
    return slot && slot->state.load == ranking::Load::Failed;
  })) << "the own profile's request never failed";
  linked_shows("after the request failed");
  d->update([&](Store& s) { s.ranking_state.profiles[me] = ranking::ProfileSlot{}; });
  d->advance(std::chrono::milliseconds(100));
  ASSERT_EQ(d->store().ranking_user_card(me)->state.load, ranking::Load::Loading);
  linked_shows("while it loads");
}

// The first opening of the settings Profile page asks for the own profile and the GitHub state
// together: until one of them names the link, the card pulses; a failed GitHub request leaves
// it to the profile's reply. The connect block never shows for the linked account.
TEST_F(GithubBackend, ALinkedAccountIsNotOfferedBeforeTheRepliesOrAfterTheGithubOneFailed) {
  using namespace std::chrono_literals;
  struct Case {
    const char* when;
    fake::HttpReply github;
    bool github_failed;
  };
  const Case cases[] = {
      {"neither reply has arrived", {.status = 200, .body = github_state(0, "", true), .delay = 4000ms}, false},
      {"the GitHub request failed", {.status = 500, .body = "{}"}, true},
  };
  for (const Case& c : cases) {
    server = std::move(*fake::FakeBackend::start());
    make();
    serve(0, "");
    server->route("GET", "/api/zuna/github", {c.github});
    server->route("GET", "/api/zuna/perfil/eu", {{.status = 200, .body = std::string(kOwnProfile), .delay = 3000ms}});
    const std::string me = d->store().me->id;
    // No fake time goes by: a frame of the tall window takes real time, and the replies come
    // after a few seconds of it.
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{}, d->window->window(), cx); });
    ASSERT_TRUE(wait_for([&] {
      const auto& r = d->store().ranking_state;
      const auto* slot = d->store().ranking_user_card(me);
      const bool profile_waits = slot && slot->state.load == ranking::Load::Loading;
      return profile_waits && (c.github_failed ? !r.github_busy && !r.github : r.github_busy);
    })) << c.when;
    EXPECT_FALSE(shows("p-gh-connect")) << c.when;
    EXPECT_FALSE(d->shows_text("Conectar GitHub")) << c.when;
    EXPECT_TRUE(shows("p-gh-loading")) << c.when;
    EXPECT_TRUE(wait_for([&] {
      d->advance(std::chrono::milliseconds(50));
      return shows("p-gh") && d->shows_text("luana-dev");
    })) << c.when;
    EXPECT_FALSE(shows("p-gh-connect")) << c.when;
    d->window->draw();
    d->advance(std::chrono::milliseconds(100));
    d.reset();
  }
}

}  // namespace
}  // namespace zuna::social
