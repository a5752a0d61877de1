// Live polls, quick reactions, the room-state step and the room poll lookup.
#include <boost/json/parse.hpp>

#include <limits>

#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Places the user in the voice room "c/sala", since reactions are sent and accepted only for the
// room one is in. Frames and sounds from the setup are cleared.
class LiveTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    store->voice_session = store::VoiceSession{"c/sala"};
    link->sent.clear();
    played.clear();
  }
  // Indexing the map adds an empty list for an unknown room, so a room without polls reads as no
  // ids rather than failing.
  std::vector<std::string> poll_ids(const std::string& room) {
    std::vector<std::string> out;
    for (const auto& p : store->live.live_polls[room]) out.push_back(p.id);
    return out;
  }
};

// Six polls into a list of five push out the oldest, "p1". New polls go to the back and an update
// keeps its poll's position, so "p6" stays last throughout the test.
TEST_F(LiveTest, PollFramesKeepFiveAndTheLocalVote) {
  for (int i = 1; i <= 6; ++i)
    feed("{'t':'poll','poll':{'id':'p" + std::to_string(i) + "','room':'c/sala','by':'u-x','open':true,'options':['a','b']}}");
  EXPECT_EQ(poll_ids("c/sala"), (std::vector<std::string>{"p2", "p3", "p4", "p5", "p6"}));
  EXPECT_EQ(played, (std::vector<uint8_t>{1}));  // later ones fall inside the 120 ms gap

  store->vote_poll("p6", 1);
  EXPECT_EQ(link->sent.back(), R"({"t":"poll:vote","id":"p6","option":1})");
  // The vote was recorded locally when it was cast, so the frame's "mine" of 0 must not overwrite
  // the 1.
  feed("{'t':'poll','poll':{'id':'p6','room':'c/sala','by':'u-x','open':true,'mine':0,'options':['a','b'],'counts':[1,'x'],'total':1}}");
  // This reference must not be used once later frames change the list; the checks further down
  // call back() again.
  const auto& p6 = store->live.live_polls["c/sala"].back();
  EXPECT_EQ(p6.mine, std::optional<uint8_t>(1));
  // The unreadable count becomes 0 instead of being dropped, which keeps each count at the index
  // of its option.
  EXPECT_EQ(p6.counts, (std::vector<uint32_t>{1, 0}));

  // Voting again, on a closed poll, or past the options sends nothing.
  link->sent.clear();
  store->vote_poll("p6", 0);
  // With two options the valid indexes are 0 and 1, so 2 is past the end.
  store->vote_poll("p5", 2);
  feed("{'t':'poll','poll':{'id':'p4','room':'c/sala','open':false,'options':['a','b']}}");
  store->vote_poll("p4", 0);
  EXPECT_TRUE(link->sent.empty());
  // A poll the room does not list is voted anyway.
  store->vote_poll("zz", 0);
  EXPECT_EQ(link->sent.size(), 1u);

  // "poll:voted" without a usable option clears the vote everywhere.
  for (const char* opt : {"", ",'option':-1", ",'option':1.5"}) {
    // The vote is put back for each case; otherwise the second and third would pass on a vote
    // cleared by the first.
    store->live.live_polls["c/sala"].back().mine = 1;
    feed(std::string("{'t':'poll:voted','id':'p6'") + opt + "}");
    EXPECT_FALSE(store->live.live_polls["c/sala"].back().mine) << opt;
  }
  // With a usable option the frame sets the vote, even though the loop above left none.
  feed("{'t':'poll:voted','id':'p6','option':0}");
  EXPECT_EQ(store->live.live_polls["c/sala"].back().mine, std::optional<uint8_t>(0));
}

// The sender decides the effect: a poll by "u-me" closes the composer silently, while one by "u-x"
// plays a sound.
TEST_F(LiveTest, MyOwnPollClosesTheComposerWithoutSound) {
  store->live.poll_composer_open = true;
  feed("{'t':'poll','poll':{'id':'p1','room':'c/sala','by':'u-me','open':true}}");
  EXPECT_FALSE(store->live.poll_composer_open);
  EXPECT_TRUE(played.empty());
}

TEST_F(LiveTest, PollsReplaceTheListAndStoreTheHostFlag) {
  feed("{'t':'polls','room':'c/sala','host':true,'polls':[{'id':'a'},{'id':'b'}]}");
  EXPECT_EQ(poll_ids("c/sala"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(store->live.poll_hosts["c/sala"]);
  // An empty list clears the room, and the absent "host" field reads as false, so the earlier true
  // does not linger.
  feed("{'t':'polls','room':'c/sala','polls':[]}");
  EXPECT_TRUE(poll_ids("c/sala").empty());
  EXPECT_FALSE(store->live.poll_hosts["c/sala"]);
}

// Options are trimmed and blank ones dropped before they are counted, so three entries pass as
// two, and "a" plus spaces is refused as one.
TEST_F(LiveTest, CreatePollTrimsAndRefusesTooFewOptions) {
  EXPECT_TRUE(store->create_poll("  Qual?  ", {" a ", "   ", "b"}));
  EXPECT_EQ(link->sent.back(), R"({"t":"poll:create","question":"Qual?","options":["a","b"]})");
  EXPECT_FALSE(store->live.poll_error);
  link->sent.clear();
  EXPECT_FALSE(store->create_poll("Qual?", {"a", "  "}));
  // The no-break space counts as blank too, so the question is empty after trimming.
  EXPECT_FALSE(store->create_poll(" \u00a0 ", {"a", "b"}));
  EXPECT_TRUE(link->sent.empty());
  EXPECT_EQ(store->live.poll_error, std::optional<std::string>("invalid"));
  // A refusal made locally sets the error without a sound; the error frames from the server do
  // play one.
  EXPECT_TRUE(played.empty());

  feed("{'t':'poll:error','reason':'slow'}");
  EXPECT_EQ(store->live.poll_error, std::optional<std::string>("slow"));
  feed("{'t':'poll:error','reason':3}");
  // A reason that is not a string falls back to "invalid", so the composer still has an error to
  // show.
  EXPECT_EQ(store->live.poll_error, std::optional<std::string>("invalid"));
  EXPECT_EQ(played.front(), 17);
}

// Sending is limited by an allowance of six that refills by one every 1.5 s. The seven presses
// take 70 ms in total, far too short for a refill, so the seventh is not sent.
TEST_F(LiveTest, OwnReactionsAreRateLimitedSixThenOneEveryPointFiveSeconds) {
  for (int i = 0; i < 7; ++i) {
    store->room_key_action(i % 2 ? "boa" : "kkk");
    clock->advance(10ms);
  }
  EXPECT_EQ(sent_of("vfx").size(), 6u);
  clock->advance(1500ms);
  store->room_key_action("uau");
  // The 1.5 s wait earned one send, and the first "uau" used it. This one is over the limit.
  store->room_key_action("uau");
  EXPECT_EQ(sent_of("vfx").size(), 7u);
  EXPECT_EQ(link->sent.back(), R"({"t":"vfx","key":"uau"})");
  EXPECT_EQ(store->live.room_bursts.size(), 3u);  // the two "uau" combine
  // Unknown keys and being out of a room send nothing.
  clock->advance(10s);
  // Ten seconds have refilled the allowance, so the silence here is due to the unknown key and the
  // missing room, not to the limit.
  store->room_key_action("nope");
  store->voice_session.reset();
  store->room_key_action("boa");
  EXPECT_EQ(sent_of("vfx").size(), 7u);
}

// Equal reactions from one sender join one burst while they keep coming; after 2.5 s without one,
// a new burst starts.
TEST_F(LiveTest, RepeatedReactionsCombineWithinTwoAndAHalfSeconds) {
  const auto reaction = [&](const std::string& extra) {
    feed("{'t':'vfx','by':'u-x','room':'c/sala','key':'boa'" + extra + "}");
    // Moving 200 ms after each reaction keeps the plain ones inside the window and beyond the
    // minimum gap between sounds.
    clock->advance(200ms);
  };
  reaction("");
  reaction("");
  reaction("");
  ASSERT_EQ(store->live.room_bursts.size(), 1u);
  EXPECT_EQ(store->live.room_bursts.back().count, 3);
  // The third reaction of the burst plays 2 where the first two played 14.
  EXPECT_EQ(played, (std::vector<uint8_t>{14, 14, 2}));
  // A gift of the same key does not combine with the plain reaction.
  reaction(",'src':'gift','sku':'x'");
  ASSERT_EQ(store->live.room_bursts.size(), 2u);
  EXPECT_EQ(store->live.room_bursts.back().source, std::optional<std::string>("x"));
  // The sequence number counts bursts, not reactions: the gift is the fourth reaction but the
  // second burst.
  EXPECT_EQ(store->live.room_bursts.back().seq, 2u);
  clock->advance(2500ms);
  // The last plain reaction came at 400 ms and this one comes at 3300 ms, so 2900 ms lie between
  // them and it cannot join the old burst.
  reaction("");
  EXPECT_EQ(store->live.room_bursts.size(), 3u);

  // Ignored: my own id, another room, an unknown key, no sender, and no room at all.
  for (const char* f : {"{'t':'vfx','by':'u-me','room':'c/sala','key':'boa'}",
                        "{'t':'vfx','by':'u-x','room':'c/outra','key':'boa'}",
                        "{'t':'vfx','by':'u-x','room':'c/sala','key':'nope'}",
                        "{'t':'vfx','room':'c/sala','key':'boa'}"}) {
    feed(f);
  }
  EXPECT_EQ(store->live.room_bursts.size(), 3u);
  // An empty frame has no effect, yet its type is one this handler takes, so the result is true;
  // "post" is left to others.
  EXPECT_TRUE(store->on_live_frame("vfx", boost::json::parse("{}")));
  EXPECT_FALSE(store->on_live_frame("post", boost::json::parse("{}")));
}

TEST_F(LiveTest, RoomPollShowsTheOpenOneOrARecentlyClosedNewest) {
  const int64_t now = clock->wall_ms();
  auto& list = store->live.live_polls["r"];
  store::LivePoll old_closed{.closed_at = now - 3'600'000, .id = "old"};
  store::LivePoll open{.id = "open", .open = true};
  store::LivePoll recent{.closed_at = now - 60'000, .id = "recent"};
  list = {old_closed, open, recent};
  ASSERT_TRUE(store->room_poll("r"));
  // The open poll wins even though a recently closed one stands after it in the list.
  EXPECT_EQ(store->room_poll("r")->id, "open");

  struct Case {
    int64_t closed_ago_ms;
    bool shown;
  } cases[] = {{9 * 60'000, true}, {10 * 60'000, false}, {11 * 60'000, false}, {-5000, true}};
  for (const auto& c : cases) {
    list = {store::LivePoll{.closed_at = now - c.closed_ago_ms, .id = "n"}};
    EXPECT_EQ(store->room_poll("r") != nullptr, c.shown) << c.closed_ago_ms;
  }
  // The server's clock decides: 9 minutes ago locally is 11 on a server 2 minutes ahead.
  store->radio->shared->offset_ms = 120'000;
  list = {store::LivePoll{.closed_at = now - 9 * 60'000, .id = "n"}};
  EXPECT_EQ(store->room_poll("r"), nullptr);
  // The cases below are built from the local clock, so the offset has to be zero again.
  store->radio->shared->offset_ms = 0;
  // The server's close time may be any number: the oldest is long gone, the latest still ahead.
  for (const auto& [closed_at, shown] : {std::pair{std::numeric_limits<int64_t>::min(), false},
                                         std::pair{std::numeric_limits<int64_t>::min() + 1, false},
                                         std::pair{std::numeric_limits<int64_t>::max(), true}}) {
    // For the lowest values, now minus the close time does not fit in an int64, so the age must be
    // judged without overflowing.
    list = {store::LivePoll{.closed_at = closed_at, .id = "n"}};
    EXPECT_EQ(store->room_poll("r") != nullptr, shown) << closed_at;
  }
  list = {store::LivePoll{.closed_at = now - 1000, .id = "a"}, store::LivePoll{.id = "b"}};
  // With no poll open, the last entry alone is considered. "a" closed a second ago and would be
  // shown by itself, but "b" stands behind it without a close time.
  EXPECT_EQ(store->room_poll("r"), nullptr);
  EXPECT_EQ(store->room_poll("none"), nullptr);
}

// Adds recorders for the room mix and for focus calls, so the tests can tell a shown notice from
// an attempt to end the session.
class FocusTest : public LiveTest {
 protected:
  std::vector<bool> mixes;  // whether each mix carried a state
  std::vector<bool> focus_calls;
  void SetUp() override {
    // The base setup has to come first: it builds the store whose hooks are replaced next.
    LiveTest::SetUp();
    store->social_hooks.apply_room_mix = [this](Store&, const boost::json::value* st) {
      mixes.push_back(st != nullptr);
    };
    store->social_hooks.set_focus = [this](Store&, bool start, uint32_t) { focus_calls.push_back(start); };
  }
  void room(const std::string& focus) {
    // The focus is inserted as raw JSON, so a test can pass something that is not an object, such
    // as 3.
    feed("{'t':'room','channel':'c/sala','room':{'radio':{},'focus':" + focus + "}}");
  }
  std::string started(int64_t minutes_ago) {
    // Start times are in server time, so a clock offset set beforehand is already included.
    return std::to_string(store->server_now_ms() - minutes_ago * 60'000);
  }
};

// Zero, negative, absent, non-numeric and too large minutes give way to a default that 30 minutes
// reach and 24 do not. A usable value is kept: 25 of 25 is announced, 30 of 40 is not.
TEST_F(FocusTest, MinutesRulesAndTheEqualityAtTheEnd) {
  struct Case {
    std::string minutes;
    int64_t ago;
    bool announced;
  } cases[] = {{"0", 30, true}, {"-4", 30, true}, {"null", 30, true}, {"'x'", 24, false},
               {"25", 25, true}, {"18446744073709551615", 30, true}, {"40", 30, false}};
  int64_t n = 0;
  for (const auto& c : cases) {
    store->notices = {};
    // A distinct startedAt per case so every case is a new session.
    const std::string at = std::to_string(store->server_now_ms() - c.ago * 60'000 - (++n));
    // "null" stands for leaving the field out of the frame, not for a JSON null.
    const std::string minutes = c.minutes == "null" ? "" : ",'minutes':" + c.minutes;
    room("{'startedAt':" + at + minutes + ",'by':'u-x'}");
    EXPECT_EQ(notice_titles().size(), c.announced ? 1u : 0u) << c.minutes;
  }
  // "u-x" started these sessions, so this user shows the notice but ends none of them.
  EXPECT_TRUE(focus_calls.empty());
}

// A session is identified by its start time. Once its end is announced, the same frame again or a
// tick adds nothing, and the call to end it is made by the member who started it.
TEST_F(FocusTest, AnnouncedOnceAndOnlyTheStarterEndsIt) {
  const std::string at = started(30);
  room("{'startedAt':" + at + ",'minutes':25,'by':'u-me'}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Session complete"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Nice work, everyone."}));
  EXPECT_EQ(played, (std::vector<uint8_t>{27}));
  EXPECT_EQ(focus_calls, (std::vector<bool>{false}));
  room("{'startedAt':" + at + ",'minutes':25,'by':'u-me'}");
  store->tick();
  EXPECT_EQ(notice_titles().size(), 1u);
  EXPECT_EQ(focus_calls.size(), 1u);

  // Another member's session: the notice only.
  store->notices = {};
  room("{'startedAt':" + started(40) + ",'minutes':25,'by':'u-x'}");
  EXPECT_EQ(notice_titles().size(), 1u);
  EXPECT_EQ(focus_calls.size(), 1u);
  // Not an object, or a non-integer start: no announcement, the mix still goes.
  store->notices = {};
  mixes.clear();
  // This start has the wrong type, and the focus on the next line is no object; both frames must
  // still reach the mix.
  room("{'startedAt':'soon'}");
  room("3");
  EXPECT_TRUE(notice_titles().empty());
  EXPECT_EQ(mixes, (std::vector<bool>{true, true}));
}

TEST_F(FocusTest, AnIdleStoreAnnouncesTheEndAtItsDeadline) {
  // If W is the local time, the session starts at W + 90 s in server time and ends at W + 150 s,
  // which is W + 60 s locally. A deadline that ignored the offset would miss the bounds below.
  store->radio->shared->offset_ms = 90'000;  // the server runs 90 s ahead
  room("{'startedAt':" + started(0) + ",'minutes':1,'by':'u-me'}");
  EXPECT_TRUE(notice_titles().empty());
  const Instant now = clock->now();
  auto deadline = store::focus_deadline(*store, now);
  ASSERT_TRUE(deadline);
  // The store's own deadline includes it.
  EXPECT_LE(*store->next_deadline(now), *deadline);
  EXPECT_LE(*deadline - now, 60s);
  EXPECT_GE(*deadline - now, 59s);
  // Time moves exactly to the deadline, so the tick must announce the end at that instant; if it
  // needed to be later, an idle store would wake up and find nothing to do.
  clock->advance(*deadline - now);
  EXPECT_TRUE(store->tick());
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Session complete"}));
  EXPECT_EQ(focus_calls, (std::vector<bool>{false}));
  // Announced: the deadline is gone.
  EXPECT_FALSE(store::focus_deadline(*store, clock->now()));
}

// Without a voice session the hook gets a null state on each tick, even when nothing changed in
// between, and a session that has long run out is not announced.
TEST_F(FocusTest, OutOfARoomTheRadioGetsAnEmptyMixOnEveryStep) {
  room("{'startedAt':" + started(60) + ",'by':'u-me'}");
  store->notices = {};
  store->voice_session.reset();
  mixes.clear();
  store->tick();
  store->tick();
  EXPECT_EQ(mixes, (std::vector<bool>{false, false}));
  EXPECT_TRUE(notice_titles().empty());
}

// The offset is signed and added to the wall clock: -2500 means a server 2.5 s behind.
TEST_F(LiveTest, ServerNowAddsTheClockOffset) {
  const int64_t wall = clock->wall_ms();
  EXPECT_EQ(store->server_now_ms(), wall);
  store->radio->shared->offset_ms = -2500;
  EXPECT_EQ(store->server_now_ms(), wall - 2500);
}

}  // namespace
}  // namespace zuna::test
