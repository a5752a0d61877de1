/*
 * Ties the settings switches to their storage and passes shortcut and keep-awake changes to
 * whichever service holds them. The switches and the tray-hint closure share one SettingsFile, so
 * saving one flag also writes the current value of the other.
 */
#include "zuna-app/src/system/sistema.hpp"

#include <cstdlib>
#include <cstring>

#include "zuna-app/src/system/autostart.hpp"
#include "zuna-app/src/system/bus.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna {

void Sistema::set_close_to_tray(bool on) {
  close_to_tray = on;
  if (!settings) return;
  settings->values.close_to_tray = on;
  system::save_system_settings(settings->data_dir, settings->values);
}

void Sistema::set_autostart(bool on) {
  if (auto r = system::set_autostart(on); !r) {
    log::warn_fields("tavro_zuna::system", "abrir ao ligar não mudou", {{"error", r.error()}});
  }
  // Read back instead of copied from `on`, so the switch shows the real state after a failure.
  autostart = system::is_autostart_enabled();
}

Sistema::~Sistema() {
  // The flags also matter for temporaries such as the local object in start-up: both are still
  // false there, so its destruction releases nothing.
  if (shortcuts_active) system::grab_global_hotkey(*this, false);
  if (keep_awake) (void)system::send_bus({system::BusCmd::Inhibit{false}});
}

namespace system {

void grab_global_hotkey(Sistema& s, bool on) {
  // The portal takes precedence; with neither service the call does nothing.
  if (s.portal_commands) {
    (void)s.portal_commands->send(on);
    return;
  }
  if (s.hotkeys) grab_x11_hotkeys(*s.hotkeys, on, s.events);
}

Sistema make_sistema(const std::filesystem::path& data_dir) {
  auto file = std::make_shared<SettingsFile>(SettingsFile{data_dir, load_system_settings(data_dir)});
  Sistema s;
  s.close_to_tray = file->values.close_to_tray;
  s.settings = file;
  s.take_tray_hint = [file] {
    if (file->values.tray_hint_shown) return false;
    // Marked in memory before the save, so a failed write cannot show the hint twice in one run.
    file->values.tray_hint_shown = true;
    save_system_settings(file->data_dir, file->values);
    return true;
  };
  s.autostart = is_autostart_enabled();
  return s;
}

bool is_wayland_session() {
  if (std::getenv("WAYLAND_DISPLAY")) return true;
  const char* t = std::getenv("XDG_SESSION_TYPE");
  return t && ::strcasecmp(t, "wayland") == 0;
}

}  // namespace system

}  // namespace zuna
