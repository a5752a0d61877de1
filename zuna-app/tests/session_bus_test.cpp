// The session-bus task against fakes of the screen saver, the GNOME session manager and a
// launcher listening for its signal, all on a private bus: the badge and attention signals,
// keep-awake taken once and released once, the session manager's fallback, and a task without
// a bus ending so that later sends fail.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>

#include "zuna-app/src/system/session_bus.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna::system {
namespace {

using namespace std::chrono_literals;

// How the fake treats one service. Absent leaves the bus name unowned, so calls to it never reach
// the fake; the other three own the name and answer Inhibit with a number, a string or a D-Bus
// error.
enum class Answer { Absent, Cookie, WrongType, Error };

// One connection owning the names asked for; records each call and launcher signal in order.
class FakeDesktop {
 public:
  // All setup on `bus_` happens here before the loop thread starts; from then until the join only
  // that thread uses the connection. Names and the match are in place when the constructor
  // returns, so a task spawned afterwards finds them.
  FakeDesktop(const std::string& address, Answer screensaver, Answer session_manager)
      : ss_(screensaver), sm_(session_manager) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    // Makes the start perform the bus daemon's Hello exchange, without which the connection could
    // neither own names nor add matches.
    sd_bus_set_bus_client(bus_, 1);
    ok_ = sd_bus_start(bus_) >= 0;
    // The filter sees every incoming message first. It returns 0 for anything but the four method
    // calls, which lets signals go on to the match handler below.
    ok_ = ok_ && sd_bus_add_filter(bus_, nullptr, &FakeDesktop::on_message, this) >= 0;
    ok_ = ok_ && sd_bus_add_match(bus_, nullptr, "type='signal',interface='com.canonical.Unity.LauncherEntry'",
                                  &FakeDesktop::on_signal, this) >= 0;
    if (ss_ != Answer::Absent) ok_ = ok_ && sd_bus_request_name(bus_, "org.freedesktop.ScreenSaver", 0) >= 0;
    if (sm_ != Answer::Absent) ok_ = ok_ && sd_bus_request_name(bus_, "org.gnome.SessionManager", 0) >= 0;
    // Handles messages until none is left, then sleeps at most 50,000 µs (50 ms), which bounds how
    // long the destructor waits for `stop_` to be noticed.
    loop_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 50'000);
      }
    });
  }
  // The thread has to end before the connection closes, because an sd_bus must not be used from
  // two threads at once. Closing gives up the names, which the next fake on the same bus may ask
  // for.
  ~FakeDesktop() {
    stop_ = true;
    loop_.join();
    sd_bus_flush_close_unref(bus_);
  }
  bool ok() const { return ok_; }
  std::vector<std::string> seen() {
    std::lock_guard l(mu_);
    return seen_;
  }
  // Waits (generously: the machine is shared) until `n` records are in.
  std::vector<std::string> wait_for(size_t n) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (seen().size() >= n) break;
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);  // anything extra would show up too
    return seen();
  }

 private:
  void add(std::string s) {
    std::lock_guard l(mu_);
    seen_.push_back(std::move(s));
  }
  // WrongType is a successful reply whose body is a string where a caller expects a uint32, so it
  // tests the reading of the reply, while Error tests the failed call.
  static int reply(sd_bus_message* m, Answer a, uint32_t cookie) {
    if (a == Answer::Cookie) return sd_bus_reply_method_return(m, "u", cookie);
    if (a == Answer::WrongType) return sd_bus_reply_method_return(m, "s", "no");
    return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.Failed", "refused");
  }
  // Runs on the loop thread. Each call is recorded before it is answered, so a caller that waits
  // for the reply cannot get a later record in ahead of this one.
  static int on_message(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<FakeDesktop*>(ud);
    const char *a = nullptr, *b = nullptr;
    uint32_t u = 0, v = 0;
    if (sd_bus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "Inhibit")) {
      sd_bus_message_read(m, "ss", &a, &b);
      self->add(std::string("ScreenSaver.Inhibit ") + a + "|" + b);
      return reply(m, self->ss_, 7) >= 0 ? 1 : 1;
    }
    if (sd_bus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "UnInhibit")) {
      sd_bus_message_read(m, "u", &u);
      self->add("ScreenSaver.UnInhibit " + std::to_string(u));
      sd_bus_reply_method_return(m, "");
      return 1;
    }
    if (sd_bus_message_is_method_call(m, "org.gnome.SessionManager", "Inhibit")) {
      sd_bus_message_read(m, "susu", &a, &u, &b, &v);
      self->add(std::string("SessionManager.Inhibit ") + a + "|" + std::to_string(u) + "|" + b + "|" +
                std::to_string(v));
      reply(m, self->sm_, 9);
      return 1;
    }
    // D-Bus member names are case sensitive: this service spells it "Uninhibit", the screen saver
    // "UnInhibit".
    if (sd_bus_message_is_method_call(m, "org.gnome.SessionManager", "Uninhibit")) {
      sd_bus_message_read(m, "u", &u);
      self->add("SessionManager.Uninhibit " + std::to_string(u));
      sd_bus_reply_method_return(m, "");
      return 1;
    }
    return 0;
  }
  // "Update <uri> count=<x> visible=<b> urgent=<b>", the dictionary read whatever its order.
  static int on_signal(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<FakeDesktop*>(ud);
    if (!sd_bus_message_is_signal(m, "com.canonical.Unity.LauncherEntry", "Update")) return 0;
    const char* uri = nullptr;
    // -1 stays in the record when a key is not sent, so an omitted entry fails the comparison. The
    // flags are int because sd-bus writes a D-Bus boolean into an int.
    int64_t count = -1;
    int visible = -1, urgent = -1;
    std::string bad;
    sd_bus_message_read(m, "s", &uri);
    // Problems are collected in `bad` and appended to the record, so the failed comparison itself
    // names the cause.
    if (std::string(sd_bus_message_get_path(m)) != "/ai/melvaro/zuna") bad += " path";
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) bad += " dict";
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      // A variant holding another type makes the read negative, and an unknown key gives -1; both
      // add the key's name to `bad`.
      int r = std::string(key) == "count"           ? sd_bus_message_read(m, "v", "x", &count)
              : std::string(key) == "count-visible" ? sd_bus_message_read(m, "v", "b", &visible)
              : std::string(key) == "urgent"        ? sd_bus_message_read(m, "v", "b", &urgent)
                                                    : -1;
      if (r < 0) bad += std::string(" ") + key;
      sd_bus_message_exit_container(m);
    }
    self->add(std::string("Update ") + (uri ? uri : "?") + " count=" + std::to_string(count) +
              " visible=" + std::to_string(visible) + " urgent=" + std::to_string(urgent) + bad);
    return 0;
  }

  Answer ss_, sm_;
  sd_bus* bus_ = nullptr;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread loop_;
  std::mutex mu_;
  // Written by the loop thread and read by the test thread, so both go through `mu_`.
  std::vector<std::string> seen_;
};

class SessionBus : public ::testing::Test {
 protected:
  QTemporaryDir root;
  std::unique_ptr<QCoreApplication> qapp;
  std::optional<test_support::PrivateBus> bus;
  std::optional<Sender<BusCmd>> tx;

  void SetUp() override {
    if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    // Qt allows one application object per process and keeps references to argc and argv, hence
    // the statics, which outlive it.
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "session-bus-test";
      static char* argv[] = {name, nullptr};
      qapp = std::make_unique<QCoreApplication>(argc, argv);
    }
    bus.emplace(std::filesystem::path(root.path().toStdString()));
    ASSERT_EQ(bus->start(), "");
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the task is stopped while the private bus still
    // exists.
    tx.reset();
    qapp.reset();  // stops the bus thread with its task
  }
  // Replaces `tx`, dropping the previous task's sender; a test that loops over cases gets a fresh
  // task with no inhibit held each time.
  void spawn() {
    auto [s, r] = channel<BusCmd>();
    tx = std::move(s);
    spawn_session_bus_task(std::move(r), bus->address());
  }
  // A failed ASSERT leaves only this helper, not the calling test.
  void send(std::initializer_list<BusCmd> cmds) {
    for (const auto& c : cmds) ASSERT_TRUE(tx->send(c));
  }
};

const BusCmd kOn{BusCmd::Inhibit{true}};
const BusCmd kOff{BusCmd::Inhibit{false}};
const std::string kUri = "Update application://tavro-zuna.desktop";

TEST_F(SessionBus, BadgeAndAttentionSignalsCarryTheLastCount) {
  FakeDesktop fake(bus->address(), Answer::Absent, Answer::Absent);
  ASSERT_TRUE(fake.ok());
  spawn();
  // The first Urgent has no badge before it and so reports count 0, hidden. Each Badge clears
  // urgent, and the second Urgent repeats the 3. 4000000000 is above the signed 32-bit maximum of
  // 2147483647, so it shows that the count is not narrowed on its way.
  send({{BusCmd::Urgent{}}, {BusCmd::Badge{3}}, {BusCmd::Urgent{}}, {BusCmd::Badge{0}}, {BusCmd::Badge{4000000000u}}});
  EXPECT_EQ(fake.wait_for(5), (std::vector<std::string>{
                                  kUri + " count=0 visible=0 urgent=1",
                                  kUri + " count=3 visible=1 urgent=0",
                                  kUri + " count=3 visible=1 urgent=1",
                                  kUri + " count=0 visible=0 urgent=0",
                                  kUri + " count=4000000000 visible=1 urgent=0",
                              }));
}

TEST_F(SessionBus, KeepAwakeIsTakenOnceReleasedOnceAndFallsBackToTheSessionManager) {
  const std::string ss = "ScreenSaver.Inhibit Tavro Fanu|Camera or screen in a voice room";
  const std::string sm = "SessionManager.Inhibit ai.melvaro.zuna|0|Camera or screen in a voice room|8";
  struct Case {
    const char* name;
    Answer ss, sm;
    std::vector<std::string> want;
  };
  // The release must carry the cookie of the service that granted it: 7 from the screen saver, 9
  // from the session manager. A string reply counts as no cookie, so the request moves on to the
  // session manager.
  const Case cases[] = {
      {"screen saver", Answer::Cookie, Answer::Cookie, {ss, "ScreenSaver.UnInhibit 7"}},
      {"session manager only", Answer::Absent, Answer::Cookie, {sm, "SessionManager.Uninhibit 9"}},
      {"screen saver answers a string", Answer::WrongType, Answer::Cookie, {ss, sm, "SessionManager.Uninhibit 9"}},
      // Nothing held: the release sends nothing and the next request tries again.
      {"both refuse", Answer::Error, Answer::Error, {ss, sm, ss, sm}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop fake(bus->address(), c.ss, c.sm);
    ASSERT_TRUE(fake.ok());
    spawn();
    // With both refusing, the first kOn leaves two records, the two kOff none, and the last kOn
    // two more. Otherwise the repeated kOn and kOff must add nothing to the one inhibit and one
    // release.
    if (c.ss == Answer::Error) send({kOn, kOff, kOff, kOn});
    else send({kOn, kOn, kOff, kOff});
    EXPECT_EQ(fake.wait_for(c.want.size()), c.want);
  }
}

TEST_F(SessionBus, CommandsRunInOrderEachAfterTheExchangeBeforeIt) {
  FakeDesktop fake(bus->address(), Answer::Absent, Answer::Cookie);
  ASSERT_TRUE(fake.ok());
  spawn();
  // The badge waits for both inhibit replies (the screen saver's failure, then the cookie).
  send({kOn, {BusCmd::Badge{2}}, kOff, {BusCmd::Urgent{}}});
  // The failed screen saver call leaves no record, since nobody owns that name. The last Urgent
  // still carries the 2 sent before the release.
  EXPECT_EQ(fake.wait_for(4), (std::vector<std::string>{
                                  "SessionManager.Inhibit ai.melvaro.zuna|0|Camera or screen in a voice room|8",
                                  kUri + " count=2 visible=1 urgent=0",
                                  "SessionManager.Uninhibit 9",
                                  kUri + " count=2 visible=1 urgent=1",
                              }));
}

TEST_F(SessionBus, WithoutABusTheTaskEndsAndSendsFail) {
  auto [s, r] = channel<BusCmd>();
  // Nothing listens at this path, so connecting fails even though the fixture's own bus is
  // running.
  spawn_session_bus_task(std::move(r), "unix:path=" + (std::filesystem::path(root.path().toStdString()) / "none").string());
  bool refused = false;
  // Sends can succeed until the task has ended, so it retries until one is refused or 20 s pass.
  for (auto end = std::chrono::steady_clock::now() + 20s; !refused && std::chrono::steady_clock::now() < end;) {
    refused = !s.send(BusCmd{BusCmd::Badge{1}});
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace zuna::system
