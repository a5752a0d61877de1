// The desktop services' own two settings, kept in `sistema.json` in the data directory: whether
// closing the main window leaves the program in the tray, and whether the user was told so.
//
// Thread contract: UI thread (small synchronous file work).
//
// Decisions:
// - Reading is all or nothing: a damaged file, a non-boolean or a repeated key gives both
//   defaults, so a half-written file can never leave one stale value next to a default.
// - Writes go in place and are silent: the new values hold for this run even when they fail.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zuna::system {

struct SystemSettings {
  bool close_to_tray = true;
  bool tray_hint_shown = false;
  bool operator==(const SystemSettings&) const = default;
};

inline constexpr std::string_view kSettingsFile = "sistema.json";

SystemSettings parse_system_settings(std::string_view text);
// Four lines, two-space indent, no line break after the closing brace.
std::string system_settings_text(const SystemSettings& s);

SystemSettings load_system_settings(const std::filesystem::path& data_dir);
void save_system_settings(const std::filesystem::path& data_dir, const SystemSettings& s);

// What `Sistema` holds of the file: where it lives and the values last set.
struct SettingsFile {
  std::filesystem::path data_dir;
  SystemSettings values;
};

}  // namespace zuna::system
