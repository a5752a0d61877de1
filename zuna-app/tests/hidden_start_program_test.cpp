// A start with `--hidden` (the login autostart's) in the running program: it stays in the tray
// when the desktop has one, and opens the main window when none comes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/bus_peer.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class HiddenStart : public test::ProgramFixture {
 protected:
  void SetUp() override {
    manual_start = true;
    expect_window = false;
    args = {"--hidden"};
  }
  bool window_open() {
    for (const auto& w : app.windows())
      if (w->root_is<Shell>()) return true;
    return false;
  }
  bool tray_present() {
    const auto* s = app.try_global<Sistema>();
    return s && s->tray_present;
  }
};

// No session bus, so no tray: the window opens once the tray had its time, not before.
TEST_F(HiddenStart, WithoutATrayTheWindowOpensAfterTheWait) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(window_open()) << "the window opened at once";
  ASSERT_TRUE(wait_until([&] { return app.has_global<Sistema>(); })) << "the desktop services never started";
  app.advance_clock(kTrayWait - 100ms);
  pump();
  EXPECT_FALSE(window_open());
  app.advance_clock(200ms);
  pump();
  EXPECT_TRUE(window_open()) << "left with no window and no tray";
}

// A tray host on the session bus: the program registers its item and opens no window, then or
// after the wait.
TEST_F(HiddenStart, WithATrayNoWindowOpens) {
  if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
  QTemporaryDir root;
  test_support::PrivateBus bus{std::filesystem::path(root.path().toStdString())};
  ASSERT_EQ(bus.start(), "");
  test_support::BusPeer watcher(bus.address(), {"org.kde.StatusNotifierWatcher"}, [](sd_bus_message* m) {
    if (!sd_bus_message_is_method_call(m, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem")) return false;
    sd_bus_reply_method_return(m, "");
    return true;
  });
  ASSERT_TRUE(watcher.ok());
  session_bus = bus.address();
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(window_open());
  ASSERT_TRUE(wait_until([&] { return tray_present(); }, 20s)) << "the tray item never registered";
  app.advance_clock(kTrayWait + 1s);
  pump();
  EXPECT_FALSE(window_open()) << "a start hidden in a present tray showed its window";
  EXPECT_FALSE(store().window_seen);
}

}  // namespace
}  // namespace zuna
