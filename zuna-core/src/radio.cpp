#include "zuna-core/src/radio.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "zuna-media/src/audio/media_engine.hpp"

namespace zuna::radio {

namespace {
const boost::json::value kNull;
const boost::json::value& member(const boost::json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  if (!o) return kNull;
  auto it = o->find(key);
  return it == o->end() ? kNull : it->value();
}

// Digests are those of the media the project publishes; left empty here until the media
// deployment supplies them, which only makes every local name end in "--" and every download
// fail its check rather than accept an unchecked file.
constexpr std::array<MediaAsset, 14> kAssets{{
    {"music", "orbita", "orbita-v2.ogg", 3304339, false, ""},
    {"music", "bossa", "bossa-v2.ogg", 2876750, false, ""},
    {"music", "garoa", "garoa-v2.ogg", 3476483, false, ""},
    {"music", "alcantara", "alcantara-v2.ogg", 3507296, false, ""},
    {"music", "saguao", "saguao-v5.ogg", 873297, true, ""},
    {"ambient", "chuva", "chuva-v2.ogg", 1595624, false, ""},
    {"ambient", "mar", "mar-v2.ogg", 1481422, false, ""},
    {"ambient", "floresta", "floresta-v2.ogg", 1364886, false, ""},
    {"ambient", "vento", "vento-v2.ogg", 941033, false, ""},
    {"ambient", "fogueira", "fogueira-v2.ogg", 1591006, false, ""},
    {"sfx", "join", "join-v3.ogg", 18788, true, ""},
    {"sfx", "launch", "launch-v3.ogg", 26993, true, ""},
    {"sfx", "screen-on", "screen-on-v3.ogg", 16554, true, ""},
    {"sfx", "focus-end", "focus-end-v3.ogg", 34935, true, ""},
}};
}  // namespace

RoomMix room_mix_from_json(const boost::json::value& room, int64_t now_ms) {
  RoomMix mix;
  const auto& r = member(room, "radio");
  const auto& playing = member(r, "playing");
  if (!(playing.is_bool() && !playing.get_bool())) {
    const auto& track = member(r, "track");
    if (track.is_string() &&
        std::find(kTracks.begin(), kTracks.end(), std::string_view(track.get_string())) != kTracks.end()) {
      mix.track = std::string(track.get_string());
      const auto& at = member(r, "startedAt");
      if (at.is_int64())
        mix.started_at = at.get_int64();
      else if (at.is_uint64() && at.get_uint64() <= static_cast<uint64_t>(INT64_MAX))
        mix.started_at = static_cast<int64_t>(at.get_uint64());
      else
        mix.started_at = now_ms;
    }
  }
  const auto& ambient = member(r, "ambient");
  for (auto id : kLayers) {
    const auto& v = member(ambient, id);
    if (!v.is_number()) continue;
    const double d = v.to_number<double>();
    const float level = std::isnan(d) ? 0.0f : static_cast<float>(std::clamp(d, 0.0, 1.0));
    if (level > 0) mix.ambient.emplace_back(std::string(id), level);
  }
  std::stable_sort(mix.ambient.begin(), mix.ambient.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return mix;
}

std::map<std::string, float> room_ambient_levels(const boost::json::value& room, int64_t now_ms) {
  const auto mix = room_mix_from_json(room, now_ms);
  return {mix.ambient.begin(), mix.ambient.end()};
}

std::span<const MediaAsset> assets() { return kAssets; }

const MediaAsset* find_asset(std::string_view kind, std::string_view id) {
  for (const auto& a : kAssets)
    if (a.kind == kind && a.id == id) return &a;
  return nullptr;
}

std::filesystem::path asset_path(const std::filesystem::path& data_dir, const MediaAsset& a) {
  const auto dot = a.file.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? "ogg" : a.file.substr(dot + 1);
  std::string name = std::string(a.kind) + "-" + std::string(a.id) + "-" +
                     std::string(a.digest.substr(0, 12)) + "." + std::string(ext);
  return data_dir / "media" / name;
}

std::optional<std::filesystem::path> downloaded_asset(const std::filesystem::path& data_dir,
                                                      std::string_view kind, std::string_view id) {
  const MediaAsset* a = find_asset(kind, id);
  if (!a) return std::nullopt;
  auto path = asset_path(data_dir, *a);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != a->size) return std::nullopt;
  return path;
}

bool play_if_wanted(const audio::MediaEngine& engine, const RoomMix& mix, int64_t offset_ms,
                    int64_t now_ms, std::string_view kind, std::string_view id,
                    const std::filesystem::path& path) {
  if (kind == "music") {
    if (!mix.track || *mix.track != id) return false;
    const double position = std::max(0.0, static_cast<double>(now_ms + offset_ms - mix.started_at) / 1000.0);
    engine.play_radio_track(path.string(), position);
    return true;
  }
  for (const auto& [layer, level] : mix.ambient) {
    if (layer != id) continue;
    engine.set_ambient_layer(path.string(), level);
    return true;
  }
  return false;
}

}  // namespace zuna::radio
