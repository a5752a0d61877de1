// The room mix read from a room object, the catalogue of downloadable media assets with their
// local file names, and the step that starts a freshly downloaded asset when the room still
// wants it.
#pragma once

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::audio {
class MediaEngine;
}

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

}  // namespace zuna::radio
