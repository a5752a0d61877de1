/*
 * Converts the two flags to and from JSON text, with thin file wrappers around the two
 * conversions. No failure reaches the caller: loading yields defaults and saving gives up.
 */
#include "zuna-app/src/system/settings.hpp"

#include <fstream>
#include <sstream>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/persist.hpp"

namespace zuna::system {

SystemSettings parse_system_settings(std::string_view text) {
  auto top = json::parse_top(text);
  if (!top || top->kind != json::TopLevel::Kind::object) return {};
  SystemSettings s;
  bool seen_close = false, seen_hint = false;
  // Unknown keys are skipped, and since the text is rebuilt from the two flags they vanish at the
  // next save.
  for (const auto& e : top->entries) {
    bool* field = nullptr;
    bool* seen = nullptr;
    if (e.key == "close_to_tray") field = &s.close_to_tray, seen = &seen_close;
    else if (e.key == "tray_hint_shown") field = &s.tray_hint_shown, seen = &seen_hint;
    else continue;
    // Returns fresh defaults, not `s`, which may be half filled: close_to_tray false followed by
    // tray_hint_shown 1 gives true and false.
    if (*seen || !e.value.is_bool()) return {};
    *seen = true;
    *field = e.value.as_bool();
  }
  return s;
}

std::string system_settings_text(const SystemSettings& s) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return std::string("{\n  \"close_to_tray\": ") + b(s.close_to_tray) + ",\n  \"tray_hint_shown\": " +
         b(s.tray_hint_shown) + "\n}";
}

SystemSettings load_system_settings(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / kSettingsFile, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // A read that broke off is treated like a missing file.
  if (in.bad()) return {};
  return parse_system_settings(text.str());
}

void save_system_settings(const std::filesystem::path& data_dir, const SystemSettings& s) {
  if (persist::ensure_data_dir(data_dir)) return;
  (void)persist::write_atomic(data_dir / kSettingsFile, system_settings_text(s));
}

}  // namespace zuna::system
