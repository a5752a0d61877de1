// The conversation focus, older history through the one gate, invite links and the
// notification level.
#include <boost/json/parse.hpp>

#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Hooks replaced by recorders let the tests see which history, community and invite calls the
// store makes. A place is then opened and the focus frames and recorded calls are compared.
class ChatFocusTest : public FramesTest {
 protected:
  std::vector<std::string> history_asked;
  std::vector<std::string> entered;
  std::vector<std::pair<std::string, std::string>> lookups;
  void SetUp() override {
    build_ready();
    // The hook receives a view; emplace_back builds a string of its own from it, so the record
    // does not depend on the caller's buffer.
    store->social_hooks.request_history = [this](Store&, std::string_view c) { history_asked.emplace_back(c); };
    store->social_hooks.enter_community = [this](Store&, std::string_view c) { entered.emplace_back(c); };
    store->social_hooks.web_origin_of = [](const Store&) { return std::optional<std::string>("https://t.example"); };
    store->social_hooks.invite_title_task = [this](Store&, std::string code, std::string origin) {
      lookups.emplace_back(code, origin);
    };
    // build_ready may leave a focus behind, and an unchanged focus is not announced. Clearing it
    // makes the first open in a test count as a change.
    store->chatx.focus_community.reset();
    link->sent.clear();
  }
  // Sets the place without open_chat, so what follows comes from sync_conversation_focus alone.
  void open(Place p) {
    store->place = std::move(p);
    store->sync_conversation_focus();
  }
};

TEST_F(ChatFocusTest, OneFocusPerCommunityAndTheOldOnesHistoryIsForgotten) {
  // "ab/z" is here to show that the channel prefix is matched with its slash: leaving "a" forgets
  // "a/x" and "a/y" but must not touch "ab/z".
  store->frames.history_loaded = {"a/x", "a/y", "ab/z", "b/w"};
  open(place::Channel{"a", "a/x"});
  open(place::Channel{"a", "a/y"});
  // Moving between two channels of one community sends no second focus, although each channel has
  // its history asked for.
  EXPECT_EQ(sent_of("focus"), (std::vector<std::string>{R"({"t":"focus","community":"a"})"}));
  EXPECT_EQ(history_asked, (std::vector<std::string>{"a/x", "a/y"}));
  open(place::Channel{"b", "b/w"});
  EXPECT_EQ(link->sent.back(), R"({"t":"focus","community":"b"})");
  EXPECT_EQ(store->frames.history_loaded, (std::unordered_set<std::string>{"ab/z", "b/w"}));
  // A direct conversation belongs to no community, so the focus becomes null. Its history key is
  // built from both user ids.
  open(place::Dm{"u-x"});
  EXPECT_EQ(link->sent.back(), R"({"t":"focus","community":null})");
  EXPECT_EQ(history_asked.back(), "dm:u-me|u-x");
  // Not ready: nothing announced, the focus unchanged; announced once ready again.
  store->on_gateway_closed();
  link->sent.clear();
  open(place::Channel{"c", "c/k"});
  EXPECT_TRUE(link->sent.empty());
  // The focus is still unset from the direct conversation. Had it been set to "c" while offline,
  // the later sync would see no change and the server would never hear of it.
  EXPECT_FALSE(store->chatx.focus_community);
  store->gateway_state = GatewayState::ready;
  store->sync_conversation_focus();
  EXPECT_EQ(sent_of("focus"), (std::vector<std::string>{R"({"t":"focus","community":"c"})"}));
}

// The place is the same in both connections, yet a new connection has been told nothing. The focus
// and the history request must therefore go out again after each welcome instead of being skipped
// as unchanged.
TEST_F(ChatFocusTest, EveryWelcomeAnnouncesTheFocusOfTheNewConnection) {
  store->place = place::Channel{"c", "c/k"};
  const char* welcome =
      "{'t':'welcome','communities':[{'id':'c','name':'C','joined':true,"
      "'channels':[{'id':'c/k','name':'k','kind':'text'}]}]}";
  feed(welcome);
  store->on_gateway_closed();
  store->on_gateway_opened();
  feed(welcome);
  EXPECT_EQ(sent_of("focus"), (std::vector<std::string>(2, R"({"t":"focus","community":"c"})")));
  EXPECT_EQ(history_asked, (std::vector<std::string>(2, "c/k")));
}

// A list without the open channel moves the place; the server hears the new focus at once.
TEST_F(ChatFocusTest, AVanishedChannelOrCommunityRefreshesTheFocus) {
  feed("{'t':'welcome','communities':[{'id':'c','name':'C','joined':true,"
       "'channels':[{'id':'c/k','name':'k','kind':'text'},{'id':'c/j','name':'j','kind':'text'}]},"
       "{'id':'d','name':'D','joined':true,'channels':[{'id':'d/k','name':'k','kind':'text'}]}]}");
  open(place::Channel{"c", "c/j"});
  history_asked.clear();
  link->sent.clear();
  feed("{'t':'communities','communities':[{'id':'c','name':'C','joined':true,"
       "'channels':[{'id':'c/k','name':'k','kind':'text'}]},"
       "{'id':'d','name':'D','joined':true,'channels':[{'id':'d/k','name':'k','kind':'text'}]}]}");
  // The community is still there, so the place moves to its remaining channel, and that channel's
  // history is requested.
  EXPECT_EQ(store->place, Place(place::Channel{"c", "c/k"}));
  EXPECT_EQ(history_asked, std::vector<std::string>{"c/k"});
  EXPECT_TRUE(sent_of("focus").empty());  // still the same community
  feed("{'t':'communities','communities':[{'id':'d','name':'D','joined':true,"
       "'channels':[{'id':'d/k','name':'k','kind':'text'}]}]}");
  // When the whole community goes, the place becomes Home rather than a channel of "d", and the
  // focus changes to null.
  EXPECT_EQ(store->place, Place(place::Home{}));
  EXPECT_EQ(sent_of("focus"), (std::vector<std::string>{R"({"t":"focus","community":null})"}));
}

// For a feed channel the sync lists the wall's posts instead of asking for chat history, and takes
// the wall off the unseen set.
TEST_F(ChatFocusTest, AFeedChannelListsTheWallUnlessLoadedOrLoading) {
  store->mural.unseen_walls = {"a"};
  open(place::Channel{"a", "a/~feed"});
  EXPECT_EQ(sent_of("posts:list").size(), 1u);
  EXPECT_TRUE(store->mural.unseen_walls.empty());
  EXPECT_TRUE(history_asked.empty());
  store->sync_conversation_focus();  // loading
  // An empty first page still marks the wall as loaded; otherwise a wall without posts would be
  // requested on each sync.
  feed("{'t':'posts','id':'a','topic':'','first':true,'list':[]}");
  store->sync_conversation_focus();  // loaded
  EXPECT_EQ(sent_of("posts:list").size(), 1u);
  // A wall held as a preview does not count as loaded, so the next sync lists it again.
  store->mural.walls["a"].preview = true;
  store->sync_conversation_focus();
  EXPECT_EQ(sent_of("posts:list").size(), 2u);
}

// One history request is in flight at a time and the others wait in the outbox. The page starts
// before the oldest confirmed message: "c/a" has a pending echo at 5 and a confirmed message at 7,
// so the frame says 7.
TEST_F(ChatFocusTest, OlderHistoryGoesThroughTheGate) {
  auto add = [&](const std::string& channel, int64_t at, bool pending) {
    records::Msg m;
    m.id = channel + std::to_string(at);
    m.at = at;
    m.pending = pending;
    store->messages[channel].push_back(m);
  };
  add("c/a", 5, true);
  add("c/a", 7, false);
  add("c/b", 9, false);
  add("c/c", 11, false);
  add("c/echo", 3, true);
  store->load_history("c/a");
  store->load_history("c/a");  // in flight
  store->load_history("c/b");
  store->load_history("c/c");
  store->load_history("c/echo");  // only local echoes
  store->load_history("c/none");
  EXPECT_EQ(sent_of("history"), (std::vector<std::string>{R"({"t":"history","channel":"c/a","before":7})"}));
  // The two waiting requests are "c/b" and "c/c". "c/echo" and "c/none" have no confirmed message
  // to page back from, so nothing is queued for them.
  EXPECT_EQ(store->outbox.size(), 2u);
  // A duplicate of a queued request is dropped.
  store->queue_pending_send(boost::json::parse(R"({"t":"history","channel":"c/b","before":9})"));
  EXPECT_EQ(store->outbox.size(), 2u);
  // A reply without messages still frees the gate, and the oldest waiting request, "c/b", goes
  // next.
  feed("{'t':'history','channel':'c/a','messages':[]}");
  EXPECT_EQ(sent_of("history").back(), R"({"t":"history","channel":"c/b","before":9})");
  // Exhausted channels ask no more.
  store->frames.history_start_reached.insert("c/z");
  add("c/z", 1, false);
  // "c/z" has a confirmed message to page from, so it is the start-reached mark alone that stops
  // this request.
  store->load_history("c/z");
  EXPECT_FALSE(store->frames.history_inflight.contains("c/z"));
}

// open_chat has to sync the focus by itself: the test never calls sync_conversation_focus.
TEST_F(ChatFocusTest, OpeningAConversationInAnotherCommunityMovesTheFocus) {
  feed("{'t':'communities','communities':[{'id':'a','name':'A','joined':true,'channels':[{'id':'a/x','name':'x','kind':'text'}]},"
       "{'id':'b','name':'B','joined':true,'channels':[{'id':'b/y','name':'y','kind':'text'}]}]}");
  store->open_chat(place::Channel{"a", "a/x"});
  history_asked.clear();
  link->sent.clear();
  store->open_chat(place::Channel{"b", "b/y"});
  EXPECT_EQ(sent_of("focus"), (std::vector<std::string>{R"({"t":"focus","community":"b"})"}));
  EXPECT_EQ(history_asked, (std::vector<std::string>{"b/y"}));
  store->open_chat(place::Channel{"b", "b/y"});  // the same community: no second focus
  EXPECT_EQ(sent_of("focus").size(), 1u);
}

TEST_F(ChatFocusTest, InviteLinks) {
  feed("{'t':'communities','communities':[{'id':'c1','name':'C','vanity':'Turma'}]}");
  // The vanity name matches without regard to case. A community already in the list is entered by
  // its id, "c1", with no lookup and no pending invite.
  store->open_invite_link("https://t.example/c/tURMA");
  EXPECT_EQ(entered, (std::vector<std::string>{"c1"}));
  EXPECT_TRUE(lookups.empty());
  EXPECT_FALSE(store->chatx.pending_invite);

  store->open_invite_link("tavrofanu://c/abc123");
  // The app link and the web link carry the same code, and a code that is already pending is not
  // looked up a second time.
  store->open_invite_link("https://t.example/c/abc123");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0], (std::pair<std::string, std::string>{"abc123", "https://t.example"}));
  EXPECT_EQ(store->chatx.pending_invite, (store::InvitePreview{"abc123", std::nullopt}));
  store->open_invite_link("   ");
  EXPECT_EQ(lookups.size(), 1u);
  // Without a usable origin the invite stays pending, unlooked-up.
  store->social_hooks.web_origin_of = [](const Store&) { return std::optional<std::string>(); };
  // A bare code is accepted as well as a full link.
  store->open_invite_link("zzz");
  EXPECT_EQ(store->chatx.pending_invite->code, "zzz");
  EXPECT_EQ(lookups.size(), 1u);
}

// A known local preference wins over the level the server sent; an unknown one is ignored. For
// "m", "none" gives 2, while "odd" falls back to the server's "mentions", 1. For "a", "loud" falls
// back to "all", 0. An unlisted community gives 0 unless a local preference is set.
TEST_F(ChatFocusTest, NotifyLevel) {
  feed("{'t':'communities','communities':[{'id':'m','name':'M','notify':'mentions','joined':true},{'id':'a','name':'A','notify':'all','joined':true}]}");
  store->prefs.community_notify["m"] = "none";
  store->prefs.community_notify["a"] = "loud";
  struct Case {
    const char* id;
    uint8_t level;
  } cases[] = {{"m", 2}, {"a", 0}, {"zz", 0}};
  for (const auto& c : cases) EXPECT_EQ(store->notify_level(c.id), c.level) << c.id;
  store->prefs.community_notify["m"] = "odd";
  EXPECT_EQ(store->notify_level("m"), 1);
  store->prefs.community_notify["zz"] = "mentions";
  EXPECT_EQ(store->notify_level("zz"), 1);
}

}  // namespace
}  // namespace zuna::test
