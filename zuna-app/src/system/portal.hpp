// The global mute and deafen shortcuts on a Wayland session, through the desktop portal's
// GlobalShortcuts interface: one task that registers the program with the portal, checks that
// GlobalShortcuts exists (publishing the outcome in `portal_shortcuts_state()`), then binds the
// two shortcuts in a portal session while the commands ask for them and closes the session when
// they no longer do. Presses come back as `SistemaEvent`s, refused shortcuts as one conflict
// list.
//
// Thread contract: spawn from any thread; the task lives on `zuna-dbus`. The state byte may be
// read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-app/src/system/events.hpp"

namespace zuna::system {

// 0 before the probe, 1 when the portal offers GlobalShortcuts, 2 without a bus or without it.
std::atomic<uint8_t>& portal_shortcuts_state();

// The unique bus name as the portal spells it in request paths: leading ':' dropped, '.' as '_'.
std::string portal_sender_name(std::string_view unique_name);
// "/org/freedesktop/portal/desktop/request/<sender>/<token>".
std::string portal_request_path(std::string_view sender_name, std::string_view token);

struct PortalShortcut {
  const char* id;
  const char* trigger;
  const char* conflict_name;
  const char* portuguese;
  const char* english;
};
// Mute first, then deafen: the order of the bind call and of a conflict list.
const std::vector<PortalShortcut>& portal_shortcut_table();
// The conflict-list names of the table rows missing from `bound_ids`, in table order.
std::vector<std::string> unbound_shortcuts(const std::vector<std::string>& bound_ids);

// Commands: true = shortcuts wanted, false = release them; the last queued value wins. The
// task ends when every command sender is gone. `address` empty: the user's session bus.
// `portuguese` picks the descriptions (the system locale's language, not the in-app one).
void spawn_portal_task(SistemaSender events, Receiver<bool> commands, bool portuguese, std::string address = {});

}  // namespace zuna::system
