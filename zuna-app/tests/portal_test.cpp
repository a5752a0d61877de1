// The portal shortcuts task against a fake desktop portal on a private bus: the probe, the
// session and bind exchanges with their tokens and request paths, presses, refused shortcuts,
// coalesced commands, failed binds, and the ends of the task.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <optional>
#include <thread>

#include "zuna-app/src/system/portal.hpp"
#include "zuna-app/tests/bus_peer.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna::system {
namespace {

using namespace std::chrono_literals;
using test_support::BusPeer;
using E = SistemaEvent;

constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";

// The defaults describe a portal that grants everything. A test overrides just the fields it is
// about, in declaration order, as designated initialisers require.
struct Behaviour {
  char version_type = 'u';  // 's': a text; 0: no GlobalShortcuts at all
  char handle_type = 's';   // how "session_handle" is sent
  uint32_t bind_code = 0;
  // An empty list and no list are different answers: the first sends "shortcuts" with no elements,
  // the second leaves the key out of the results altogether.
  std::optional<std::vector<std::string>> bound = std::vector<std::string>{"mute", "deafen"};  // none: left out
  bool bound_in_variants = false;  // each element wrapped in a variant
};

// Flattens an options dictionary into "key=value,key=value", in the order it was sent, so a test
// can compare it as one string. The values must be strings. It also moves the message's read
// position past the dictionary, so calls to it have to follow the order of the arguments.
std::string read_options(sd_bus_message* m) {
  std::string out;
  sd_bus_message_enter_container(m, 'a', "{sv}");
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char *k = nullptr, *v = nullptr;
    sd_bus_message_read(m, "s", &k);
    sd_bus_message_read(m, "v", "s", &v);
    out += (out.empty() ? "" : ",") + std::string(k) + "=" + v;
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  return out;
}

// Answers like the portal: the call's reply, then the Response on the request path; the
// session's Response goes out before the call's reply, as a quick portal may send it.
class FakePortal {
 public:
  FakePortal(const std::string& address, Behaviour b) : b_(std::move(b)) {
    peer_ = std::make_unique<BusPeer>(address, std::vector<std::string>{"org.freedesktop.portal.Desktop"},
                                      [this](sd_bus_message* m) { return on_call(m); });
  }
  BusPeer& peer() { return *peer_; }
  // Valid only after a CreateSession or BindShortcuts call has arrived, since sender_ is empty
  // until request_path() fills it in. With a caller named ":1.42", session 1 is
  // ".../session/1_42/zuna_s1".
  std::string session_path(int n) const { return "/org/freedesktop/portal/desktop/session/" + sender_ + "/zuna_s" + std::to_string(n); }
  // Emits Activated with `handle` and `id`; `bad` sends a body of another signature.
  void activate(const std::string& handle, const std::string& id, bool bad = false) {
    // The strings are captured by copy, so the lambda does not depend on the caller's arguments.
    peer_->run([=](sd_bus* bus) {
      // The short body stops after the handle and the id. The full one adds a timestamp (5) and an
      // options dictionary with 0 entries.
      if (bad) sd_bus_emit_signal(bus, "/org/freedesktop/portal/desktop", kShortcuts, "Activated", "os", handle.c_str(), id.c_str());
      else sd_bus_emit_signal(bus, "/org/freedesktop/portal/desktop", kShortcuts, "Activated", "osta{sv}", handle.c_str(), id.c_str(), uint64_t(5), 0);
    });
  }

 private:
  // Sends the Response signal for one request. The results callback runs while the dictionary is
  // open, so it must append whole "{sv}" entries and close every container it opens; appending
  // nothing gives an empty dictionary.
  static void respond(sd_bus_message* call, const std::string& path, uint32_t code,
                      const std::function<void(sd_bus_message*)>& results) {
    sd_bus* bus = sd_bus_message_get_bus(call);
    sd_bus_message* sig = nullptr;
    sd_bus_message_new_signal(bus, &sig, path.c_str(), "org.freedesktop.portal.Request", "Response");
    sd_bus_message_append(sig, "u", code);
    sd_bus_message_open_container(sig, 'a', "{sv}");
    results(sig);
    sd_bus_message_close_container(sig);
    sd_bus_send(bus, sig, nullptr);
    // Drops the reference taken when the signal was created. The bus from sd_bus_message_get_bus
    // is only borrowed and is not released here.
    sd_bus_message_unref(sig);
  }
  // Besides building the path, this stores the caller's name in sender_, which session_path() and
  // the session handle both read.
  std::string request_path(sd_bus_message* m, const std::string& token) {
    sender_ = portal_sender_name(sd_bus_message_get_sender(m));
    return portal_request_path(sender_, token);
  }
  // Returns true for each call it has answered and false for one it does not know. Register,
  // CreateSession, BindShortcuts and Close are recorded, and the tests index into that record.
  bool on_call(sd_bus_message* m) {
    if (sd_bus_message_is_method_call(m, "org.freedesktop.host.portal.Registry", "Register")) {
      const char* app = nullptr;
      sd_bus_message_read(m, "s", &app);
      peer_->record(std::string("Register ") + app);
      sd_bus_reply_method_return(m, "");
      return true;
    }
    // The version probe is answered but not recorded, so it never shifts the positions the tests
    // check.
    if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
      const char *iface = nullptr, *prop = nullptr;
      sd_bus_message_read(m, "ss", &iface, &prop);
      if (b_.version_type == 'u') sd_bus_reply_method_return(m, "v", "u", 1u);
      else if (b_.version_type == 's') sd_bus_reply_method_return(m, "v", "s", "1");
      else sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownInterface", "no %s", iface);
      return true;
    }
    if (sd_bus_message_is_method_call(m, kShortcuts, "CreateSession")) {
      const std::string opts = read_options(m);
      // Takes what follows the last '=': "handle_token=zuna_s1,session_handle_token=zuna_s1" gives
      // "zuna_s1". This relies on a token being the last option; here both tokens are the same.
      const std::string token = opts.substr(opts.rfind('=') + 1);
      peer_->record("CreateSession " + opts);
      // Has to come before the handle is built, because request_path() sets the sender_ used in
      // it.
      const std::string path = request_path(m, token);
      const std::string handle = "/org/freedesktop/portal/desktop/session/" + sender_ + "/" + token;
      // With the signal sent ahead of the reply, a task that began listening only once the reply
      // arrived would miss it.
      respond(m, path, 0, [&](sd_bus_message* sig) {
        if (b_.handle_type == 's') sd_bus_message_append(sig, "{sv}", "session_handle", "s", handle.c_str());
        else sd_bus_message_append(sig, "{sv}", "session_handle", "o", handle.c_str());
      });
      sd_bus_reply_method_return(m, "o", path.c_str());
      return true;
    }
    if (sd_bus_message_is_method_call(m, kShortcuts, "BindShortcuts")) {
      const char *handle = nullptr, *parent = nullptr;
      // The arguments are read strictly in order: session handle, shortcut rows, parent window,
      // options. Skipping one would leave the later reads at the wrong place.
      sd_bus_message_read(m, "o", &handle);
      std::string rows;
      sd_bus_message_enter_container(m, 'a', "(sa{sv})");
      while (sd_bus_message_enter_container(m, 'r', "sa{sv}") > 0) {
        const char* id = nullptr;
        sd_bus_message_read(m, "s", &id);
        // Each row becomes "id:options", with rows joined by ';', as in kMuteRow + ";" +
        // kDeafenRow.
        rows += std::string(rows.empty() ? "" : ";") + id + ":" + read_options(m);
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
      sd_bus_message_read(m, "s", &parent);
      const std::string opts = read_options(m);
      peer_->record(std::string("BindShortcuts ") + handle + " [" + rows + "] '" + parent + "' " + opts);
      const std::string path = request_path(m, opts.substr(opts.rfind('=') + 1));
      // Here the reply goes first and the Response second, the reverse of CreateSession, so the
      // task meets both orders.
      sd_bus_reply_method_return(m, "o", path.c_str());
      respond(m, path, b_.bind_code, [&](sd_bus_message* sig) {
        if (!b_.bound) return;
        // The entry is opened by hand because its value is an array of varying length, which one
        // append format cannot describe.
        sd_bus_message_open_container(sig, 'e', "sv");
        sd_bus_message_append(sig, "s", "shortcuts");
        sd_bus_message_open_container(sig, 'v', b_.bound_in_variants ? "av" : "a(sa{sv})");
        sd_bus_message_open_container(sig, 'a', b_.bound_in_variants ? "v" : "(sa{sv})");
        for (const auto& id : *b_.bound) {
          if (b_.bound_in_variants) sd_bus_message_open_container(sig, 'v', "(sa{sv})");
          // The 1 is the number of dictionary entries that follow for this shortcut.
          sd_bus_message_append(sig, "(sa{sv})", id.c_str(), 1, "trigger_description", "s", "Ctrl+Shift+X");
          if (b_.bound_in_variants) sd_bus_message_close_container(sig);
        }
        // Closes the array, the variant and the dictionary entry, innermost first.
        sd_bus_message_close_container(sig);
        sd_bus_message_close_container(sig);
        sd_bus_message_close_container(sig);
      });
      return true;
    }
    if (sd_bus_message_is_method_call(m, "org.freedesktop.portal.Session", "Close")) {
      peer_->record(std::string("Close ") + sd_bus_message_get_path(m));
      sd_bus_reply_method_return(m, "");
      return true;
    }
    return false;
  }

  Behaviour b_;
  std::string sender_;
  // Declared last and so destroyed first: its callback uses b_ and sender_, which must still exist
  // while the peer does.
  std::unique_ptr<BusPeer> peer_;
};

class Portal : public ::testing::Test {
 protected:
  QTemporaryDir root;
  std::unique_ptr<QCoreApplication> qapp;
  std::optional<test_support::PrivateBus> bus;
  std::optional<Sender<bool>> commands;
  std::optional<SistemaReceiver> events;

  void SetUp() override {
    if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    // QCoreApplication keeps referring to argc and argv after its constructor returns, so they are
    // static.
    static int argc = 1;
    static char name[] = "portal-test";
    static char* argv[] = {name, nullptr};
    qapp = std::make_unique<QCoreApplication>(argc, argv);
    bus.emplace(std::filesystem::path(root.path().toStdString()));
    ASSERT_EQ(bus->start(), "");
  }
  void TearDown() override {
    // Dropping the sender ends the task, and this is done before the application object goes.
    commands.reset();
    qapp.reset();
  }
  // Can be called repeatedly in one test: replacing `commands` drops the previous sender. An empty
  // address means the private bus.
  void spawn(bool portuguese = false, std::string address = {}) {
    auto [tx, rx] = channel<bool>();
    auto [etx, erx] = channel<SistemaEvent>();
    commands.emplace(std::move(tx));
    events.emplace(std::move(erx));
    // Cleared before the task starts, so wait_state() cannot be satisfied by a value an earlier
    // task left behind.
    portal_shortcuts_state().store(0);
    spawn_portal_task(etx, std::move(rx), portuguese, address.empty() ? bus->address() : address);
  }
  bool wait_state(uint8_t want) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (portal_shortcuts_state().load() == want) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Waits up to 20 s for n events, then 300 ms more to catch surplus ones, so an exact comparison
  // also proves nothing extra came. With n = 0 it is purely a check for silence.
  std::vector<E> wait_events(size_t n) {
    std::vector<E> out;
    for (auto end = std::chrono::steady_clock::now() + 20s; out.size() < n && std::chrono::steady_clock::now() < end;) {
      for (auto& e : events->drain()) out.push_back(std::move(e));
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
    for (auto& e : events->drain()) out.push_back(std::move(e));
    return out;
  }
  // True once the task has dropped its command receiver.
  bool commands_refused() {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (!commands->send(false)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

const std::string kMuteRow = "mute:description=Mute microphone (Tavro Fanu),preferred_trigger=CTRL+SHIFT+m";
const std::string kDeafenRow = "deafen:description=Deafen (Tavro Fanu),preferred_trigger=CTRL+SHIFT+d";

TEST(PortalNames, RequestPathsUseTheUniqueNameAsThePortalSpellsIt) {
  EXPECT_EQ(portal_request_path(portal_sender_name(":1.42"), "zuna_s1"),
            "/org/freedesktop/portal/desktop/request/1_42/zuna_s1");
  // Leading colons are dropped and the dots become underscores.
  EXPECT_EQ(portal_sender_name("::1.2.3"), "1_2_3");
  EXPECT_EQ(portal_sender_name(""), "");
}

TEST_F(Portal, BindsOnDemandTogglesOnPressesAndClosesOnRelease) {
  FakePortal portal(bus->address(), {});
  ASSERT_TRUE(portal.peer().ok());
  spawn();
  ASSERT_TRUE(wait_state(1));
  ASSERT_TRUE(commands->send(true));
  const auto seen = portal.peer().wait_for(3);
  ASSERT_EQ(seen.size(), 3u);
  const std::string handle = portal.session_path(1);
  EXPECT_EQ(seen[0], "Register tavro-zuna");
  EXPECT_EQ(seen[1], "CreateSession handle_token=zuna_s1,session_handle_token=zuna_s1");
  EXPECT_EQ(seen[2], "BindShortcuts " + handle + " [" + kMuteRow + ";" + kDeafenRow + "] '' handle_token=zuna_b1");
  // A second "wanted" keeps the one session.
  ASSERT_TRUE(commands->send(true));

  portal.activate(handle, "mute");
  portal.activate(handle, "other");
  portal.activate(handle + "x", "mute");
  portal.activate(handle, "mute", /*bad=*/true);
  // Sent last on purpose: once its toggle is seen, the three presses before it have had their
  // chance and must have produced nothing.
  portal.activate(handle, "deafen");
  EXPECT_EQ(wait_events(2), (std::vector<E>{{E::ToggleMute{}}, {E::ToggleDeafen{}}}));

  ASSERT_TRUE(commands->send(false));
  EXPECT_EQ(portal.peer().wait_for(4).back(), "Close " + handle);
  ASSERT_TRUE(commands->send(false));  // nothing to close
  portal.activate(handle, "mute");     // the closed session's press
  EXPECT_EQ(wait_events(0), std::vector<E>{});
  ASSERT_TRUE(commands->send(true));
  // Position 4 follows Register, CreateSession, BindShortcuts and Close. The token number goes up
  // with the new session.
  EXPECT_EQ(portal.peer().wait_for(6).at(4), "CreateSession handle_token=zuna_s2,session_handle_token=zuna_s2");
  // Six records in all: the repeated true opened no extra session, the repeated false sent no
  // second Close, and Register was not repeated.
  EXPECT_EQ(portal.peer().seen().size(), 6u);
}

TEST_F(Portal, RefusedShortcutsComeBackAsOneConflictList) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> bound;
    bool in_variants;
    std::vector<std::string> conflicts;  // empty: no event
  };
  // The conflicts are the shortcuts missing from the bound list, mute before deafen. The last case
  // returns them in reverse order, so the order of the reply must not matter.
  const Case cases[] = {
      {"only deafen bound", std::vector<std::string>{"deafen"}, false, {"Ctrl+Shift+M"}},
      {"empty list", std::vector<std::string>{}, false, {"Ctrl+Shift+M", "Ctrl+Shift+D"}},
      {"no list", std::nullopt, false, {"Ctrl+Shift+M", "Ctrl+Shift+D"}},
      {"both, each in a variant", std::vector<std::string>{"deafen", "mute"}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePortal portal(bus->address(), {.bound = c.bound, .bound_in_variants = c.in_variants});
    ASSERT_TRUE(portal.peer().ok());
    spawn();
    ASSERT_TRUE(commands->send(true));
    ASSERT_EQ(portal.peer().wait_for(3).size(), 3u);
    const auto got = wait_events(c.conflicts.empty() ? 0 : 1);
    if (c.conflicts.empty()) EXPECT_EQ(got, std::vector<E>{});
    else EXPECT_EQ(got, std::vector<E>{{E::ShortcutConflicts{c.conflicts}}});
    // The session is kept: a bound press still works.
    portal.activate(portal.session_path(1), "deafen");
    EXPECT_EQ(wait_events(1), std::vector<E>{{E::ToggleDeafen{}}});
    commands.reset();  // ends the task without closing the session
    EXPECT_EQ(portal.peer().wait_for(3, 500ms).size(), 3u);
  }
}

TEST_F(Portal, AFailedBindLeavesNoSessionAndTheNextAttemptTakesTheNextTokens) {
  {
    // The user cancels the bind: the new session is closed again.
    FakePortal portal(bus->address(), {.bind_code = 1});
    spawn();
    ASSERT_TRUE(commands->send(true));
    const auto seen = portal.peer().wait_for(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3], "Close " + portal.session_path(1));
    ASSERT_TRUE(commands->send(true));
    EXPECT_EQ(portal.peer().wait_for(5).at(4), "CreateSession handle_token=zuna_s2,session_handle_token=zuna_s2");
  }
  {
    // A session handle sent as an object path is no name: no bind, nothing to close.
    FakePortal portal(bus->address(), {.handle_type = 'o'});
    spawn();
    ASSERT_TRUE(commands->send(true));
    EXPECT_EQ(portal.peer().wait_for(2, 500ms).size(), 2u);
    ASSERT_TRUE(commands->send(true));
    // Position 2 comes right after Register and the first CreateSession, so neither a bind nor a
    // Close was sent in between.
    EXPECT_EQ(portal.peer().wait_for(3).at(2), "CreateSession handle_token=zuna_s2,session_handle_token=zuna_s2");
  }
}

TEST_F(Portal, CommandsQueuedTogetherCoalesceToTheLast) {
  FakePortal portal(bus->address(), {});
  auto [tx, rx] = channel<bool>();
  auto [etx, erx] = channel<SistemaEvent>();
  // Both commands are queued before the task exists, which spawn() cannot do, so they are already
  // waiting together when it first reads.
  ASSERT_TRUE(tx.send(true));
  ASSERT_TRUE(tx.send(false));
  portal_shortcuts_state().store(0);
  spawn_portal_task(etx, std::move(rx), false, bus->address());
  ASSERT_TRUE(wait_state(1));
  // Only the registration appears: the final false won, and no session was opened for the true
  // before it.
  EXPECT_EQ(portal.peer().wait_for(1, 800ms), std::vector<std::string>{"Register tavro-zuna"});
}

TEST_F(Portal, PortuguesePicksThePortugueseDescriptions) {
  FakePortal portal(bus->address(), {});
  spawn(/*portuguese=*/true);
  ASSERT_TRUE(commands->send(true));
  const auto seen = portal.peer().wait_for(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[2].find("mute:description=Silenciar o microfone (Tavro Fanu),"), std::string::npos) << seen[2];
  EXPECT_NE(seen[2].find("deafen:description=Ensurdecer (Tavro Fanu),"), std::string::npos) << seen[2];
}

TEST_F(Portal, WithoutGlobalShortcutsOrABusTheRouteIsOff) {
  for (char version : {'s', char(0)}) {
    SCOPED_TRACE(version ? "version as text" : "no interface");
    FakePortal portal(bus->address(), {.version_type = version});
    spawn();
    EXPECT_TRUE(wait_state(2));
    EXPECT_TRUE(commands_refused());
    // The task stops after the failed probe without asking for a session.
    EXPECT_EQ(portal.peer().seen(), std::vector<std::string>{"Register tavro-zuna"});
  }
  SCOPED_TRACE("no bus");
  // Nothing listens at this path inside the temporary directory, so the connection itself fails.
  spawn(false, "unix:path=" + (std::filesystem::path(root.path().toStdString()) / "none").string());
  EXPECT_TRUE(wait_state(2));
  EXPECT_TRUE(commands_refused());
}

}  // namespace
}  // namespace zuna::system
