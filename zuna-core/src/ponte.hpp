// The bridge file ponte.json that the earlier desktop app leaves in the data directory, and the
// import of that app's identity (bridge first, then its Local Storage files).
//
// A bridge counts only when it is an object whose `v` is the integer 1. Rewrites are compact,
// keys in the order read, through the atomic write; the program never adds a refresh token.
#pragma once

#include "zuna-core/src/identity.hpp"
#include "zuna-core/src/prefs.hpp"
#include "zuna-core/src/records/common.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zuna::ponte {

std::optional<json::Value> load(const std::filesystem::path& data_dir);
void save(const std::filesystem::path& data_dir, const json::Value& bridge);
std::optional<Prefs> read_prefs(const std::filesystem::path& data_dir);
// The trimmed `pending_invite` of the bridge's `prefs`, removed from the file once taken.
std::optional<std::string> take_pending_invite(const std::filesystem::path& data_dir);
// The earlier app's Local Storage folder: ZUNA_IMPORT_FROM as given; none when ZUNA_DATA_DIR is
// set; else $XDG_CONFIG_HOME (or $HOME/.config) + "Tavro Zuna/Local Storage/leveldb"; none when
// that cannot be examined.
std::optional<std::filesystem::path> local_storage_dir();
// The identity to import, or none (always none once ".imported" exists): the bridge's, else
// the Local Storage folder's. The folder scan can take long: not for the UI thread.
std::optional<Me> import_local_storage(const std::filesystem::path& data_dir);
// The bridge's part of it alone (one small file of our own).
std::optional<Me> import_from_bridge(const std::filesystem::path& data_dir);
// The Local Storage folder still to be scanned, or none once ".imported" exists.
std::optional<std::filesystem::path> pending_local_storage(const std::filesystem::path& data_dir);
// Writes the ".imported" marker, carries the bridge's preferences into a missing prefs.json,
// deletes ponte.json and gives the outcome of that delete.
std::error_code finish_import(const std::filesystem::path& data_dir);

}  // namespace zuna::ponte
