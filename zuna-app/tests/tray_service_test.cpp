// The tray item on a private bus with a fake status-notifier watcher: it registers, publishes
// its properties and menu from the `TrayState`, follows a new state with the change signals,
// sends the chosen actions as `SistemaEvent`s, and ends without a watcher or once its state's
// owner is gone.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <thread>

#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/system/tray_service.hpp"
#include "zuna-app/tests/bus_peer.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace zuna::system {
namespace {

using namespace std::chrono_literals;
using test_support::BusPeer;

// A blocking client on the test thread, for reading the item as a tray host would.
class Host {
 public:
  explicit Host(const std::string& address) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    // Makes sd-bus send Hello when it starts, which a message bus requires before it accepts other
    // calls.
    sd_bus_set_bus_client(bus_, 1);
    sd_bus_start(bus_);
  }
  ~Host() { sd_bus_flush_close_unref(bus_); }
  // A text or object-path property of the item ("org.kde.…") or of the menu.
  std::string text(const std::string& service, const char* iface, const char* prop, const char* type = "s") {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* m = nullptr;
    // The interface decides the object: names starting with "org.kde" are read from the item,
    // others from the menu.
    const char* path = std::string_view(iface).starts_with("org.kde") ? kTrayItemPath : kTrayMenuPath;
    std::string out;
    const char* v = nullptr;
    // Strings and object paths are both read into a `const char*`, so the first character of
    // `type` suits either. The pointer belongs to the message, hence the copy into `out` before
    // the unref below. A failure comes back as "error …", so a comparison shows the D-Bus message.
    if (sd_bus_get_property(bus_, service.c_str(), path, iface, prop, &e, &m, type) >= 0 &&
        sd_bus_message_read_basic(m, type[0], &v) >= 0)
      out = v;
    else
      out = std::string("error ") + (e.message ? e.message : "");
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return out;
  }
  // Each icon as "WxH:<bytes>".
  std::vector<std::string> icons(const std::string& service) {
    std::vector<std::string> out;
    sd_bus_message* m = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    if (sd_bus_get_property(bus_, service.c_str(), kTrayItemPath, "org.kde.StatusNotifierItem", "IconPixmap", &e, &m,
                            "a(iiay)") >= 0) {
      sd_bus_message_enter_container(m, 'a', "(iiay)");
      // Entering returns 0 at the end of the array, which ends the loop. The exit at the bottom is
      // needed before the next icon can be entered.
      while (sd_bus_message_enter_container(m, 'r', "iiay") > 0) {
        int32_t w = 0, h = 0;
        const void* data = nullptr;
        size_t n = 0;
        sd_bus_message_read(m, "ii", &w, &h);
        // Gives a pointer into the message and a byte count; the string is built with that count
        // because pixel bytes may be zero.
        sd_bus_message_read_array(m, 'y', &data, &n);
        out.push_back(std::to_string(w) + "x" + std::to_string(h) + ":" +
                      std::string(static_cast<const char*>(data), n));
        sd_bus_message_exit_container(m);
      }
    }
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return out;
  }
  std::string tooltip_title(const std::string& service) {
    sd_bus_message* m = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    // Stays "?" when the property can't be read, which differs from a real result since that has
    // two "|" in it.
    std::string out = "?";
    if (sd_bus_get_property(bus_, service.c_str(), kTrayItemPath, "org.kde.StatusNotifierItem", "ToolTip", &e, &m,
                            "(sa(iiay)ss)") >= 0) {
      const char *name = nullptr, *title = nullptr, *body = nullptr;
      sd_bus_message_enter_container(m, 'r', "sa(iiay)ss");
      sd_bus_message_read(m, "s", &name);
      // The fields must be taken in order, so the icon array is stepped over to reach the title
      // and body.
      sd_bus_message_skip(m, "a(iiay)");
      sd_bus_message_read(m, "ss", &title, &body);
      out = std::string(name) + "|" + title + "|" + body;
    }
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return out;
  }
  // The menu's rows as "id label" or "id -" for a separator, and the revision.
  std::pair<uint32_t, std::vector<std::string>> layout(const std::string& service, const char* path = kTrayMenuPath) {
    std::vector<std::string> rows;
    uint32_t revision = 0;
    sd_bus_message* m = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    // The arguments are the parent id 0 (the root), depth -1 (all levels) and a property list of
    // length 0, which by the menu protocol asks for all properties.
    if (sd_bus_call_method(bus_, service.c_str(), path, "com.canonical.dbusmenu", "GetLayout", &e, &m,
                           "iias", 0, -1, 0) >= 0) {
      int32_t id = -1;
      sd_bus_message_read(m, "u", &revision);
      sd_bus_message_enter_container(m, 'r', "ia{sv}av");
      sd_bus_message_read(m, "i", &id);
      // The root's own properties are of no interest; its children, the visible rows, follow them.
      sd_bus_message_skip(m, "a{sv}");
      sd_bus_message_enter_container(m, 'a', "v");
      // Each child is a variant that wraps a struct, so two containers are entered per row and two
      // are left at the end, inner one first.
      while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
        sd_bus_message_enter_container(m, 'r', "ia{sv}av");
        sd_bus_message_read(m, "i", &id);
        std::string row = std::to_string(id);
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
          const char *key = nullptr, *value = nullptr;
          sd_bus_message_read(m, "s", &key);
          sd_bus_message_read(m, "v", "s", &value);
          // A "type" property marks a separator and adds " -"; the value of another property, such
          // as the label, is added as text. Row 101 with a type thus reads "101 -", and row 1
          // reads "1 Open Tavro Fanu".
          row += std::string(key) == "type" ? std::string(" -") : " " + std::string(value);
          sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        // Steps over the row's own children, so a submenu would not show up in the rows. The
        // struct has to be read to its end before it can be exited.
        sd_bus_message_skip(m, "av");
        sd_bus_message_exit_container(m);
        sd_bus_message_exit_container(m);
        rows.push_back(row);
      }
    } else {
      // A failed call gives one "error …" row and not an empty list, so that an empty list can
      // stand for a menu without items.
      rows.push_back(std::string("error ") + (e.message ? e.message : ""));
    }
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return {revision, rows};
  }
  // `args` appends the arguments in the order of the method's signature. True means the service
  // sent a normal reply; it says nothing about whether the call had an effect, which the tests
  // check through `wait_events`.
  bool call(const std::string& service, const char* path, const char* iface, const char* member,
            std::function<void(sd_bus_message*)> args) {
    sd_bus_message* m = nullptr;
    sd_bus_message_new_method_call(bus_, &m, service.c_str(), path, iface, member);
    args(m);
    sd_bus_error e = SD_BUS_ERROR_NULL;
    const bool ok = sd_bus_call(bus_, m, 0, &e, nullptr) >= 0;
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return ok;
  }
  bool click(const std::string& service, int32_t id, const char* path = kTrayMenuPath) {
    return call(service, path, "com.canonical.dbusmenu", "Event", [id](sd_bus_message* m) {
      // The fields are the item id, the event name, a variant and a timestamp. The "v" takes two
      // arguments, its type "i" and its value 0, and the last `0u` is the time.
      sd_bus_message_append(m, "isvu", id, "clicked", "i", 0, 0u);
    });
  }
  // Keeps the launcher entry's "Update" signals from now on, as a dock does.
  void watch_launcher() {
    // Signals sent before this match exists are lost, so it must be called before the tray is
    // spawned. The match keeps `this` as its user data, so the object has to stay in place while
    // the bus is open.
    sd_bus_add_match(bus_, nullptr, "type='signal',interface='com.canonical.Unity.LauncherEntry'", &Host::on_launcher,
                     this);
  }
  // Each as "<sender> <uri> quicklist=<path>" (the quick list's property only), once `n` came.
  std::vector<std::string> launcher_updates(size_t n) {
    // Waits until `n` updates have come or 20 seconds have passed, so the result can be shorter
    // than `n` and the caller checks its size.
    for (auto end = std::chrono::steady_clock::now() + 20s; updates_.size() < n && std::chrono::steady_clock::now() < end;) {
      // A positive result means a message was handled and more may be queued, so it goes round
      // again without sleeping. Otherwise it waits at most 20,000 µs, 20 ms, before looking at the
      // deadline again.
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 20'000);
    }
    return updates_;
  }
  // Every name on the bus that starts with `prefix`.
  std::vector<std::string> names(const std::string& prefix) {
    std::vector<std::string> out;
    char** all = nullptr;
    // The list and each string in it are allocated for the caller, so the loop frees the strings,
    // matching or not, and then the array.
    if (sd_bus_list_names(bus_, &all, nullptr) >= 0 && all) {
      for (char** n = all; *n; ++n) {
        if (std::string_view(*n).starts_with(prefix)) out.emplace_back(*n);
        free(*n);
      }
      free(all);
    }
    return out;
  }
  bool has_owner(const std::string& name) {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* m = nullptr;
    // sd-bus writes a D-Bus boolean as an int, so a `bool` here would be overrun. It stays 0, no
    // owner, when the call fails.
    int has = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &e, &m, "s", name.c_str()) >= 0)
      sd_bus_message_read(m, "b", &has);
    sd_bus_message_unref(m);
    sd_bus_error_free(&e);
    return has;
  }

  static int on_launcher(sd_bus_message* m, void* ud, sd_bus_error*) {
    // Returning 0 lets sd-bus go on to other handlers for the message.
    if (!sd_bus_message_is_signal(m, "com.canonical.Unity.LauncherEntry", "Update")) return 0;
    const char* uri = nullptr;
    if (sd_bus_message_read(m, "s", &uri) < 0) return 0;
    std::string quick = "none";
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      const char* path = nullptr;
      // The value has to be consumed even for other keys, because a dict entry can't be left until
      // it is read to its end. An update without the key is recorded as "quicklist=none".
      if (std::string_view(key) == "quicklist" && sd_bus_message_read(m, "v", "o", &path) >= 0) quick = path;
      else sd_bus_message_skip(m, "v");
      sd_bus_message_exit_container(m);
    }
    // The sender is the connection's unique name, not a well-known one; the quick list test later
    // addresses its calls to it.
    static_cast<Host*>(ud)->updates_.push_back(std::string(sd_bus_message_get_sender(m)) + " " + uri +
                                               " quicklist=" + quick);
    return 0;
  }

 private:
  sd_bus* bus_ = nullptr;
  // Filled by `on_launcher`, which runs while `launcher_updates` processes the bus on the test
  // thread, so it needs no lock.
  std::vector<std::string> updates_;
};

// Records each registration as "register <service>".
std::unique_ptr<BusPeer> fake_watcher(const std::string& address) {
  // The handler must reach the peer it is being passed to, which doesn't exist yet. It gets a
  // shared cell that is filled once the peer is built, so the tray may be spawned only after this
  // function has returned.
  auto self = std::make_shared<BusPeer*>(nullptr);
  auto peer = std::make_unique<BusPeer>(
      address, std::vector<std::string>{"org.kde.StatusNotifierWatcher"},
      [self](sd_bus_message* m) {
        if (!sd_bus_message_is_method_call(m, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem")) return false;
        const char* service = nullptr;
        sd_bus_message_read(m, "s", &service);
        (*self)->record(std::string("register ") + service);
        sd_bus_reply_method_return(m, "");
        return true;
      },
      std::vector<std::string>{"type='signal',path='/StatusNotifierItem'", "type='signal',path='/MenuBar'"});
  *self = peer.get();
  return peer;
}

// A square icon with the same byte throughout, four bytes a pixel: `icon(2, 'p')` is 2 * 2 * 4 =
// 16 times 'p'. Different fills tell the icon sets apart.
TrayIcon icon(int n, char fill) { return {n, n, std::vector<uint8_t>(size_t(n) * n * 4, uint8_t(fill))}; }

// The test plays the app's part: it owns the state slot, receives the events and is told about
// presence. A test starts the watcher first if it wants one, then calls `spawn`, then changes the
// state through `slot->publish`.
class TrayService : public ::testing::Test {
 protected:
  QTemporaryDir root;
  std::unique_ptr<QCoreApplication> qapp;
  std::optional<test_support::PrivateBus> bus;
  // The owner's reference. Dropping it is the signal for the tray to end, as the last test checks.
  std::shared_ptr<TrayStateSlot> slot = std::make_shared<TrayStateSlot>();
  std::optional<SistemaReceiver> events;
  // Atomic because the tray's callback writes it while the test thread polls it in `wait_present`.
  std::atomic<int> present{-1};  // -1 never told, then the last value

  void SetUp() override {
    if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    // QCoreApplication keeps references to `argc` and `argv` for its whole life, so they are
    // static and not locals of `SetUp`.
    static int argc = 1;
    static char name[] = "tray-service-test";
    static char* argv[] = {name, nullptr};
    qapp = std::make_unique<QCoreApplication>(argc, argv);
    bus.emplace(std::filesystem::path(root.path().toStdString()));
    ASSERT_EQ(bus->start(), "");
  }
  void TearDown() override {
    // The slot goes first, so a tray that still runs sees its owner gone before the application is
    // torn down.
    slot.reset();
    qapp.reset();  // stops the bus thread with the item
  }
  // An empty `address` means the fixture's bus. The callback captures the fixture, so the tray has
  // to end before the fixture does.
  void spawn(TrayState first, std::string address = {}) {
    auto [tx, rx] = channel<SistemaEvent>();
    events.emplace(std::move(rx));
    // Set before the task starts, so that the slot and the task's first state agree and the task
    // finds no change to announce.
    slot->value = first;
    // The first icon set, 'p' and 'P', is for no unread messages; the second, 'd', is the one with
    // the dot.
    spawn_tray_task({first, {icon(2, 'p'), icon(3, 'P')}, {icon(2, 'd')}, tx, slot,
                     [this](bool on) { present = on ? 1 : 0; }, address.empty() ? bus->address() : address});
  }
  // Polls every 10 ms for up to 20 seconds and returns as soon as the value is seen, so the long
  // limit costs time only in a failing test.
  bool wait_present(int want) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (present == want) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The registered service name from the watcher's first record.
  static std::string service_of(const std::vector<std::string>& seen) {
    // Cuts off the "register " that the fake watcher puts in front. With no record it returns an
    // empty name, which the callers' next checks reject.
    return seen.empty() ? "" : seen.front().substr(std::string("register ").size());
  }
  std::vector<SistemaEvent> wait_events(size_t n) {
    std::vector<SistemaEvent> out;
    for (auto end = std::chrono::steady_clock::now() + 20s; out.size() < n && std::chrono::steady_clock::now() < end;) {
      for (auto& e : events->drain()) out.push_back(std::move(e));
      std::this_thread::sleep_for(10ms);
    }
    // Listens for another 200 ms after the wanted number has come, so that a surplus event lands
    // in the result and fails the comparison.
    std::this_thread::sleep_for(200ms);
    for (auto& e : events->drain()) out.push_back(std::move(e));
    return out;
  }
};

TEST_F(TrayService, RegistersAndPublishesThePropertiesOfItsState) {
  // The watcher must own its name before the tray starts, since a tray that finds no watcher ends.
  auto watcher = fake_watcher(bus->address());
  ASSERT_TRUE(watcher->ok());
  spawn(TrayState{});
  const auto seen = watcher->wait_for(1);
  ASSERT_EQ(seen.size(), 1u);
  const std::string service = service_of(seen);
  // The name carries the process id, so several running copies don't compete for it.
  EXPECT_TRUE(service.starts_with("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-")) << service;
  ASSERT_TRUE(wait_present(1));

  Host host(bus->address());
  const char* item = "org.kde.StatusNotifierItem";
  EXPECT_EQ(host.text(service, item, "Id"), "tavro-zuna");
  EXPECT_EQ(host.text(service, item, "Category"), "Communications");
  EXPECT_EQ(host.text(service, item, "Title"), "Tavro Fanu");
  EXPECT_EQ(host.text(service, item, "Status"), "Active");
  EXPECT_EQ(host.text(service, item, "IconName"), "");
  EXPECT_EQ(host.text(service, item, "Menu", "o"), "/MenuBar");
  // Both sizes of the plain set are published: 2 * 2 * 4 = 16 bytes and 3 * 3 * 4 = 36.
  EXPECT_EQ(host.icons(service), (std::vector<std::string>{"2x2:" + std::string(16, 'p'), "3x3:" + std::string(36, 'P')}));
  EXPECT_EQ(host.tooltip_title(service), "|Tavro Fanu|");

  // Unread messages switch the icon set and the title, announced to the host; the status stays.
  slot->publish(TrayState{.unread = 120});
  // Three records in all: the earlier registration and the two signals, the icon's before the
  // tooltip's. Waiting for the signals also makes sure that the new state is in place before the
  // properties are read.
  EXPECT_EQ(watcher->wait_for(3), (std::vector<std::string>{seen[0], "signal NewIcon", "signal NewToolTip"}));
  EXPECT_EQ(host.icons(service), (std::vector<std::string>{"2x2:" + std::string(16, 'd')}));
  EXPECT_EQ(host.tooltip_title(service), "|Tavro Fanu (99+)|");
  EXPECT_EQ(host.text(service, item, "Status"), "Active");
  // A count that keeps the dot changes only the title.
  slot->publish(TrayState{.unread = 7});
  // Going from 120 to 7 keeps the dot, so no second NewIcon comes; the total of 4 below confirms
  // it.
  EXPECT_EQ(watcher->wait_for(4).back(), "signal NewToolTip");
  EXPECT_EQ(watcher->seen().size(), 4u);
}

TEST_F(TrayService, TheMenuFollowsTheStateAndItsClicksReachTheApp) {
  auto watcher = fake_watcher(bus->address());
  ASSERT_TRUE(watcher->ok());
  spawn(TrayState{});
  const std::string service = service_of(watcher->wait_for(1));
  ASSERT_TRUE(wait_present(1));
  Host host(bus->address());

  // An action keeps its id in every layout, while a separator's id is 100 plus its position: here
  // positions 1 and 3 give 101 and 103.
  auto [rev, rows] = host.layout(service);
  EXPECT_EQ(rows, (std::vector<std::string>{"1 Abrir o Tavro Fanu", "101 -", "7 Procurar atualizações…", "103 -",
                                            "2 Sair do Tavro Fanu"}));

  // In voice, in English: the layout is announced with a newer revision and rebuilt.
  slot->publish(TrayState{.english = true, .in_voice = true, .muted = true, .screen = true});
  EXPECT_EQ(watcher->wait_for(2).back(), "signal LayoutUpdated");
  auto [rev2, rows2] = host.layout(service);
  // Hosts compare revisions to tell whether their copy of the menu is old, so a changed layout
  // must carry a higher one.
  EXPECT_GT(rev2, rev);
  EXPECT_EQ(rows2, (std::vector<std::string>{"1 Open Tavro Fanu", "101 -", "3 Unmute microphone", "4 Deafen",
                                             "5 Stop sharing screen", "6 Leave room", "106 -",
                                             "7 Check for Updates…", "108 -", "2 Quit Tavro Fanu"}));

  // Menu clicks, the primary click, and what does nothing (other clicks, scrolling, hovering).
  using E = SistemaEvent;
  // Ids 6 and 3 are the leave and microphone rows. Id 106 is a separator: the call is answered,
  // but no event follows.
  EXPECT_TRUE(host.click(service, 6));
  EXPECT_TRUE(host.click(service, 3));
  EXPECT_TRUE(host.click(service, 106));
  // Id 2 is the quit row, so a hover taken for a click would show up as an extra event in the
  // final comparison.
  EXPECT_TRUE(host.call(service, kTrayMenuPath, "com.canonical.dbusmenu", "Event", [](sd_bus_message* m) {
    sd_bus_message_append(m, "isvu", 2, "hovered", "i", 0, 0u);
  }));
  const char* item = "org.kde.StatusNotifierItem";
  auto at = [](sd_bus_message* m) { sd_bus_message_append(m, "ii", 10, 20); };
  EXPECT_TRUE(host.call(service, kTrayItemPath, item, "SecondaryActivate", at));
  EXPECT_TRUE(host.call(service, kTrayItemPath, item, "ContextMenu", at));
  EXPECT_TRUE(host.call(service, kTrayItemPath, item, "Scroll",
                        [](sd_bus_message* m) { sd_bus_message_append(m, "is", 1, "vertical"); }));
  EXPECT_TRUE(host.call(service, kTrayItemPath, item, "Activate", at));
  // Eight calls were answered, yet three events arrive, in the order of the calls that caused
  // them.
  EXPECT_EQ(wait_events(3), (std::vector<E>{{E::Leave{}}, {E::ToggleMute{}}, {E::ShowWindow{}}}));
}

// The launcher entry's quick list is the dock menu, announced by the registered item from its
// own connection (where a dock asks for it), following the voice state, its clicks sent as the
// tray's are.
TEST_F(TrayService, TheLauncherQuickListHoldsTheDockMenuAndItsClicksReachTheApp) {
  auto watcher = fake_watcher(bus->address());
  ASSERT_TRUE(watcher->ok());
  Host host(bus->address());
  // Subscribes before the tray starts, or the first announcement could pass unseen.
  host.watch_launcher();
  spawn(TrayState{});
  ASSERT_FALSE(service_of(watcher->wait_for(1)).empty());
  ASSERT_TRUE(wait_present(1));
  const auto updates = host.launcher_updates(1);
  ASSERT_EQ(updates.size(), 1u);
  const std::string sender = updates[0].substr(0, updates[0].find(' '));
  EXPECT_EQ(updates[0], sender + " application://tavro-zuna.desktop quicklist=/QuickList");
  // An empty list here also shows that the menu answered, as a failed call would have given an
  // "error …" row.
  EXPECT_EQ(host.layout(sender, kQuickListPath).second, std::vector<std::string>{}) << "no voice, no items";

  slot->publish(TrayState{.english = true, .in_voice = true, .muted = true});
  std::vector<std::string> rows;
  // Nothing on the quick list's path is watched, so the layout itself is polled until the
  // published state shows in it.
  for (auto end = std::chrono::steady_clock::now() + 20s; rows.empty() && std::chrono::steady_clock::now() < end;) {
    rows = host.layout(sender, kQuickListPath).second;
    if (rows.empty()) std::this_thread::sleep_for(20ms);
  }
  // The separator is at position 2, hence 102, and the actions have the same ids as in the tray
  // menu.
  EXPECT_EQ(rows, (std::vector<std::string>{"3 Unmute microphone", "4 Deafen", "102 -", "6 Leave room"}));
  std::vector<std::string> model;
  // The flags are bit 0 for voice and bit 8 for muted, 257 together, matching the state published
  // above.
  for (const auto& i : dock_menu_items(true, 1u | 1u << 8)) model.push_back(i.label.empty() ? "-" : i.label);
  EXPECT_EQ(model, (std::vector<std::string>{"Unmute microphone", "Deafen", "-", "Leave room"}));
  EXPECT_TRUE(host.click(sender, 6, kQuickListPath));
  EXPECT_TRUE(host.click(sender, 4, kQuickListPath));
  using E = SistemaEvent;
  EXPECT_EQ(wait_events(2), (std::vector<E>{{E::Leave{}}, {E::ToggleDeafen{}}}));
}

TEST_F(TrayService, WithoutAWatcherTheTrayIsNeverPresentAndEnds) {
  Host host(bus->address());
  spawn(TrayState{});
  std::this_thread::sleep_for(1500ms);
  // Still -1 and not 0: the callback was not called at all, which differs from a tray that was
  // present and then left.
  EXPECT_EQ(present, -1);
  // The item gave up its name: nothing of it is left on the bus.
  EXPECT_EQ(host.names("org.kde.StatusNotifierItem"), std::vector<std::string>{});
}

TEST_F(TrayService, DroppingTheStateOwnerEndsTheRegisteredTray) {
  auto watcher = fake_watcher(bus->address());
  ASSERT_TRUE(watcher->ok());
  spawn(TrayState{});
  const std::string service = service_of(watcher->wait_for(1));
  ASSERT_TRUE(wait_present(1));
  Host host(bus->address());
  ASSERT_TRUE(host.has_owner(service));
  slot.reset();
  // Goes from 1 to 0, since this tray had registered.
  EXPECT_TRUE(wait_present(0));
  bool gone = false;
  // The name may be released at another moment than the callback runs, so its loss is polled for
  // separately.
  for (auto end = std::chrono::steady_clock::now() + 20s; !gone && std::chrono::steady_clock::now() < end;) {
    gone = !host.has_owner(service);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace zuna::system
