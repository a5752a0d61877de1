// Small file helpers shared by the data-file modules (prefs, identity, bridge, marks).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::files {

// Whether the path's metadata can be read (false for a missing file or any stat error).
bool can_examine(const std::filesystem::path& path);
// The whole file, or none when it cannot be opened or read.
std::optional<std::string> read_all(const std::filesystem::path& path);
// A regular file's whole content when it is at most max_bytes long; none for a symbolic link,
// a FIFO, a device, a directory, a longer file or a read error. Never blocks on opening.
std::optional<std::string> read_regular(const std::filesystem::path& path, size_t max_bytes);
// Keeps the bytes of an unreadable data file as "<name>.bad" (mode 0600) and logs a warning,
// so defaults or a new identity never overwrite the only copy.
void keep_bad_copy(const std::filesystem::path& path, std::string_view bytes, std::string_view why);

}  // namespace zuna::files
