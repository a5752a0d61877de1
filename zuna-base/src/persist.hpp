// The per-user data directory and atomic replacement of the files in it.
//
// write_atomic writes a temporary sibling ("prefs.json" -> "prefs.tmp"), flushes it and renames
// it over the target, so a crash or a full disk leaves either the old or the new content.
// Writers of one temporary sibling are serialised inside the process: without that, a second
// writer's clean-up of a stale temporary file could delete the first writer's file mid-write
// and let a half-written one be renamed into place. Writers in other processes are not
// coordinated; the create-new open still keeps them from sharing one temporary file.
//
// Decisions:
// - Directories are created with mode 0700 (the directory holds tokens and keys). Existing
//   directories keep their mode: the directory may be one the user chose for other uses.
// - A temporary file left by a failed rename is removed, as after a failed write.
// - A target whose own extension is "tmp" gets "<name>.tmp.tmp" as its temporary sibling, so
//   the clean-up of a stale temporary file never deletes the target itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zuna::persist {

// ZUNA_DATA_DIR as given (even empty), else $XDG_DATA_HOME/tavro-zuna (even when empty), else
// $HOME/.local/share/tavro-zuna, with "." for a missing HOME. Computed on every call.
std::filesystem::path data_dir();

// The target with its extension replaced by "tmp" (added when it has none).
std::filesystem::path tmp_sibling(const std::filesystem::path& target);

// Replaces the target's whole content with bytes; on an error the old content is untouched.
// The new file has mode 0600.
std::expected<void, std::error_code> write_atomic(const std::filesystem::path& target,
                                                  std::string_view bytes);

// Creates dir and its missing parents with mode 0700. Success when it already is a directory.
std::error_code ensure_data_dir(const std::filesystem::path& dir);

// 48 lowercase hex characters from 24 bytes of the OS's cryptographic source.
std::string new_secret();

}  // namespace zuna::persist
