// Close to tray with a real notification daemon (python3-dbusmock's) on a private bus: the
// first close posts the notice once, in the store's language; later closes post nothing.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <thread>

#include "gui/src/notifications.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// The bus is started in the test body, not in the fixture, so a test can skip for lack of a tool
// before any daemon runs.
class TrayNotice : public test::CoreFixture {
 protected:
  QTemporaryDir root;
  // Empty until the skip checks have passed; `notify_summaries` dereferences it, so it must be
  // started first.
  std::optional<test_support::PrivateBus> bus;

  // The daemon's record of Notify calls: each call's summary (the fourth argument), or the
  // argument at `index`.
  std::vector<std::string> notify_summaries(int index = 3) {
    // QtDBus keeps connections by name, so a repeated call gets the open "tray-probe" connection
    // back whatever the address. Each test that uses it disconnects that name at its end, or the
    // next test would ask the previous bus.
    auto conn = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "tray-probe");
    QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                    "org.freedesktop.DBus.Mock", "GetCalls");
    QDBusMessage r = conn.call(m);
    std::vector<std::string> out;
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return out;
    // QtDBus hands over an array of structs undecoded, so it is walked by hand: enter the array,
    // then a struct per recorded call.
    const QDBusArgument arg = r.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      quint64 when;
      QString method;
      QVariantList args;
      arg.beginStructure();
      arg >> when >> method >> args;
      arg.endStructure();
      // The size test keeps a call with too few arguments from being indexed out of range. In
      // Notify, index 3 is the summary and index 4 the body.
      if (method == "Notify" && args.size() > index) out.push_back(args.at(index).toString().toStdString());
    }
    arg.endArray();
    return out;
  }
  // Runs its full 50 rounds of 10 ms, about half a second, with no early exit: a notice that must
  // not appear can only be checked after giving it time to.
  void settle() {
    for (int i = 0; i < 50; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(10ms);
    }
  }
  // Opens a window and closes it again, so a test can call this twice and get two separate closes.
  void close_main_window() {
    app.set_global(CoreHandle{core});
    open_main_window(core, app);
    app.windows().back()->close();
    pump();
    settle();
  }
};

TEST_F(TrayNotice, TheFirstClosePostsTheNoticeOnceInTheStoresLanguage) {
  if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
  if (::access("/usr/lib/python3/dist-packages/dbusmock", F_OK) != 0)
    ZUNA_SKIP_OR_FAIL_IN_CI("python3-dbusmock not installed (scripts/deps installs it)");
  bus.emplace(std::filesystem::path(root.path().toStdString()));
  ASSERT_EQ(bus->start(), "");
  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"}), "");
  ASSERT_EQ(bus->wait_for_name("org.freedesktop.Notifications"), "");
  // Has to come before the first notice, so that the notice goes to the mock daemon on the private
  // bus.
  gui::use_notification_bus(app, bus->address());

  start();
  update([](Store& s) { s.set_language(true); });
  bool taken = false;
  // True on the first call alone: `exchange` returns the old value, false, and stores true, so the
  // negation gives true once and false from then on.
  app.set_global(Sistema{true, true, [&] { return !std::exchange(taken, true); }});
  close_main_window();
  EXPECT_EQ(notify_summaries(), (std::vector<std::string>{"Tavro Fanu is still running"}));
  close_main_window();
  // The mock's record accumulates, so a size of 1 after the second close means that close added
  // nothing.
  EXPECT_EQ(notify_summaries().size(), 1u);
  QDBusConnection::disconnectFromBus("tray-probe");
  QDBusConnection::disconnectFromBus("gui-notifications");
  bus->stop();
}

// Another user's text in a notice: servers that read body markup must see it as text.
TEST_F(TrayNotice, TheBodyIsEscapedAndTheSummaryPlain) {
  if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
  if (::access("/usr/lib/python3/dist-packages/dbusmock", F_OK) != 0)
    ZUNA_SKIP_OR_FAIL_IN_CI("python3-dbusmock not installed (scripts/deps installs it)");
  bus.emplace(std::filesystem::path(root.path().toStdString()));
  ASSERT_EQ(bus->start(), "");
  ASSERT_EQ(bus->start_service({"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"}), "");
  ASSERT_EQ(bus->wait_for_name("org.freedesktop.Notifications"), "");
  gui::use_notification_bus(app, bus->address());
  ASSERT_TRUE(gui::post_notification(app, {"m1", "Ana <b>&</b> Bia", "<a href=\"https://x.test\">oi</a> & <img src=x>"}));
  settle();
  EXPECT_EQ(notify_summaries(), (std::vector<std::string>{"Ana <b>&</b> Bia"}));
  // In the body `<`, `>` and `&` become entities while the double quotes stay as they are; the
  // summary above keeps its tags and `&` literally.
  EXPECT_EQ(notify_summaries(4),
            (std::vector<std::string>{"&lt;a href=\"https://x.test\"&gt;oi&lt;/a&gt; &amp; &lt;img src=x&gt;"}));
  QDBusConnection::disconnectFromBus("tray-probe");
  QDBusConnection::disconnectFromBus("gui-notifications");
  bus->stop();
}

// The argument is the English flag, as with `set_language(true)` above: false gives the Portuguese
// text.
TEST(TrayNoticeText, PortugueseByDefault) {
  EXPECT_EQ(tray_notice(false).title, "O Tavro Fanu continua aberto");
  EXPECT_EQ(tray_notice(true).body,
            "It stays in the tray so calls and messages reach you. To quit, click the tray icon and choose Quit.");
}

}  // namespace
}  // namespace zuna
