// One load: a picture source to one cache entry. Bytes come from a plain download, the 7-day
// disk cache, or a local file; decoding and shrinking run on the runtime's blocking pool.
//
// Decisions:
// - Redirects are not followed (the backend client's rule): a 3xx is a retryable failure, so
//   the allow-list cannot be left through a redirect.
// - `Download` and `Pet` URLs must pass download_url_ok, `Cached` ones allowed_url; a refused
//   URL fails with no_retry and sends no request.
// - The disk cache writes through persist::write_atomic with a temporary name of its own per
//   writer, so two loads of one URL never mix their bytes; the final file only ever changes by
//   rename.
// - Disk-cache ages come from the injected clock's wall time, so tests set file times and move
//   a fake clock.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/recolour.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/tavro.hpp"

namespace zuna {
class Runtime;
}

namespace zuna::images {

inline constexpr size_t kDownloadLimit = 41'943'040;    // 40 MiB
inline constexpr size_t kDiskCacheLimit = 8'388'608;    // 8 MiB
inline constexpr int64_t kDiskCacheFreshSecs = 604'799;  // used up to this age
inline constexpr int64_t kDiskCacheKeepSecs = 1'209'600; // swept past this age

struct Loading {
  bool operator==(const Loading&) const = default;
};
struct Ready {
  uint32_t width = 0, height = 0;
  std::shared_ptr<gui::ImageData> image;
};
struct Failed {
  bool no_retry = false;
  uint32_t failures = 0;
  Instant at{};
};
using Entry = std::variant<Loading, Ready, Failed>;

struct Source {
  enum class Kind : uint8_t { Download, LocalFile, Cached, CachedLarge, Pet };
  Kind kind = Kind::Download;
  std::string url_or_path;
  PetLook look;  // Pet only

  static Source download(std::string url) { return {Kind::Download, std::move(url), {}}; }
  static Source local_file(std::string path) { return {Kind::LocalFile, std::move(path), {}}; }
  static Source cached(std::string url) { return {Kind::Cached, std::move(url), {}}; }
  static Source cached_large(std::string url) { return {Kind::CachedLarge, std::move(url), {}}; }
  static Source pet(std::string url, PetLook look) { return {Kind::Pet, std::move(url), std::move(look)}; }
  int largest_side() const;
};

// Everything a load needs besides its source; shared by one cache's loads.
struct LoadContext {
  std::weak_ptr<Runtime> runtime;
  std::shared_ptr<tavro::HttpClient> client;
  std::shared_ptr<Clock> clock;
  std::filesystem::path cache_dir;  // the "imagens-cache" folder
  std::string root;                 // the backend root URL
};

// The cache's client: 10 s to connect, 60 s a request, no user agent. `test` settings (extra
// root, names resolved to 127.0.0.1) are added to it.
std::shared_ptr<tavro::HttpClient> make_image_client(std::weak_ptr<Runtime> runtime,
                                                     const tavro::ClientSettings* test = nullptr);

// Bytes, or none with the no_retry flag.
struct Fetched {
  std::optional<std::string> bytes;
  bool no_retry = false;
};

boost::asio::awaitable<Fetched> download_limited(const LoadContext& cx, std::string url, size_t limit);
boost::asio::awaitable<Fetched> image_disk_cache(const LoadContext& cx, std::string url);

// Whether a cache file of `size` bytes last written at `mtime` is used at wall time `now`.
bool disk_file_usable(std::optional<WallTime> mtime, uintmax_t size, WallTime now);
// Deletes entries over 14 days old (and those whose age cannot be told). Blocking.
void sweep_disk_cache(const std::filesystem::path& dir, WallTime now);
// The first call in the process posts the sweep to the blocking pool.
void start_sweep(const LoadContext& cx);
void reset_sweep_for_tests();

// Decode (limits of gui::decode_image), shrink by area averaging to `largest_side`, recolour
// with `look`, premultiplied BGRA. Blocking.
std::optional<Ready> decode(std::string_view bytes, int largest_side, const PetLook* look);

// The load: bytes by kind, then decode on the blocking pool; failures counted from `previous`.
boost::asio::awaitable<Entry> fetch_remote_image(LoadContext cx, Source source, uint32_t previous);

}  // namespace zuna::images
