// The chooser against a fake portal on a private bus of its own.
#include "gui/src/file_chooser.hpp"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "gui/src/testing.hpp"
#include "gui/tests/fake_portal.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace {

using gui::testing_portal::FakePortal;

class FileChooserTest : public ::testing::Test {
 protected:
  // Chooser and portal get separate named connections, so a test can take the portal off the bus
  // while the chooser stays connected.
  void SetUp() override {
    if (auto why = zuna::test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    bus_.emplace(std::filesystem::path(root_.path().toStdString()));
    const auto why = bus_->start();
    ASSERT_EQ(why, "");
    const QString address = QString::fromStdString(bus_->address());
    chooser_bus_.emplace(QDBusConnection::connectToBus(address, "chooser"));
    portal_bus_.emplace(QDBusConnection::connectToBus(address, "portal"));
    ASSERT_TRUE(chooser_bus_->isConnected());
    ASSERT_TRUE(portal_bus_->isConnected());
    portal_ = std::make_unique<FakePortal>();
  }
  // Runs even when SetUp skipped or failed, so the bus may not exist. The portal and the
  // connection handles go first, because Qt keeps a named connection open while any
  // QDBusConnection still refers to it.
  void TearDown() override {
    portal_.reset();
    chooser_bus_.reset();
    portal_bus_.reset();
    QDBusConnection::disconnectFromBus("chooser");
    QDBusConnection::disconnectFromBus("portal");
    if (bus_) {
      bus_->stop();
      EXPECT_EQ(bus_->outer_home_changes(), "");
    }
  }

  // The object is registered before the service name, so whoever sees the name finds something to
  // answer. Tests call this themselves, which lets one run without a portal.
  void serve() {
    ASSERT_TRUE(portal_bus_->registerVirtualObject("/org/freedesktop/portal/desktop", portal_.get()));
    ASSERT_TRUE(portal_bus_->registerService("org.freedesktop.portal.Desktop"));
  }

  // Runs the event loop until the callback has run; the guard only stops a hung test.
  std::optional<gui::FileChooserResult> choose(const gui::FileChooserOptions& o) {
    std::optional<gui::FileChooserResult> out;
    QEventLoop loop;
    // With the loop as context, the timer is dropped when the loop is destroyed and cannot fire
    // into a later test.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    gui::choose_files(*chooser_bus_, o, [&](gui::FileChooserResult r) {
      out = std::move(r);
      loop.quit();
    });
    // The callback may already have run inside choose_files; quitting a loop that is not running
    // has no effect, so entering it then would wait for the guard. An empty return means the guard
    // fired.
    if (!out) loop.exec();
    return out;
  }

  gui::TestApp t_;
  // Declared before the bus, so the directory is removed only after the bus object is gone.
  QTemporaryDir root_;
  std::optional<zuna::test_support::PrivateBus> bus_;
  std::optional<QDBusConnection> chooser_bus_, portal_bus_;
  std::unique_ptr<FakePortal> portal_;
};

TEST_F(FileChooserTest, ReturnsLocalPathsAndSendsOptions) {
  serve();
  portal_->uris = {"file:///home/ana/a%20b.png", "file:///tmp/c.txt", "https://example.org/x"};
  gui::FileChooserOptions o;
  o.title = "Upload a file";
  o.multiple = true;
  o.filters = {{"Images", {"*.png"}, {"image/jpeg"}}};
  auto r = choose(o);
  ASSERT_TRUE(r && r->has_value());
  // The %20 is decoded to a space and the https entry is left out, so three URIs give two paths.
  EXPECT_EQ(**r, (std::vector<std::string>{"/home/ana/a b.png", "/tmp/c.txt"}));
  EXPECT_EQ(portal_->title, "Upload a file");
  EXPECT_TRUE(portal_->options.value("multiple").toBool());
  EXPECT_FALSE(portal_->options.value("directory").toBool());
  const auto filters = portal_->options.value("filters").value<QDBusArgument>();
  // An array of filters, each a name with an array of (number, string) pairs; the glob and the
  // MIME type go into that same inner array.
  EXPECT_EQ(filters.currentSignature(), "a(sa(us))");
}

TEST_F(FileChooserTest, DismissedIsAnEmptyChoiceAndFailureIsAnError) {
  serve();
  portal_->code = 1;
  auto r = choose({});
  ASSERT_TRUE(r && r->has_value());
  EXPECT_TRUE((*r)->empty());

  portal_->code = 2;
  gui::FileChooserOptions folders;
  folders.directory = true;
  r = choose(folders);
  ASSERT_TRUE(r && !r->has_value());
  EXPECT_EQ((*r).error().kind, gui::FileChooserError::Kind::Failed);
  EXPECT_TRUE(portal_->options.value("directory").toBool());
}

TEST_F(FileChooserTest, PortalLeavingBeforeAnsweringFails) {
  serve();
  portal_->silent = true;
  // Runs from the event loop after the request handle was sent, so the portal vanishes with the
  // request still open. If the chooser missed that, the guard would end the wait and the result
  // would be empty.
  portal_->on_silent = [this] {
    portal_bus_.reset();
    QDBusConnection::disconnectFromBus("portal");
  };
  auto r = choose({});
  ASSERT_TRUE(r && !r->has_value());
  EXPECT_EQ((*r).error().kind, gui::FileChooserError::Kind::Failed);
}

// Without serve() nobody owns the portal's name on the bus, which has to be told apart from a
// request that failed.
TEST_F(FileChooserTest, NoPortalIsReported) {
  auto r = choose({});
  ASSERT_TRUE(r && !r->has_value());
  EXPECT_EQ((*r).error().kind, gui::FileChooserError::Kind::NoPortal);
}

}  // namespace

