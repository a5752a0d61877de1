// The direct-call state machine: rings, answers, glare, a third caller, the timeout, and the
// rings that are refused outright.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRoom = "call:u-me|u2";  // my id sorts first

class CallsTest : public FramesTest {
 protected:
  // The caller's id and room vary but the display name stays 'Bia', even when u3 rings, so tests
  // that use several callers tell them apart by id and room only.
  void ring(std::string from = "u2", std::string room = kRoom) {
    feed("{'t':'call','kind':'ring','from':'" + from + "','room':'" + room + "','user':{'name':'Bia'}}");
  }
};

TEST_F(CallsTest, IncomingRingRingsAtOnceRepeatsAndGivesUpSilentlyAt40s) {
  build_ready();
  store->window_focused = false;
  const Instant t0 = clock->now();
  ring();
  ASSERT_TRUE(store->call);
  EXPECT_EQ(store->frames.notifications.size(), 1u);
  EXPECT_EQ(store->frames.notifications[0].title, "Bia is calling you");
  // The first ring sound is due at the very instant the frame arrives, before the clock has moved.
  EXPECT_EQ(store->next_deadline(clock->now()), t0);

  // Driven only by the timer's own deadlines.
  std::vector<std::chrono::milliseconds> rings;
  played.clear();
  // Each pass jumps the clock to the store's next deadline and ticks, until a tick clears the
  // call. A live call with no deadline fails the assertion below instead of looping forever, and a
  // deadline already due is ticked without moving the clock.
  while (store->call) {
    auto d = store->next_deadline(clock->now());
    ASSERT_TRUE(d);
    if (*d > clock->now()) clock->advance(*d - clock->now());
    const size_t before = played.size();
    store->tick();
    // A tick counts as a ring only if it played something and the last sound was 22, so ticks that
    // serve some other deadline add no entry.
    if (played.size() > before && played.back() == 22)
      rings.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - t0));
  }
  ASSERT_GE(rings.size(), 3u);
  EXPECT_EQ(rings[0], 0ms);
  EXPECT_EQ(rings[1], 2400ms);
  // The clock moves only to deadlines and the loop ends on the tick that drops the call, so the
  // give-up has to be a deadline of its own at exactly 40 s.
  EXPECT_EQ(clock->now() - t0, 40s);
  EXPECT_TRUE(store->notices.queue().empty());
}

TEST_F(CallsTest, ThirdCallerAndRepeatedRingAreAnsweredBusy) {
  build_ready();
  ring();
  ring();                               // same caller again
  ring("u3", "call:u-me|u3");           // a third caller
  // The whole list is compared, so the first ring must have sent nothing. Each busy goes to the
  // sender of the refused ring with that ring's own room, and the call already in place is left
  // alone.
  EXPECT_EQ(sent_of("call"), (std::vector<std::string>{
                                 R"({"t":"call","to":"u2","kind":"busy","room":"call:u-me|u2"})",
                                 R"({"t":"call","to":"u3","kind":"busy","room":"call:u-me|u3"})"}));
  EXPECT_EQ(store->call->peer, "u2");
}

TEST_F(CallsTest, GlareAcceptsAndTheOutgoingCallBecomesAnswered) {
  build_ready();
  // The record and both timers are written by hand instead of placing a call, so no outgoing ring
  // frame is sent and the accept must be the only call frame at the end.
  store->call = store::CallRecord{"u2", "Bia", kRoom, clock->now(), true, false, false};
  store->ring_next_at = clock->now();
  store->ring_deadline = clock->now() + 40s;
  ring();
  EXPECT_TRUE(store->call->answered);
  // Once answered, the repeat timer has to be empty, or later ticks would go on ringing during the
  // call.
  EXPECT_FALSE(store->ring_next_at);
  EXPECT_EQ(sent_of("call"), (std::vector<std::string>{R"({"t":"call","to":"u2","kind":"accept","room":"call:u-me|u2"})"}));
}

TEST_F(CallsTest, OutgoingTimeoutSendsEndAndSaysNoAnswer) {
  build_ready();
  store->call = store::CallRecord{"u2", "Bia", kRoom, clock->now(), true, false, false};
  store->ring_deadline = clock->now() + 40s;
  feed("{'t':'presence','presence':[{'id':'u2','name':'Bia'}]}");
  // This lands exactly on the deadline, so the tick must treat a deadline equal to now as expired.
  clock->advance(40s);
  store->tick();
  EXPECT_FALSE(store->call);
  EXPECT_EQ(sent_of("call").size(), 1u);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Bia didn't answer"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Bia"}));
}

TEST_F(CallsTest, AnswersFromThePeerOnly) {
  build_ready();
  ring();
  // u3 is not the peer of the current call, so the decline must not touch it.
  feed("{'t':'call','kind':'decline','from':'u3','room':'x'}");
  EXPECT_TRUE(store->call);
  feed("{'t':'call','kind':'accept','from':'u2','room':'other'}");  // the room is not compared
  EXPECT_TRUE(store->call->answered);
  // The end frame has no room at all; a matching sender is enough to finish the call.
  feed("{'t':'call','kind':'end','from':'u2'}");
  EXPECT_FALSE(store->call);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Call ended"}));
}

TEST_F(CallsTest, ADeclineOrABusyAnswerSaysSoInTheStoresLanguage) {
  build_ready();
  struct Case {
    const char* kind;
    bool english;
    const char* title;
  };
  for (const Case& c : {Case{"decline", false, "Bia recusou a chamada"}, Case{"decline", true, "Bia declined the call"},
                        Case{"busy", false, "Bia já está em outra chamada"}, Case{"busy", true, "Bia is on another call"}}) {
    store->english = c.english;
    // Every answer clears the call, so each case needs a fresh record before its frame is fed.
    store->call = store::CallRecord{"u2", "Bia", kRoom, clock->now(), true, false, false};
    feed(std::string("{'t':'call','kind':'") + c.kind + "','from':'u2','room':'" + kRoom + "','user':{'name':'Bia'}}");
    EXPECT_FALSE(store->call) << c.kind;
    ASSERT_FALSE(notice_titles().empty());
    // Notices pile up across the loop, so only the newest one belongs to this case. The assertion
    // before it keeps back() off an empty vector.
    EXPECT_EQ(notice_titles().back(), c.title);
  }
}

TEST_F(CallsTest, RingsThatCannotBeTakenAreDropped) {
  build_ready();
  feed("{'t':'blocks','list':['u9']}");
  // Each frame breaks one rule: no sender, no room, a blocked sender, a room that is not a call
  // room, and a call room that lacks my id.
  for (const std::string f : {"{'t':'call','kind':'ring','room':'call:u-me|u2'}",
                              "{'t':'call','kind':'ring','from':'u2'}",
                              "{'t':'call','kind':'ring','from':'u9','room':'call:u-me|u9'}",
                              "{'t':'call','kind':'ring','from':'u2','room':'c/sala'}",
                              "{'t':'call','kind':'ring','from':'u2','room':'call:u2|u3'}"}) {
    feed(f);
    EXPECT_FALSE(store->call) << f;
  }
  // A dropped ring gets no answer, not even busy.
  EXPECT_TRUE(sent_of("call").empty());
}

TEST_F(CallsTest, CallDeniedEndsTheCallAndAlwaysSaysSo) {
  build_ready();
  feed("{'t':'call:denied'}");
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"This person doesn't take calls from you."}));
  store->call = store::CallRecord{"u2", "Bia", kRoom, clock->now(), true, false, false};
  feed("{'t':'call:denied'}");
  EXPECT_FALSE(store->call);
  // Two denials were fed but only one end frame went out: without a call, a denial shows its
  // notice and sends nothing.
  EXPECT_EQ(sent_of("call"), (std::vector<std::string>{R"({"t":"call","to":"u2","kind":"end","room":"call:u-me|u2"})"}));
}

}  // namespace
}  // namespace zuna::test
