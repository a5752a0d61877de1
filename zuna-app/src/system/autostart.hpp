// The open-at-login entry: a desktop entry in the user's autostart folder that starts the
// program with --autostart. Entries of the program's earlier names are rewritten on query.
//
// Thread contract: UI thread (small synchronous file work).
//
// Decisions:
// - A "%" in the program path is written "%%": the Exec key reads "%x" as a field code, so a
//   path holding one would otherwise start some other file or nothing at all.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::system {

// XDG_CONFIG_HOME (absolute) or HOME/.config, joined with "autostart/tavro-zuna.desktop".
std::optional<std::filesystem::path> autostart_path();
// The program path escaped for a quoted Exec argument.
std::string escape_exec_arg(std::string_view program);
// The seven-line entry for `program`.
std::string desktop_entry(std::string_view program);
// This program's own AppImage (`update::running_appimage`), else the running executable.
std::expected<std::string, std::string> program_path();

std::expected<void, std::string> set_autostart(bool on);
// None without an autostart path; otherwise whether the entry exists (old entries rewritten).
std::optional<bool> is_autostart_enabled();

}  // namespace zuna::system
