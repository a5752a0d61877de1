// The desktop services global: whether closing the main window keeps the program in the tray,
// the two settings of `sistema.json` and the open-at-login state. Start-up builds it with
// `system::make_sistema`; tests may set one of their own, which then writes nothing.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zuna-app/src/system/events.hpp"
#include "zuna-app/src/system/hotkeys.hpp"
#include "zuna-app/src/system/settings.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

// What the tray shows, and what the shortcut and keep-awake rules follow.
struct TrayState {
  uint32_t unread = 0;
  bool english = false;
  bool in_voice = false;
  bool muted = false;
  bool deafened = false;
  bool screen = false;
  bool camera_or_screen = false;
  bool update_ready = false;
  bool operator==(const TrayState&) const = default;
};

// The tray's latest-value cell: a new state replaces the old one; the tray reads the newest.
// The tray holds it weakly, so the owner's drop ends the tray (the wake tells it).
struct TrayStateSlot {
  std::mutex mu;
  std::optional<TrayState> value;
  std::function<void()> wake;
  TrayStateSlot() = default;
  TrayStateSlot(const TrayStateSlot&) = delete;
  TrayStateSlot& operator=(const TrayStateSlot&) = delete;
  ~TrayStateSlot() {
    if (wake) wake();
  }
  void publish(const TrayState& s) {
    std::function<void()> w;
    {
      std::lock_guard l(mu);
      value = s;
      w = wake;
    }
    if (w) w();
  }
};

// What a click on a desktop notice opens: a conversation, then a voice room.
struct NoticeTarget {
  std::optional<Place> chat;
  std::optional<std::string> room;
  bool operator==(const NoticeTarget&) const = default;
};

struct Sistema {
  bool close_to_tray = true;
  bool tray_present = false;
  // True only the first time ever (the mark is kept in `sistema.json`).
  std::function<bool()> take_tray_hint = [] { return false; };
  // The settings file behind the two flags; none for a hand-made global.
  std::shared_ptr<system::SettingsFile> settings = nullptr;
  // Open at login: none when the autostart folder is unknown.
  std::optional<bool> autostart = std::nullopt;

  // The desktop services the state pump drives.
  std::optional<system::X11Hotkeys> hotkeys = std::nullopt;
  std::optional<Sender<bool>> portal_commands = std::nullopt;
  SistemaSender events = {};
  std::shared_ptr<TrayStateSlot> tray_state = nullptr;  // none without a tray
  std::map<std::string, NoticeTarget> notice_targets = {};
  uint64_t notice_counter = 0;
  std::optional<TrayState> last_tray_state = std::nullopt;
  bool shortcuts_active = false;
  bool keep_awake = false;

  // Releases the shortcuts and the keep-awake hold still in place.
  ~Sistema();

  bool keeps_running_in_tray() const { return close_to_tray && tray_present; }
  bool tray_hint_shown() const { return settings && settings->values.tray_hint_shown; }
  // The settings page's switches: each is given the opposite of what it showed.
  void set_close_to_tray(bool on);
  void set_autostart(bool on);
};

namespace system {

// Switches the global shortcuts: forwarded to the portal on Wayland, grabbed on X11.
void grab_global_hotkey(Sistema& s, bool on);

// Reads `sistema.json` in `data_dir` and the autostart entry (migrating an old one).
Sistema make_sistema(const std::filesystem::path& data_dir);

// WAYLAND_DISPLAY set (even empty), else XDG_SESSION_TYPE equal to "wayland" in any case.
bool is_wayland_session();

}  // namespace system

}  // namespace zuna
