// The user's preferences (`Prefs`) and their file, prefs.json in the data directory.
//
// The file is written whole, pretty-printed, with all 34 keys in declared order; map and set
// entries are written sorted by key so that equal preferences give equal bytes. A float that is
// not finite has no JSON form: it is written as its key's default (a per-user gain as 1.0), so
// a saved file always reads back.
//
// An unreadable prefs.json is not lost silently: before the defaults take over, its bytes are
// kept beside it as prefs.json.bad and a warning is logged; the next save then replaces
// prefs.json itself.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zuna {

enum class Lang { pt, en };
enum class Noise { Strong, Light, Off };

struct Prefs {
  std::optional<Lang> lang;
  bool notify = true;
  bool sounds = true;
  std::unordered_map<std::string, std::string> last_channel;
  Noise noise = Noise::Strong;
  bool noise_max = false;
  std::optional<std::string> input_device;
  std::optional<std::string> output_device;
  bool push_to_talk = false;
  std::unordered_map<std::string, float> volumes;
  bool show_members = true;
  std::optional<std::string> last_community;
  bool echo_cancel = true;
  bool direct_calls = true;
  float sfx_volume = 0.7f;
  bool mirror_camera = true;
  std::optional<std::string> camera;
  float music_volume = 0.5f;
  float ambient_volume = 0.6f;
  bool duck = true;
  bool lobby_music = true;
  bool send_sound = false;
  std::string ptt_key = "space";
  std::string screen_preset = "1080p30";
  bool screen_motion = false;
  std::unordered_map<std::string, float> stream_volumes;
  std::unordered_map<std::string, int64_t> read_at;
  std::unordered_map<std::string, std::string> community_notify;
  std::unordered_set<std::string> welcomed;
  bool reduce_motion = false;
  std::unordered_set<std::string> muted_channels;
  bool overlay = true;
  std::string overlay_corner = "bl";
  bool overlay_speakers_only = false;

  bool operator==(const Prefs&) const = default;
  static const json::Spec<Prefs>& json_spec();

  static Prefs defaults() { return Prefs{}; }
  // The preset the screen share uses: `screen_preset` when it is one of "720p30", "1080p30",
  // "1080p60", "1440p60" or "source", else "1080p30". The file keeps whatever was stored.
  std::string_view effective_screen_preset() const;
  // Text reader of prefs.json (object or array form; a repeated key fails).
  static json::Result<Prefs> deserialize(std::string_view text);
  // The `prefs` member of the bridge object; none when missing, not an object or failing.
  static std::optional<Prefs> from_value(const json::Value& bridge);
  // The written form of prefs.json.
  std::string to_json() const;

  // Never fails; see the header comment for an unreadable file.
  static Prefs load(const std::filesystem::path& data_dir);
  // Through persist::write_atomic; a failed write is dropped (the old file stays whole).
  static void save(const std::filesystem::path& data_dir, const Prefs& prefs);
};

}  // namespace zuna
