/*
 * Turns opening at login on and off by writing or removing one desktop entry. Switching on finds
 * the program's path, escapes it into the entry's text, creates the folder if needed and writes
 * the file atomically. The file itself is the only state, so a query looks at the disk each time
 * and may write to it.
 */
#include "zuna-app/src/system/autostart.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "zuna-core/src/texts/unicode_detail.hpp"
#include "zuna-update/src/update.hpp"
#include "zuna-base/src/persist.hpp"

namespace zuna::system {

std::optional<std::filesystem::path> autostart_path() {
  const std::filesystem::path tail = std::filesystem::path("autostart") / "tavro-zuna.desktop";
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::filesystem::path(x) / tail;
  if (const char* h = std::getenv("HOME")) return std::filesystem::path(h) / ".config" / tail;
  return std::nullopt;
}

std::string escape_exec_arg(std::string_view program) {
  std::string text;
  for (size_t i = 0; i < program.size();) texts::detail::append_utf8(text, texts::detail::next_code_point(program, i));
  std::string out;
  for (char c : text) {
    // A backslash becomes four because the value is unescaped twice, first as a desktop-entry
    // string and then as a quoted argument. A folder named "50%" comes out as "50%%".
    if (c == '"' || c == '`' || c == '$') out += '\\', out += c;
    else if (c == '\\') out += "\\\\\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

std::string desktop_entry(std::string_view program) {
  return "[Desktop Entry]\nType=Application\nName=Tavro Fanu\nExec=\"" + escape_exec_arg(program) +
         "\" --autostart\nIcon=tavro-zuna\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

std::expected<std::string, std::string> program_path() {
  // Inside an AppImage, /proc/self/exe points into a mount that goes away with the process, so the
  // image's own path must come first.
  if (auto image = update::running_appimage()) return image->string();
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return exe.string();
}

std::expected<void, std::string> set_autostart(bool on) {
  auto path = autostart_path();
  if (!path) return std::unexpected(std::string("sem HOME"));
  std::error_code ec;
  if (!on) {
    // An entry that is already missing counts as switched off, not as an error.
    std::filesystem::remove(*path, ec);
    return {};
  }
  auto program = program_path();
  if (!program) return std::unexpected(program.error());
  const std::string content = desktop_entry(*program);
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  if (auto written = persist::write_atomic(*path, content); !written)
    return std::unexpected(std::string("cannot write ") + path->string() + ": " + written.error().message());
  return {};
}

std::optional<bool> is_autostart_enabled() {
  auto path = autostart_path();
  if (!path) return std::nullopt;
  std::error_code ec;
  (void)std::filesystem::status(*path, ec);
  // An entry that cannot be looked at counts as off.
  if (ec || !std::filesystem::exists(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  if (in) {
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The whole line must match. The rewritten entry carries a name outside this list, so the
      // next query leaves it alone.
      if (line == "Name=Tavro Zuna" || line == "Name=Tavro Vimo") {
        in.close();
        (void)set_autostart(true);
        break;
      }
    }
  }
  return true;
}

}  // namespace zuna::system
