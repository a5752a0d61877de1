// The tray item on the session bus: a status-notifier item at /StatusNotifierItem with its
// dbusmenu menu at /MenuBar, registered with the desktop's status-notifier watcher, and the
// launcher entry's quick list (the dock menu) at /QuickList on the same connection. It shows
// only what the latest `TrayState` says and answers clicks with `SistemaEvent`s; it never reads
// the store. Without a watcher it logs once and ends; there is no retry in the run.
//
// Thread contract: spawn from any thread; the item lives on `zuna-dbus`. `set_present` is
// called there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zuna-app/src/system/tray.hpp"

namespace zuna::system {

inline constexpr const char* kTrayItemPath = "/StatusNotifierItem";
inline constexpr const char* kTrayMenuPath = "/MenuBar";
// The launcher entry's quick list (the dock menu), a dbusmenu announced on the entry's
// "Update" signal once the item is registered.
inline constexpr const char* kQuickListPath = "/QuickList";
inline constexpr const char* kLauncherEntryPath = "/ai/melvaro/zuna";
inline constexpr const char* kLauncherAppUri = "application://tavro-zuna.desktop";

struct TrayTaskInputs {
  TrayState first;
  std::vector<TrayIcon> plain;
  std::vector<TrayIcon> dot;
  SistemaSender events;
  // The tray ends once every owner of the slot is gone.
  std::weak_ptr<TrayStateSlot> slot;
  // True once registered; false when the registered item ends.
  std::function<void(bool)> set_present;
  std::string address;  // empty: the user's session bus
  // Fills `plain` and `dot` on the bus thread once the bus is open, when both are empty: the
  // app icon's six scalings would hold the UI thread (and the first frame) otherwise.
  std::function<std::pair<std::vector<TrayIcon>, std::vector<TrayIcon>>()> make_icons;
};

void spawn_tray_task(TrayTaskInputs in);

// The menu item id of an entry: stable per action, so a click on a menu shown before a change
// still means the same action; separators count from 100.
int tray_menu_item_id(const TrayMenuEntry& e, size_t position);

}  // namespace zuna::system
