// The room mix read from a room object, the catalogue of downloadable media assets with their
// local file names, and the step that starts a freshly downloaded asset when the room still
// wants it.
#pragma once

#include <boost/json/value.hpp>

#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/src/music/event_sounds.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::radio {

struct RoomMix {
  std::vector<std::pair<std::string, float>> ambient;  // levels above 0, sorted by layer id
  std::optional<std::string> track;
  int64_t started_at = 0;  // server ms of position 0; 0 without a track
  bool operator==(const RoomMix&) const = default;
};

inline constexpr std::array<std::string_view, 4> kTracks{"orbita", "bossa", "garoa", "alcantara"};
inline constexpr std::array<std::string_view, 5> kLayers{"chuva", "mar", "floresta", "vento", "fogueira"};

// `now_ms` stands in for a start time that is not an integer.
RoomMix room_mix_from_json(const boost::json::value& room, int64_t now_ms);
std::map<std::string, float> room_ambient_levels(const boost::json::value& room, int64_t now_ms);

struct MediaAsset {
  std::string_view kind;
  std::string_view id;
  std::string_view file;
  uint64_t size = 0;
  bool alternate_root = false;
  // Lower-case SHA-256 of the published file; supplied with the media deployment.
  std::string_view digest;
};
std::span<const MediaAsset> assets();
const MediaAsset* find_asset(std::string_view kind, std::string_view id);
// <data dir>/media/<kind>-<id>-<digest12>.<ext>
std::filesystem::path asset_path(const std::filesystem::path& data_dir, const MediaAsset& asset);
// The local path when the file is there with exactly the catalogue size.
std::optional<std::filesystem::path> downloaded_asset(const std::filesystem::path& data_dir,
                                                      std::string_view kind, std::string_view id);

// Starts the asset at `path` when `mix` still wants it: the music track from its place in the
// shared timeline (`offset_ms` turns local into server time), or the ambience layer at its level.
// True when something was started.
bool play_if_wanted(const audio::MediaEngine& engine, const RoomMix& mix, int64_t offset_ms,
                    int64_t now_ms, std::string_view kind, std::string_view id,
                    const std::filesystem::path& path);

// ---- assets: download and check ----

// The paths whose contents were hashed and found right in this run.
struct VerifiedFiles {
  std::mutex mu;
  std::set<std::filesystem::path> paths;
  bool contains(const std::filesystem::path& p) {
    std::lock_guard l(mu);
    return paths.contains(p);
  }
  void add(const std::filesystem::path& p) {
    std::lock_guard l(mu);
    paths.insert(p);
  }
};
VerifiedFiles& verified_files();

// Time limits of a media download: connecting, and a transfer that moves nothing.
struct DownloadLimits {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds stall{20'000};
  uint64_t max_bytes = uint64_t{256} << 20;  // reading stops one byte past this
};

// A whole GET body with libcurl; "HTTP <status>" for 400-599. Ends early when `stop` is set.
std::expected<std::vector<uint8_t>, std::string> http_get(const std::string& url, const std::atomic<bool>* stop,
                                                          DownloadLimits limits = {});
// The engine's GET for http(s) radio tracks.
music::HttpGet track_http_get(DownloadLimits limits = {});

// Where and how assets come. Tests give their own catalogue and data directory.
struct AssetEnv {
  std::filesystem::path data_dir;
  std::span<const MediaAsset> catalogue = assets();
  DownloadLimits limits;
  VerifiedFiles* verified = &verified_files();
};

// ZUNA_MEDIA_BASE when set and not empty, else the release storage of the asset's folder;
// trailing "/" removed.
std::string media_base(const MediaAsset& asset);
// <media root>/<kind>/<file>
std::string asset_url(const MediaAsset& asset);
const MediaAsset* find_asset_in(std::span<const MediaAsset> catalogue, std::string_view kind, std::string_view id);

// The local path of a present, checked file: a file of the right size is hashed once per run
// (a mismatch deletes it) and a missing one is downloaded and checked. Blocks.
std::expected<std::filesystem::path, std::string> ensure_asset(const AssetEnv& env, std::string_view kind,
                                                               std::string_view id);
// GET, check the SHA-256, then write "<path>.part", sync it and rename it over `path`.
std::expected<void, std::string> download_asset(const AssetEnv& env, const MediaAsset& asset,
                                                const std::filesystem::path& path, const std::string& url);
// The recorded event sounds, one after the other, present and checked on disk and offered to
// `table`, which decodes each on its first play. Blocks (downloads).
void preload_event_sounds(const AssetEnv& env, music::EventSoundTable& table = music::event_sounds());
// Lower-case hex SHA-256.
std::string sha256_hex(std::span<const uint8_t> bytes);

// ---- server clock and radio ----

struct RadioShared {
  std::mutex mu;
  RoomMix mix;                      // the mix applied last
  std::set<std::string> in_flight;  // "<kind>/<name>" being fetched
  int64_t offset_ms = 0;            // server time = local wall time + offset
};

struct ServerClock {
  bool has_sample = false;
  int64_t best_rtt = 0;
  // One sample: kept when its round trip is at most 10 s and strictly better than the held one.
  void observe(RadioShared& shared, int64_t server, int64_t send, int64_t receive);
  void reset() { has_sample = false; }
};

class Radio {
 public:
  struct Options {
    AssetEnv assets;
    std::function<void(std::function<void()>)> spawn;  // runs a download task off the UI thread
    std::function<int64_t()> wall_ms;                  // default: the system clock
  };
  // `Radio::new`: an empty mix, nothing in flight, offset 0 and no clock sample.
  static Radio create(audio::MediaEngine engine, Options options);

  // Tells the engine what changed since the mix applied last.
  void apply_room_mix(RoomMix mix);
  // Starts the asset at once when it is here and checked, else fetches it (once per key).
  void play_or_fetch(std::string_view kind, std::string_view id);
  int64_t offset_ms() const;

  ServerClock clock;
  RoomMix applied;
  std::shared_ptr<RadioShared> shared = std::make_shared<RadioShared>();
  audio::MediaEngine engine;
  Options options;

 private:
  Radio(audio::MediaEngine engine, Options options);
};

// The download-then-start task of one in-flight key.
void fetch_and_play(const std::shared_ptr<RadioShared>& shared, const audio::MediaEngine& engine,
                    const AssetEnv& env, const std::function<int64_t()>& wall_ms, std::string kind,
                    std::string id);
// Starts the asset when the shared mix still wants it.
bool play_music(RadioShared& shared, const audio::MediaEngine& engine, int64_t now_ms, std::string_view kind,
                std::string_view id, const std::filesystem::path& path);

}  // namespace zuna::radio
