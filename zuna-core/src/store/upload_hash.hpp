// The digest of a file about to be uploaded, computed on the blocking pool.
#pragma once

#include <filesystem>
#include <string>

#include "zuna-core/src/store_event.hpp"

namespace zuna::store {

// The SHA-256 of the whole file as 64 lower-case hex digits, or the text of the open or read
// error; `failed` tells which. One 1 MiB buffer serves the whole file.
StoreEvent::FileHashed hash_file(const std::filesystem::path& path);

// Hashes the file on the calling thread (a blocking-pool thread) and reports the result with
// the upload's key and meta unchanged as StoreEvent::FileHashed; dropped when the store is gone.
void upload_hash_job(const std::filesystem::path& path, std::string key, boost::json::value meta,
                     StoreEventSender events);

}  // namespace zuna::store
