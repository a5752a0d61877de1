/*
 * Turns a picture source into decoded pixels: fetch_remote_image gets the bytes by download,
 * through the disk cache or from a local file, then decodes them and yields Ready or Failed. File
 * work and decoding run as blocking jobs on the runtime while the coroutines wait. Between the
 * steps, Fetched carries either the bytes or a flag telling whether a retry is ruled out. Trouble
 * with the disk cache never fails a picture by itself: a bad read becomes a download, a bad write
 * is ignored.
 */
#include "zuna-app/src/images/load.hpp"

#include <atomic>
#include <cstring>
#include <cmath>
#include <fstream>
#include <system_error>

#include "gui/src/image_decode.hpp"
#include "zuna-app/src/images/urls.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-base/src/runtime.hpp"

namespace zuna::images {
namespace fs = std::filesystem;

namespace {

// One flag for the whole process, however many caches there are; atomic because loads can reach it
// from several threads.
std::atomic<bool>& swept() {
  static std::atomic<bool> s{false};
  return s;
}

// Gives nothing when the time cannot be read, which both callers treat as a file not worth
// keeping.
std::optional<WallTime> mtime_of(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return std::chrono::time_point_cast<WallTime::duration>(std::chrono::file_clock::to_sys(t));
}

// At most `limit` + 1 bytes: one more tells that the file is over the limit.
std::optional<std::string> read_at_most(const fs::path& p, size_t limit) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::string out;
  char chunk[64 * 1024];
  while (f && out.size() <= limit) {
    // Never asks for more than is left up to limit + 1. With a limit of 100,000 it reads 65,536
    // bytes, then 34,465, and stops at 100,001.
    f.read(chunk, std::streamsize(std::min(sizeof chunk, limit + 1 - out.size())));
    out.append(chunk, size_t(f.gcount()));
  }
  // Reaching the end sets the eof and fail bits but not bad, so a short file is still a result.
  if (f.bad()) return std::nullopt;
  return out;
}

Failed failed(const LoadContext& cx, bool no_retry, uint32_t previous) {
  return Failed{no_retry, previous + 1, cx.clock->now()};
}

}  // namespace

int Source::largest_side() const {
  switch (kind) {
    case Kind::CachedLarge: return 2560;
    case Kind::Pet: return 512;
    default: return 960;
  }
}

std::shared_ptr<tavro::HttpClient> make_image_client(std::weak_ptr<Runtime> runtime, const tavro::ClientSettings* test) {
  tavro::ClientSettings s;
  if (test) s = *test;
  // Applies to test settings as well, as does max_body below; the timeouts stay as the test set
  // them.
  s.user_agent.clear();
  if (!test) {
    s.timeout = std::chrono::seconds(60);
    s.connect_timeout = std::chrono::seconds(10);
  }
  s.max_body = kDownloadLimit + 1;  // the request's own limit decides
  return std::make_shared<tavro::HttpClient>(std::move(runtime), std::move(s));
}

// The context is a reference, so the caller must keep it alive until the awaitable has finished.
boost::asio::awaitable<Fetched> download_limited(const LoadContext& cx, std::string url, size_t limit) {
  if (!url_host(url) || !cx.client) co_return Fetched{};
  tavro::RawRequest req;
  req.method = "GET";
  req.url = std::move(url);
  req.limit = limit;
  req.bare = true;
  // Only the backend's own host may be this machine (tests run it on loopback).
  const auto host = url_host(req.url), root_host = url_host(cx.root);
  // Both hosts must be readable and equal to lift the restriction; if either is missing, it stays
  // on.
  req.public_address_only = !(host && root_host && *host == *root_host);
  auto transfer = cx.client->perform(std::move(req));
  tavro::RawResponse raw = co_await std::move(transfer);
  // Tested before the completeness of the body, so that a picture over the limit ends as a final
  // failure and not as one to retry.
  if (raw.over_limit) co_return Fetched{std::nullopt, true};
  if (!raw.responded || raw.status < 200 || raw.status > 299 || !raw.body_complete) co_return Fetched{};
  co_return Fetched{std::move(raw.body), false};
}

bool disk_file_usable(std::optional<WallTime> mtime, uintmax_t size, WallTime now) {
  if (!mtime || *mtime > now) return false;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - *mtime).count();
  // The age is in whole seconds and both limits are inclusive. An empty file is a miss, and so is
  // one dated in the future.
  return age <= kDiskCacheFreshSecs && size >= 1 && size <= kDiskCacheLimit;
}

void sweep_disk_cache(const fs::path& dir, WallTime now) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    const fs::path p = it->path();
    auto m = mtime_of(p);
    // Applies to each entry directly in the folder, whatever its name: one that is too old, dated
    // in the future or without a readable time is removed.
    const bool keep = m && now >= *m && now - *m <= std::chrono::seconds(kDiskCacheKeepSecs);
    if (!keep) {
      std::error_code rm;
      fs::remove(p, rm);  // a sub-folder that is not empty stays
    }
  }
}

void start_sweep(const LoadContext& cx) {
  // The exchange lets a single caller through even when several loads arrive together, and it is
  // that caller's folder that gets swept.
  if (swept().exchange(true)) return;
  if (auto rt = cx.runtime.lock()) {
    rt->post_blocking([dir = cx.cache_dir, clock = cx.clock] { sweep_disk_cache(dir, clock->wall()); });
  }
}

void reset_sweep_for_tests() { swept() = false; }

boost::asio::awaitable<Fetched> image_disk_cache(const LoadContext& cx, std::string url) {
  // A URL off the list is refused for good, while a runtime that is gone leaves the failure open
  // to a retry.
  if (!allowed_url(url, cx.root, allow_list())) co_return Fetched{std::nullopt, true};
  auto rt = cx.runtime.lock();
  if (!rt) co_return Fetched{};
  const fs::path file = cx.cache_dir / disk_cache_name(url);
  start_sweep(cx);
  auto read_job = [file, clock = cx.clock]() -> std::optional<std::string> {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || !disk_file_usable(mtime_of(file), size, clock->wall())) return std::nullopt;
    auto bytes = read_at_most(file, kDiskCacheLimit);
    // Checked again after reading, as the file may have changed since its size was taken.
    if (!bytes || bytes->empty() || bytes->size() > kDiskCacheLimit) return std::nullopt;
    return bytes;
  };
  auto reading = rt->spawn_blocking(std::move(read_job));
  std::optional<std::string> hit;
  // A job that throws leaves no hit, so the picture is downloaded instead.
  try {
    hit = co_await std::move(reading);
  } catch (...) {
  }
  if (hit) co_return Fetched{std::move(hit), false};
  auto downloading = download_limited(cx, url, kDiskCacheLimit);
  Fetched got = co_await std::move(downloading);
  if (!got.bytes) co_return got;
  // The job gets its own copy of the bytes, because the result is still returned below. A true
  // result from ensure_data_dir skips the write.
  auto store_job = [file, dir = cx.cache_dir, bytes = *got.bytes] {
    if (persist::ensure_data_dir(dir)) return;
    (void)persist::write_atomic(file, bytes);  // a failed store still shows the picture
  };
  auto storing = rt->spawn_blocking(std::move(store_job));
  try {
    co_await std::move(storing);
  } catch (...) {
  }
  co_return got;
}

std::optional<Ready> decode(std::string_view bytes, int largest_side, const PetLook* look) {
  auto img = gui::decode_image({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (!img) return std::nullopt;
  QImage pic = std::move(*img);
  const int w = pic.width(), h = pic.height();
  if (w > largest_side || h > largest_side) {
    // The smaller ratio makes both sides fit: 4000 by 3000 at 960 gives 0.24, hence 960 by 720.
    // The minimum of 1 is for thin pictures: 10000 by 3 would otherwise round to a height of 0.
    const double ratio = std::min(double(largest_side) / w, double(largest_side) / h);
    const int nw = std::max(1, int(std::lround(w * ratio))), nh = std::max(1, int(std::lround(h * ratio)));
    // Qt's smooth downscale averages the source area under each target pixel.
    pic = pic.convertToFormat(QImage::Format_ARGB32).scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Alpha stays unmultiplied until the recolouring is done; the premultiplied form is made last.
  QImage rgba = pic.convertToFormat(QImage::Format_RGBA8888);
  if (look) {
    // Tightly packed rows for the recolouring pass.
    std::vector<uint8_t> px(size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
      std::memcpy(&px[size_t(y) * rgba.width() * 4], rgba.constScanLine(y), size_t(rgba.width()) * 4);
    recolour(px, rgba.width(), rgba.height(), *look);
    // The first scanLine call detaches the image if it still shares its pixels with pic, so the
    // write does not reach the other copy.
    for (int y = 0; y < rgba.height(); ++y)
      std::memcpy(rgba.scanLine(y), &px[size_t(y) * rgba.width() * 4], size_t(rgba.width()) * 4);
  }
  auto data = std::make_shared<gui::ImageData>();
  data->image = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // BGRA in memory
  // Braces evaluate from left to right, so both sizes are read before data is moved away.
  return Ready{uint32_t(data->image.width()), uint32_t(data->image.height()), std::move(data)};
}

// Takes the context and source by value: they live in this coroutine's frame, and the helpers'
// references to the context stay valid across each wait.
boost::asio::awaitable<Entry> fetch_remote_image(LoadContext cx, Source source, uint32_t previous) {
  Fetched got;
  switch (source.kind) {
    case Source::Kind::Download:
    case Source::Kind::Pet: {
      // A refused URL would be refused again, so this failure is final.
      if (!download_url_ok(source.url_or_path, cx.root)) co_return failed(cx, true, previous);
      auto dl = download_limited(cx, source.url_or_path, kDownloadLimit);
      got = co_await std::move(dl);
      break;
    }
    case Source::Kind::Cached:
    case Source::Kind::CachedLarge: {
      auto dc = image_disk_cache(cx, source.url_or_path);
      got = co_await std::move(dc);
      break;
    }
    case Source::Kind::LocalFile: {
      auto rt = cx.runtime.lock();
      if (!rt) co_return failed(cx, false, previous);
      auto job = [path = fs::path(source.url_or_path)]() -> Fetched {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec) return {};
        if (size > kDownloadLimit) return {std::nullopt, true};
        auto bytes = read_at_most(path, kDownloadLimit);
        if (!bytes) return {};
        if (bytes->size() > kDownloadLimit) return {std::nullopt, true};  // grew since the check
        return {std::move(bytes), false};
      };
      auto reading = rt->spawn_blocking(std::move(job));
      try {
        got = co_await std::move(reading);
      } catch (...) {
        got = {};
      }
      break;
    }
  }
  // Passes on whether a retry is ruled out, as the fetching step decided it.
  if (!got.bytes) co_return failed(cx, got.no_retry, previous);
  auto rt = cx.runtime.lock();
  if (!rt) co_return failed(cx, false, previous);
  auto job = [bytes = std::move(*got.bytes), side = source.largest_side(),
              look = source.kind == Source::Kind::Pet ? std::optional<PetLook>(source.look) : std::nullopt] {
    // The pointer refers to the job's own copy of the look, which lasts through the call.
    return decode(bytes, side, look ? &*look : nullptr);
  };
  auto decoding = rt->spawn_blocking(std::move(job));
  std::optional<Ready> ready;
  try {
    ready = co_await std::move(decoding);
  } catch (...) {
  }
  // Bytes that cannot be decoded and a decoder that threw both end here, as a failure that may be
  // retried.
  if (!ready) co_return failed(cx, false, previous);
  co_return Entry{std::move(*ready)};
}

}  // namespace zuna::images
