/*
 * Puts a tray item and two dbusmenu menus on the session bus and keeps them in step with the
 * latest `TrayState`. `spawn_tray_task` builds a `TrayItem`, moves it to the D-Bus thread and
 * starts it there; `start` exports the objects and asks for a bus name, and the reply to that
 * triggers registration with the desktop's watcher. Once registered, a wake on the shared slot
 * makes the item read the newest state, compare it with the one on show and signal only what
 * differs. Clicks come back through the menu handlers and leave as `SistemaEvent`s. A failed
 * registration, a closed bus or a vanished slot leads to `end`.
 */
#include "zuna-app/src/system/tray_service.hpp"

#include <unistd.h>

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <tuple>
#include <utility>

#include "zuna-app/src/system/dbus_thread.hpp"
#include "zuna-app/src/system/sdbus_pump.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::system {

namespace {

constexpr std::string_view kLog = "tavro_zuna::system::tray::imp";
constexpr const char* kItemIface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuIface = "com.canonical.dbusmenu";

// Goes into the bus name beside the pid, so two items of one process ask for different names.
std::atomic<uint64_t> item_counter{0};

// The link from the slot's wake closure to the item. The closure may outlive the item, so both
// share this box: the item sets `target` once registered and clears it in its destructor. `mu` is
// held while posting, which keeps the item from being destroyed in the middle of a post.
struct Mailbox {
  std::mutex mu;
  QObject* target = nullptr;
};

// A row with the id the desktop knows it by. Id 0 is the menu's root in dbusmenu and has no
// `MenuItem`.
struct MenuItem {
  int id = 0;
  TrayMenuEntry entry;
};

class TrayItem;

// One dbusmenu object: the tray's menu, or the launcher entry's quick list.
struct MenuModel {
  // The item that holds this model: a click handler gets only the model as userdata and reaches
  // the event sender through it.
  TrayItem* owner = nullptr;
  std::vector<MenuItem> items;
  // Sent with each layout reply and raised just before each LayoutUpdated, so the first change
  // announces 2.
  uint32_t revision = 1;
  // Frees the old rows, so a pointer from `find` must not be kept across a state change.
  void set(const std::vector<TrayMenuEntry>& entries) {
    items.clear();
    for (size_t i = 0; i < entries.size(); ++i) items.push_back({tray_menu_item_id(entries[i], i), entries[i]});
  }
  // Null for an unknown id and for 0. Were two rows to share an id, the first would answer for
  // both.
  const MenuItem* find(int id) const {
    for (const auto& m : items)
      if (m.id == id) return &m;
    return nullptr;
  }
};

// The item owns itself: it goes by `deleteLater`, from `end` or when the D-Bus thread finishes.
// Between `end` and the deletion queued calls can still arrive, so the methods they run check
// `ended_` first.
class TrayItem : public QObject {
 public:
  // Runs on the spawning thread, before the move, so it opens no bus. The rows are built here so
  // that a layout request finds them as soon as the objects are exported.
  explicit TrayItem(TrayTaskInputs in) : in_(std::move(in)), state_(in_.first), box_(std::make_shared<Mailbox>()) {
    rebuild_menu();
  }
  ~TrayItem() override {
    {
      // Waits for a wake that is posting right now; later ones find null and do nothing.
      std::lock_guard l(box_->mu);
      box_->target = nullptr;
    }
    // Done in the body, while the menus given to the slots as userdata and the pump still exist;
    // members are destroyed after it.
    for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
  }

  void start() {
    OpenedBus b = open_bus(in_.address);
    if (!b.bus) return fail(b.error);
    // The exchange leaves `make_icons` null, so the function and its captures are dropped after
    // this one use. It runs before the objects are exported, so the first icon request already
    // finds the pixmaps.
    if (auto make = std::exchange(in_.make_icons, nullptr); make && in_.plain.empty() && in_.dot.empty())
      std::tie(in_.plain, in_.dot) = make();
    pump_ = std::make_unique<SdBusPump>(b.bus);
    // Queued, so the item is not ended from inside the pump's own callback.
    pump_->on_closed = [this] { QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection); };
    sd_bus* bus = pump_->bus();
    // With pid 4242 the first item asks for org.kde.StatusNotifierItem-4242-1.
    name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++item_counter);
    sd_bus_slot* s = nullptr;
    // The first error stops the chain and is the one reported. A slot is stored only after its own
    // call succeeded: on failure `s` may still hold the previous slot, and storing that again
    // would unref it twice.
    int r = sd_bus_add_object_vtable(bus, &s, kTrayItemPath, kItemIface, kItemVtable, this);
    if (r >= 0) slots_.push_back(s);
    // One vtable serves both menus and the userdata decides whose rows are read, so the menu
    // handlers cast it to `MenuModel`, not to `TrayItem`.
    if (r >= 0 && (r = sd_bus_add_object_vtable(bus, &s, kTrayMenuPath, kMenuIface, kMenuVtable, &menu_)) >= 0)
      slots_.push_back(s);
    if (r >= 0 && (r = sd_bus_add_object_vtable(bus, &s, kQuickListPath, kMenuIface, kMenuVtable, &quick_)) >= 0)
      slots_.push_back(s);
    // Requested after the objects are in place, so whoever sees the name can already read them.
    if (r >= 0 && (r = sd_bus_request_name_async(bus, &s, name_.c_str(), 0, &TrayItem::on_name, this)) >= 0)
      slots_.push_back(s);
    if (r < 0) return fail(std::strerror(-r));
    pump_->kick();
  }

 private:
  // Registration.
  static int on_name(sd_bus_message* m, void* ud, sd_bus_error*) {
    // The watcher is told only now, because it looks the item up under the name just acquired.
    auto* self = static_cast<TrayItem*>(ud);
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
      self->fail_later(e->message ? e->message : e->name);
      return 1;
    }
    sd_bus_slot* s = nullptr;
    // A desktop without a watcher shows up as an error reply in `on_registered`, not as a negative
    // result here.
    int r = sd_bus_call_method_async(self->pump_->bus(), &s, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                     "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                                     &TrayItem::on_registered, self, "s", self->name_.c_str());
    if (r < 0) self->fail_later(std::strerror(-r));
    else self->slots_.push_back(s);
    return 1;
  }
  static int on_registered(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<TrayItem*>(ud);
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
      self->fail_later(e->message ? e->message : e->name);
      return 1;
    }
    QMetaObject::invokeMethod(self, [self] { self->registered(); }, Qt::QueuedConnection);
    return 1;
  }

  // Lets the sd-bus callback return before the item ends. `why` is an own copy, since the message
  // that held the text may be gone by then.
  void fail_later(std::string why) {
    QMetaObject::invokeMethod(this, [this, why = std::move(why)] { fail(why); }, Qt::QueuedConnection);
  }
  // The logged text says there is no tray here and that closing the window quits the app.
  void fail(const std::string& why) {
    if (ended_) return;
    log::info_fields(kLog, "sem bandeja neste ambiente: fechar a janela sai do app", {{"error", why}});
    end();
  }

  void registered() {
    if (ended_) return;
    // Set before the slot is checked: if the slot is already gone, `end` follows this true with a
    // false.
    present_ = true;
    if (in_.set_present) in_.set_present(true);
    {
      std::lock_guard l(box_->mu);
      box_->target = this;
    }
    auto slot = in_.slot.lock();
    if (!slot) return end();
    {
      std::lock_guard l(slot->mu);
      // Holds the box and not the item. The posted call has the item as its context, so Qt
      // discards it if the item is deleted first.
      slot->wake = [box = box_] {
        std::lock_guard l(box->mu);
        if (auto* t = box->target)
          QMetaObject::invokeMethod(t, [t] { static_cast<TrayItem*>(t)->take_state(); }, Qt::QueuedConnection);
      };
    }
    // A state stored between the spawn and the line above woke nobody here; this read catches up
    // with it.
    take_state();
    announce_quick_list();
  }

  // Docks that read launcher entries show the quick list's items in the entry's own menu.
  void announce_quick_list() {
    // Sent once; later changes to the rows go out as LayoutUpdated on the quick list's own path. A
    // failure is only logged and the tray keeps running.
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_signal(pump_->bus(), &m, kLauncherEntryPath, "com.canonical.Unity.LauncherEntry", "Update");
    if (r >= 0) r = sd_bus_message_append(m, "s", kLauncherAppUri);
    if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 1, "quicklist", "o", kQuickListPath);
    if (r >= 0) r = sd_bus_send(pump_->bus(), m, nullptr);
    sd_bus_message_unref(m);
    if (r < 0) log::debug_fields(kLog, "lista do lançador não foi", {{"error", std::strerror(-r)}});
    pump_->kick();
  }

  // The newest state from the slot; the end once its owner is gone.
  void take_state() {
    // Wakes may pile up. Each reads the newest value, so the later ones find no difference and do
    // nothing.
    if (ended_) return;
    auto slot = in_.slot.lock();
    if (!slot) return end();
    std::optional<TrayState> next;
    {
      // Copied under the lock and applied after it, so bus work does not hold up whoever writes
      // the slot.
      std::lock_guard l(slot->mu);
      next = slot->value;
    }
    if (next && *next != state_) apply(*next);
  }

  void apply(const TrayState& next) {
    // Replaced before any signal, so a host that reads the icon or title in response gets the new
    // one.
    const TrayState old = std::exchange(state_, next);
    sd_bus* bus = pump_->bus();
    // The icon has two looks, so only crossing zero matters: 0 to 3 sends NewIcon and NewToolTip,
    // 3 to 4 only NewToolTip, and 120 to 121 neither, as both titles show 99+.
    if ((old.unread == 0) != (next.unread == 0)) sd_bus_emit_signal(bus, kTrayItemPath, kItemIface, "NewIcon", "");
    if (tray_tooltip_title(old.unread) != tray_tooltip_title(next.unread))
      sd_bus_emit_signal(bus, kTrayItemPath, kItemIface, "NewToolTip", "");
    const bool tray_changed = tray_menu_entries(old) != tray_menu_entries(next);
    const bool quick_changed = dock_entries(old) != dock_entries(next);
    rebuild_menu();
    // Comes after `rebuild_menu`, so a GetLayout prompted by the signal reads the new rows. The 0
    // is the root: the whole menu is to be read again.
    if (tray_changed) sd_bus_emit_signal(bus, kTrayMenuPath, kMenuIface, "LayoutUpdated", "ui", ++menu_.revision, 0);
    if (quick_changed) sd_bus_emit_signal(bus, kQuickListPath, kMenuIface, "LayoutUpdated", "ui", ++quick_.revision, 0);
    pump_->kick();
  }

  // Several paths can lead here and the first one wins. `set_present` hears false only if it heard
  // true before.
  void end() {
    if (ended_) return;
    ended_ = true;
    if (present_ && in_.set_present) in_.set_present(false);
    deleteLater();
  }

  void rebuild_menu() {
    menu_.set(tray_menu_entries(state_));
    quick_.set(dock_entries(state_));
  }

 public:
  void send(SistemaEvent e) { (void)in_.events.send(std::move(e)); }

 private:

  // Item properties.
  static int append_icons(sd_bus_message* reply, const std::vector<TrayIcon>& icons) {
    // An empty vector still writes a valid empty array, which the overlay, attention and tooltip
    // icons rely on.
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    for (const auto& i : icons) {
      if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
      if (r >= 0) r = sd_bus_message_append(reply, "ii", i.width, i.height);
      if (r >= 0) r = sd_bus_message_append_array(reply, 'y', i.data.data(), i.data.size());
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  static int get_icon(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* ud, sd_bus_error*) {
    auto* self = static_cast<TrayItem*>(ud);
    // The same test of `unread` as in `apply`, so NewIcon goes out when this choice changes.
    return append_icons(reply, self->state_.unread == 0 ? self->in_.plain : self->in_.dot);
  }
  static int get_tooltip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* ud,
                         sd_bus_error*) {
    auto* self = static_cast<TrayItem*>(ud);
    // The fields are icon name, pixmaps, title and text; only the title is filled.
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (r >= 0) r = sd_bus_message_append(reply, "s", "");
    if (r >= 0) r = append_icons(reply, {});
    if (r >= 0) r = sd_bus_message_append(reply, "ss", tray_tooltip_title(self->state_.unread).c_str(), "");
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  // Every property whose value never changes, on both objects: "Status" and "IconThemePath"
  // exist on both with different types, so the interface decides.
  static int get_fixed(sd_bus*, const char*, const char* iface, const char* property, sd_bus_message* reply, void*,
                       sd_bus_error*) {
    const std::string_view p = property;
    if (std::string_view(iface) == kMenuIface) {
      if (p == "Version") return sd_bus_message_append(reply, "u", 3u);
      if (p == "IconThemePath") return sd_bus_message_append(reply, "as", 0);
      // Status is the one menu property left for "normal".
      return sd_bus_message_append(reply, "s", p == "TextDirection" ? "ltr" : "normal");
    }
    if (p == "Menu") return sd_bus_message_append(reply, "o", kTrayMenuPath);
    if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return append_icons(reply, {});
    // The icon names, the movie name and the item's IconThemePath fall through to an empty string,
    // so the picture has to come from IconPixmap.
    const char* v = p == "Id" ? "tavro-zuna"
                    : p == "Category" ? "Communications"
                    : p == "Title"    ? "Tavro Fanu"
                    : p == "Status"   ? "Active"
                                      : "";
    return sd_bus_message_append(reply, "s", v);
  }

  // Item methods: only the primary click does something.
  static int on_activate(sd_bus_message* m, void* ud, sd_bus_error*) {
    static_cast<TrayItem*>(ud)->send(SistemaEvent{SistemaEvent::ShowWindow{}});
    return sd_bus_reply_method_return(m, "");
  }
  static int on_ignored(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

  // Menu.
  static int append_props(sd_bus_message* reply, const MenuItem* item, const std::vector<std::string>& names) {
    // In dbusmenu an empty name list asks for all properties.
    auto wanted = [&](const char* n) { return names.empty() || std::find(names.begin(), names.end(), n) != names.end(); };
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    // A null item stands for the root. Properties at the protocol's defaults, such as enabled and
    // visible, are not sent.
    if (!item) {
      if (r >= 0 && wanted("children-display")) r = sd_bus_message_append(reply, "{sv}", "children-display", "s", "submenu");
    } else if (item->entry.separator()) {
      if (r >= 0 && wanted("type")) r = sd_bus_message_append(reply, "{sv}", "type", "s", "separator");
    } else if (r >= 0 && wanted("label")) {
      r = sd_bus_message_append(reply, "{sv}", "label", "s", item->entry.label.c_str());
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  static int append_node(const MenuModel& menu, sd_bus_message* reply, const MenuItem* item, bool children,
                         const std::vector<std::string>& names) {
    int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(reply, "i", item ? item->id : 0);
    if (r >= 0) r = append_props(reply, item, names);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
    // The nested call passes false, so a row ends with an empty child list and the recursion stops
    // after one level.
    if (children)
      for (const auto& m : menu.items) {
        // The protocol types children as variants, so each node is wrapped in one that carries the
        // full node type.
        if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
        if (r >= 0) r = append_node(menu, reply, &m, false, names);
        if (r >= 0) r = sd_bus_message_close_container(reply);
      }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  static std::vector<std::string> read_names(sd_bus_message* m) {
    std::vector<std::string> out;
    char** strv = nullptr;
    // sd-bus hands over the array and each string, so both are freed after the copy. A failed read
    // gives an empty list, which `append_props` takes as all properties.
    if (sd_bus_message_read_strv(m, &strv) >= 0 && strv) {
      for (char** s = strv; *s; ++s) {
        out.emplace_back(*s);
        free(*s);
      }
      free(strv);
    }
    return out;
  }
  // Like the other handlers, passes a negative `r` up, and sd-bus turns it into an error reply.
  static int on_get_layout(sd_bus_message* m, void* ud, sd_bus_error* err) {
    auto* menu = static_cast<MenuModel*>(ud);
    int32_t parent = 0, depth = 0;
    int r = sd_bus_message_read(m, "ii", &parent, &depth);
    if (r < 0) return r;
    const auto names = read_names(m);
    const MenuItem* item = parent == 0 ? nullptr : menu->find(parent);
    if (parent != 0 && !item) return sd_bus_error_set(err, SD_BUS_ERROR_INVALID_ARGS, "no such menu item");
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_append(reply, "u", menu->revision);
    // Rows are flat, so only the root has children to give. Depth 0 asks for none; 1 and -1, which
    // means no limit, give the same result here.
    if (r >= 0) r = append_node(*menu, reply, item, parent == 0 && depth != 0, names);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  static int on_group_properties(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* menu = static_cast<MenuModel*>(ud);
    const int32_t* ids = nullptr;
    size_t bytes = 0;
    int r = sd_bus_message_read_array(m, 'i', reinterpret_cast<const void**>(&ids), &bytes);
    if (r < 0) return r;
    // The length is in bytes: 12 means 3 ids.
    std::vector<int32_t> wanted(ids, ids + bytes / sizeof(int32_t));
    const auto names = read_names(m);
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (int32_t id : wanted) {
      const MenuItem* item = menu->find(id);
      // Id 0 finds no item yet passes, and `append_props` then writes the root's properties. Other
      // unknown ids are left out of the reply.
      if (id != 0 && !item) continue;
      if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
      if (r >= 0) r = sd_bus_message_append(reply, "i", id);
      if (r >= 0) r = append_props(reply, item, names);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  static int on_get_property(sd_bus_message* m, void* ud, sd_bus_error* err) {
    auto* menu = static_cast<MenuModel*>(ud);
    int32_t id = 0;
    const char* name = nullptr;
    int r = sd_bus_message_read(m, "is", &id, &name);
    if (r < 0) return r;
    // Two pairs have an answer, a row's label and a separator's type; the rest get InvalidArgs.
    const MenuItem* item = menu->find(id);
    if (item && !item->entry.separator() && std::string(name) == "label")
      return sd_bus_reply_method_return(m, "v", "s", item->entry.label.c_str());
    if (item && item->entry.separator() && std::string(name) == "type")
      return sd_bus_reply_method_return(m, "v", "s", "separator");
    return sd_bus_error_set(err, SD_BUS_ERROR_INVALID_ARGS, "no such property");
  }
  // A click sends the entry's event; anything else (hover, opened, closed) does nothing.
  static bool clicked(MenuModel& menu, int32_t id, const char* event) {
    // The result tells whether the id exists, not whether an event was sent; EventGroup reports
    // unknown ids by it.
    const MenuItem* item = menu.find(id);
    if (!item) return false;
    if (std::string(event) == "clicked" && item->entry.sends) menu.owner->send(*item->entry.sends);
    return true;
  }
  static int on_event(sd_bus_message* m, void* ud, sd_bus_error*) {
    int32_t id = 0;
    const char* event = nullptr;
    int r = sd_bus_message_read(m, "is", &id, &event);
    if (r < 0) return r;
    clicked(*static_cast<MenuModel*>(ud), id, event);
    return sd_bus_reply_method_return(m, "");
  }
  static int on_event_group(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* menu = static_cast<MenuModel*>(ud);
    std::vector<int32_t> unknown;
    int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
    // Entering returns 0 at the end of the array, which ends the loop without an error. A struct
    // can be left only when its fields are used up, so the unused data and timestamp are stepped
    // over too.
    while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
      int32_t id = 0;
      const char* event = nullptr;
      uint32_t ts = 0;
      if ((r = sd_bus_message_read(m, "is", &id, &event)) < 0) break;
      if ((r = sd_bus_message_skip(m, "v")) < 0) break;
      if ((r = sd_bus_message_read(m, "u", &ts)) < 0) break;
      if ((r = sd_bus_message_exit_container(m)) < 0) break;
      if (!clicked(*menu, id, event)) unknown.push_back(id);
    }
    if (r < 0) return r;
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32_t));
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  // False means no refresh is needed before showing, since changes are announced by LayoutUpdated
  // as they come.
  static int on_about_to_show(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }
  // Two empty arrays: ids that need a refresh, and ids not found.
  static int on_about_to_show_group(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "aiai", 0, 0);
  }

  static const sd_bus_vtable kItemVtable[];
  static const sd_bus_vtable kMenuVtable[];

  TrayTaskInputs in_;
  // What the next state is compared with. Initialised from `in_.first`, so `in_` must stay
  // declared before it.
  TrayState state_;
  std::shared_ptr<Mailbox> box_;
  std::unique_ptr<SdBusPump> pump_;
  std::vector<sd_bus_slot*> slots_;
  MenuModel menu_{this, {}, 1};
  MenuModel quick_{this, {}, 1};
  std::string name_;
  bool present_ = false;
  bool ended_ = false;
};

// Offset 0 hands the getters the registered userdata unchanged. IconPixmap and ToolTip are not
// flagged constant, as they follow `state_`.
const sd_bus_vtable TrayItem::kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Category", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconName", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionMovieName", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &TrayItem::get_icon, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &TrayItem::get_tooltip, 0, 0),
    SD_BUS_PROPERTY("Menu", "o", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", &TrayItem::on_activate, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", &TrayItem::on_ignored, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", &TrayItem::on_ignored, 0),
    SD_BUS_METHOD("Scroll", "is", "", &TrayItem::on_ignored, 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

// `get_fixed` can serve this table and the item's because it ignores the userdata, which differs
// between them.
const sd_bus_vtable TrayItem::kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", &TrayItem::get_fixed, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &TrayItem::on_get_layout, 0),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", &TrayItem::on_group_properties, 0),
    SD_BUS_METHOD("GetProperty", "is", "v", &TrayItem::on_get_property, 0),
    SD_BUS_METHOD("Event", "isvu", "", &TrayItem::on_event, 0),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &TrayItem::on_event_group, 0),
    SD_BUS_METHOD("AboutToShow", "i", "b", &TrayItem::on_about_to_show, 0),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &TrayItem::on_about_to_show_group, 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END};

}  // namespace

// The first event kind gets id 1, which keeps 0 free for the root; a separator at position 3 gets
// 103. The ranges stay apart while there are fewer than 100 kinds.
int tray_menu_item_id(const TrayMenuEntry& e, size_t position) {
  return e.sends ? int(e.sends->kind.index()) + 1 : 100 + int(position);
}

void spawn_tray_task(TrayTaskInputs in) {
  QThread* thread = dbus_thread();
  auto* item = new TrayItem(std::move(in));
  // Qt lets only the thread an object lives in push it to another, so this is done here and not in
  // `start`.
  item->moveToThread(thread);
  // Covers a D-Bus thread that stops while the item is still in use.
  QObject::connect(thread, &QThread::finished, item, &QObject::deleteLater);
  QMetaObject::invokeMethod(item, [item] { item->start(); }, Qt::QueuedConnection);
}

}  // namespace zuna::system
