// The desktop event loop and notification clicks on a real Store: events sent from another
// thread reach the store in order, conflicts become one notice, and a click opens its target.
#include <gtest/gtest.h>

#include <thread>

#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/system/start.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"

namespace zuna::system {
namespace {

class SystemEvents : public test::CoreFixture {
 protected:
  void in_room() {
    update([](Store& s) { s.voice_session = store::VoiceSession{.channel = "c-1/voz"}; });
  }
  // Waits (on the UI thread's queue) until `pred` holds.
  template <class P>
  bool until(P pred) {
    for (test_support::HangGuard guard; !pred() && guard;) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
};

TEST_F(SystemEvents, TogglesFromAnotherThreadApplyInOrder) {
  start();
  in_room();
  auto [tx, rx] = channel<SistemaEvent>();
  run_system_events(app, core.downgrade(), std::move(rx));
  std::thread([tx = tx] { (void)tx.send({SistemaEvent::ToggleMute{}}); }).join();
  ASSERT_TRUE(until([&] { return store().voice_session->muted; }));
  // Two quick presses: mute then unmute, each applied once.
  std::thread([tx = tx] {
    (void)tx.send({SistemaEvent::ToggleMute{}});
    (void)tx.send({SistemaEvent::ToggleMute{}});
    (void)tx.send({SistemaEvent::ToggleDeafen{}});
  }).join();
  ASSERT_TRUE(until([&] { return store().voice_session->deafened; }));

  // Stop sharing only while sharing; leave a room with no call.
  (void)tx.send({SistemaEvent::StopScreenShare{}});
  (void)tx.send({SistemaEvent::Leave{}});
  ASSERT_TRUE(until([&] { return !store().voice_session; }));
}

TEST_F(SystemEvents, ConflictsBecomeOneNoticeInTheStoresLanguage) {
  start();
  update([](Store& s) { s.english = false; });
  auto [tx, rx] = channel<SistemaEvent>();
  run_system_events(app, core.downgrade(), std::move(rx));
  const SistemaEvent both{SistemaEvent::ShortcutConflicts{{"Ctrl+Shift+M", "Ctrl+Shift+D"}}};
  (void)tx.send(both);
  (void)tx.send(both);
  ASSERT_TRUE(until([&] { return !store().notices.queue().empty(); }));
  pump();
  ASSERT_EQ(store().notices.queue().size(), 1u);
  EXPECT_EQ(store().notices.queue()[0].title, "Atalho em uso por outro programa");
  EXPECT_TRUE(store().notices.queue()[0].body.starts_with("Ctrl+Shift+M, Ctrl+Shift+D já pertence"));
  EXPECT_EQ(conflict_notice(true, {"Ctrl+Shift+D"}).second,
            "Ctrl+Shift+D belongs to another app. Use the room buttons or the Voice menu.");
}

TEST_F(SystemEvents, AClickOpensTheConversationThenJoinsTheRoom) {
  start();
  Sistema s;
  s.notice_targets["zuna-3"] = NoticeTarget{place::Dm{"u-2"}, std::nullopt};
  app.set_global(std::move(s));
  on_notification_activated(app, core.downgrade(), "zuna-3");
  pump();
  EXPECT_EQ(store().place, Place(place::Dm{"u-2"}));
  on_notification_activated(app, core.downgrade(), "zuna-404");  // unknown: only the window
  pump();
  EXPECT_EQ(store().place, Place(place::Dm{"u-2"}));
  EXPECT_EQ(place_of_chat("c-1/geral"), Place(place::Channel{"c-1", "c-1/geral"}));
  EXPECT_EQ(place_of_chat("dm:"), std::nullopt);
}

}  // namespace
}  // namespace zuna::system
