// Core's three loops on a real Store under the app's fake clock: batches, exact deadlines, no
// timer when nothing is due, the media poll only while a room is open, and the end with Core.
#include <boost/json/parse.hpp>

#include "zuna-app/tests/app_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using test::CoreFixture;

StoreEvent frame(std::string_view text) {
  return StoreEvent(StoreEvent::Gateway{GatewayEvent{GatewayEvent::Frame{boost::json::parse(text)}}});
}

TEST_F(CoreFixture, NothingDueArmsNoTimer) {
  start();
  EXPECT_FALSE(store().next_deadline(app.now()));
  EXPECT_EQ(app.pending_timers(), 0u);
  update([](Store&) {});
  EXPECT_EQ(app.pending_timers(), 0u);
}

TEST_F(CoreFixture, QueuedEventsAreAppliedInOneUpdateWithOneNotify) {
  start();
  for (int i = 0; i < 10; ++i)
    events.send(frame(R"({"t":"typing","channel":"tavro/pt-chat","user":"u)" + std::to_string(i) + "\"}"));
  notifies = 0;
  pump();
  EXPECT_EQ(store().frames.typing["tavro/pt-chat"].size(), 10u);
  EXPECT_EQ(notifies, 1);
}

TEST_F(CoreFixture, AnEngineStatusChangeAloneDoesNotRedraw) {
  start();
  notifies = 0;
  events.send(StoreEvent(StoreEvent::Media{MediaEvent{MediaEvent::StatusChanged{}}}));
  pump();
  EXPECT_EQ(notifies, 0);
}

TEST_F(CoreFixture, ATypingFrameTicksOnceFourSecondsLaterAndASecondFrameMovesIt) {
  start();
  events.send(frame(R"({"t":"typing","channel":"tavro/pt-chat","user":"u1"})"));
  pump();
  EXPECT_EQ(app.pending_timers(), 1u);
  advance(2000ms);
  events.send(frame(R"({"t":"typing","channel":"tavro/pt-chat","user":"u1"})"));
  pump();
  advance(3999ms);
  EXPECT_FALSE(store().frames.typing["tavro/pt-chat"].empty());  // the first expiry moved
  notifies = 0;
  advance(1ms);
  EXPECT_TRUE(store().frames.typing["tavro/pt-chat"].empty());
  EXPECT_EQ(notifies, 1);
  EXPECT_EQ(app.pending_timers(), 0u);
}

TEST_F(CoreFixture, ANoticeExpiresByOneTickAndNotWhileHeld) {
  start();
  uint64_t id = 0;
  update([&](Store& s) { id = s.push_toast("Oi", "Tudo bem?"); });
  update([&](Store& s) { s.notice_hover(id, true); });
  EXPECT_EQ(app.pending_timers(), 0u);  // the held notice does not count
  update([&](Store& s) { s.notice_hover(id, false); });
  advance(3999ms);
  EXPECT_FALSE(store().notices.next_deadline() == std::nullopt);
  advance(1ms);
  EXPECT_EQ(app.pending_timers(), 0u);
}

TEST_F(CoreFixture, APreferenceChangeIsSavedAt450MsAndASecondOneMovesIt) {
  start();
  update([](Store& s) { s.mark_prefs_changed(); });
  advance(300ms);
  update([](Store& s) { s.mark_prefs_changed(); });
  advance(449ms);
  EXPECT_TRUE(store().prefs_save.changed_at);
  advance(1ms);
  EXPECT_FALSE(store().prefs_save.changed_at);
}

TEST_F(CoreFixture, TheMediaPollStepsOnlyWhileARoomIsOpen) {
  start();
  EXPECT_EQ(app.pending_timers(), 0u);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  const size_t with_room = app.pending_timers();
  EXPECT_GE(with_room, 1u);  // the 33 ms step (and the room's own deadlines)
  advance(33ms);
  EXPECT_GE(app.pending_timers(), 1u);  // stepping on
  update([](Store& s) { s.voice_session.reset(); });
  advance(33ms);  // at most one further step
  EXPECT_EQ(app.pending_timers(), 0u);
}

TEST_F(CoreFixture, TheLoopsEndWithCore) {
  start();
  update([](Store& s) { s.push_toast("a", "b"); });
  auto tx = events;
  core = {};
  counter.reset();
  advance(5000ms);
  EXPECT_TRUE(tx.send(frame(R"({"t":"typing","channel":"c","user":"u"})")) || true);
  pump();
  EXPECT_EQ(app.pending_timers(), 0u);
}

}  // namespace
}  // namespace zuna
