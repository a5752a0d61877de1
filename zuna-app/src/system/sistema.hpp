// The desktop services global: whether closing the main window keeps the program in the tray,
// the two settings of `sistema.json` and the open-at-login state. Start-up builds it with
// `system::make_sistema`; tests may set one of their own, which then writes nothing.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "zuna-app/src/system/settings.hpp"

namespace zuna {

struct Sistema {
  bool close_to_tray = true;
  bool tray_present = false;
  // True only the first time ever (the mark is kept in `sistema.json`).
  std::function<bool()> take_tray_hint = [] { return false; };
  // The settings file behind the two flags; none for a hand-made global.
  std::shared_ptr<system::SettingsFile> settings = nullptr;
  // Open at login: none when the autostart folder is unknown.
  std::optional<bool> autostart = std::nullopt;

  bool keeps_running_in_tray() const { return close_to_tray && tray_present; }
  bool tray_hint_shown() const { return settings && settings->values.tray_hint_shown; }
  // The settings page's switches: each is given the opposite of what it showed.
  void set_close_to_tray(bool on);
  void set_autostart(bool on);
};

namespace system {

// Reads `sistema.json` in `data_dir` and the autostart entry (migrating an old one).
Sistema make_sistema(const std::filesystem::path& data_dir);

// WAYLAND_DISPLAY set (even empty), else XDG_SESSION_TYPE equal to "wayland" in any case.
bool is_wayland_session();
// TAVRO_VIMO_DEV exactly "1", read once.
bool dev_mode();
bool dev_mode_from(const char* value);

}  // namespace system

}  // namespace zuna
