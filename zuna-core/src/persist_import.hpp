// The parts of persist that need the records: the scan of the earlier app's Local Storage for
// the identity it stored under the key "tz.me", and clearing the account copy in the bridge.
//
// Decisions:
// - Files are visited in the data-directory order: every "*.log" file after every other file,
//   each group in ascending byte order of the names. LevelDB's write-ahead log holds the newest
//   writes, so the last identity met is the newest one.
// - Every regular file of the folder is searched, whatever its extension.
// - A candidate object longer than 64 KiB is passed over, so a file full of unclosed braces
//   cannot make the scan quadratic in the file size.
#pragma once

#include "zuna-core/src/identity.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace zuna::persist {

// Sorts paths so that those with the extension "log" come last, each group ascending.
void sort_scan_paths(std::vector<std::filesystem::path>& paths);

// The last valid identity (non-empty `id`) found in the folder's files, an empty secret
// replaced by a new one; none when the folder cannot be listed or holds none. Only regular
// files of at most 32 MiB are read: links, FIFOs and devices are skipped unopened or unread.
std::optional<Me> scan_local_storage(const std::filesystem::path& folder);
inline std::optional<Me> scan_dir(const std::filesystem::path& folder) { return scan_local_storage(folder); }
// The same scan over one file's bytes (the last valid identity in it).
std::optional<Me> scan_bytes(std::string_view bytes);

// Sets the bridge's "conta" to null (keeping its place) when it is present and not null.
void clear_bridge_account(const std::filesystem::path& data_dir);

}  // namespace zuna::persist
