// The desktop's animation setting against a settings portal on a private bus that answers when
// the test lets it: nothing waits for the answer, and a late one reaches the views.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/src/testing.hpp"
#include "gui/tests/support.hpp"
#include "zuna-base/tests/env_var.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

// Takes Settings.Read calls and answers them only at `release`.
class HeldSettings : public QDBusVirtualObject {
 public:
  std::atomic<int> reads{0};
  bool enable_animations = false;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != "org.freedesktop.portal.Settings" || m.member() != "Read") return false;
    std::lock_guard lock(mu_);
    held_.emplace_back(bus, m);
    ++reads;
    return true;
  }
  void release() {
    std::lock_guard lock(mu_);
    for (auto& [bus, m] : held_) bus.send(m.createReply(QVariant::fromValue(QDBusVariant(enable_animations))));
    held_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<QDBusConnection, QDBusMessage>> held_;
};

class ReducedMotionPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = zuna::test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    bus_.emplace(std::filesystem::path(root_.path().toStdString()));
    ASSERT_EQ(bus_->start(), "");
    session_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    portal_bus_.emplace(QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "settings-portal"));
    ASSERT_TRUE(portal_bus_->isConnected());
    ASSERT_TRUE(portal_bus_->registerVirtualObject("/org/freedesktop/portal/desktop", &portal_));
    ASSERT_TRUE(portal_bus_->registerService("org.freedesktop.portal.Desktop"));
  }
  void TearDown() override {
    if (portal_bus_) portal_bus_->unregisterObject("/org/freedesktop/portal/desktop");
    portal_bus_.reset();
    QDBusConnection::disconnectFromBus("settings-portal");
    if (bus_) bus_->stop();
  }
  // A window whose text follows the flag, and how often its view rendered.
  TestWindow open_window(int& renders) {
    return test::open_probe(t_, {120, 40}, [&renders](Window& w, Context<test::Probe>&) {
      ++renders;
      return text(w.app().reduced_motion() ? "still" : "moving");
    });
  }

  TestApp t_;
  QTemporaryDir root_;
  std::optional<zuna::test_support::PrivateBus> bus_;
  std::optional<zuna::test_support::EnvVar> session_;
  std::optional<QDBusConnection> portal_bus_;
  HeldSettings portal_;
};

TEST_F(ReducedMotionPortal, TheQuestionWaitsNotAndALateAnswerRendersTheViewsAgain) {
  int renders = 0;
  TestWindow w = open_window(renders);
  w.draw();
  const int drawn = renders;

  QElapsedTimer took;
  took.start();
  t_.app().read_reduced_motion_setting();
  EXPECT_LT(took.elapsed(), 250);
  test::pump_until([&] { return portal_.reads.load() == 1; });
  ASSERT_EQ(portal_.reads.load(), 1);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(t_.app().reduced_motion());
  EXPECT_FALSE(w.draw_if_needed());

  portal_.release();
  test::pump_until([&] { return t_.app().reduced_motion(); });
  ASSERT_TRUE(t_.app().reduced_motion());
  EXPECT_TRUE(w.draw_if_needed());
  EXPECT_EQ(renders, drawn + 1);
}

// An answer that never comes holds nothing up, and the app ends with the question open.
TEST_F(ReducedMotionPortal, AnAnswerThatNeverComesHangsNothing) {
  QElapsedTimer took;
  took.start();
  t_.app().read_reduced_motion_setting();
  test::pump_until([&] { return portal_.reads.load() == 1; });
  ASSERT_EQ(portal_.reads.load(), 1);
  EXPECT_LT(took.elapsed(), 2000);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_FALSE(t_.app().reduced_motion());
}

// `run` asks only after its first window's first frame; the answer, late, still lands.
TEST_F(ReducedMotionPortal, RunAsksAfterTheFirstFrame) {
  int renders = 0;
  std::optional<TestWindow> w;
  int reads_before_frame = -1;
  int phase = 0;
  QTimer step;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (phase == 0) {
      reads_before_frame = portal_.reads.load();
      w->draw();
      phase = 1;
    } else if (phase == 1 && portal_.reads.load() == 1) {
      portal_.release();
      phase = 2;
    } else if (phase == 2 && t_.app().reduced_motion()) {
      QCoreApplication::exit(0);
    }
  });
  const int status = t_.app().run([&](App&) {
    w.emplace(open_window(renders));
    // Time enough for a question sent at once to reach the portal.
    step.start(100);
    guard.start(10000);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(reads_before_frame, 0);
  EXPECT_EQ(portal_.reads.load(), 1);
  EXPECT_TRUE(t_.app().reduced_motion());
  const int drawn = renders;
  EXPECT_TRUE(w->draw_if_needed());
  EXPECT_EQ(renders, drawn + 1);
}

}  // namespace
}  // namespace gui
