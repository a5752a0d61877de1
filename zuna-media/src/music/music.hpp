// The engine's music players: the lobby track, the room radio and the ambience layers, with
// their fades, ducking, deafening and drift rules, mixed into 10 ms stereo blocks.
//
// Everything here runs under the engine's music lock. Players stream their files on threads of
// their own; `Music` starts them through a `Spawner` (the file-reading `spawn_radio_thread` in the
// engine, an in-memory player in tests), which stands for the path-and-runtime start of a player.
#pragma once

#include "zuna-media/src/dsp/sample_queue.hpp"

#include <array>
#include <atomic>
#include <expected>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zuna::music {

inline constexpr size_t kBlock = 480;
inline constexpr size_t kRingCapacity = 104192;
inline constexpr size_t kRingHigh = 96000;  // the player thread waits while this much is queued

// What a track player shares with its streaming thread.
struct TrackShared {
  std::mutex queue_mu;
  dsp::SampleQueue queue{kRingCapacity};  // interleaved stereo at 48 kHz
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::atomic<uint64_t> length{0};  // frames at 48 kHz, 0 while unknown
};

// The handle of one playing track. Dropping it stops the thread.
class TrackPlayer {
 public:
  TrackPlayer(std::shared_ptr<TrackShared> shared, double start_offset)
      : shared(std::move(shared)), start_offset(start_offset) {}
  TrackPlayer(TrackPlayer&& o) noexcept;
  TrackPlayer& operator=(TrackPlayer&& o) noexcept;
  ~TrackPlayer();

  // Adds up to one block of this player, weighted by the gain curve g.
  void mix_into(std::span<float, kBlock> left, std::span<float, kBlock> right,
                std::span<const float, kBlock> g);
  // Faded out, or out of file with nothing left queued.
  bool done() const;
  bool ran_out() const;

  std::shared_ptr<TrackShared> shared;
  double start_offset = 0.0;
  uint64_t frames_played = 0;
  float gain = 0.0f;
  float target = 0.0f;
  float step = 0.0f;
};

using Spawner = std::function<TrackPlayer(const std::string& path, bool looping, double start_s)>;

// Fetches an http(s) track whole; stops early (with an error) once `stop` is set.
using HttpGet = std::function<std::expected<std::vector<uint8_t>, std::string>(
    const std::string& url, const std::atomic<bool>& stop)>;

// Plays a track (a local path or an http(s) address; any format the decoder reads) as 48 kHz
// stereo on a detached thread "zuna-radio". Without `get`, http(s) addresses fail.
TrackPlayer spawn_radio_thread(const std::string& address, bool looping, const HttpGet& get,
                               double start_offset);
// The spawner the engine uses by default.
Spawner track_spawner(HttpGet get);

// The thread body: the error text when the track could not be played to its end.
std::expected<void, std::string> run_track(const std::string& address, bool looping,
                                           const HttpGet& get, double start_offset, TrackShared& shared);

struct LobbyStatus {
  std::optional<double> duration;
  std::string path;
  double position = 0.0;
  bool finished = false;
};

class Music {
 public:
  explicit Music(Spawner spawn = track_spawner(nullptr));

  void play_lobby(const std::optional<std::string>& path, bool looping, float fade_in_s,
                  float fade_out_s);
  void play_radio(const std::optional<std::string>& path, double start_s);
  void set_ambient(const std::string& path, float volume);
  std::optional<LobbyStatus> position() const;
  // Any player, including one still fading out, or any ambience layer.
  bool holds_player() const {
    return radio || lobby || !radio_fading.empty() || !lobby_fading.empty() || !ambience.empty();
  }
  void mix(std::span<float, kBlock> left, std::span<float, kBlock> right, bool speaking,
           bool suppress_lobby, bool deafened);

  std::vector<TrackPlayer> radio_fading;
  std::vector<TrackPlayer> lobby_fading;
  std::optional<std::pair<std::string, TrackPlayer>> radio;
  std::optional<std::pair<std::string, TrackPlayer>> lobby;
  std::map<std::string, TrackPlayer> ambience;
  float music_level = 0.5f;
  float ambient_level = 0.6f;
  std::array<float, 4> gains{1.0f, 0.5f, 0.6f, 1.0f};  // duck, music level, ambience level, deafen
  bool duck = true;

 private:
  void fade_out_lobby(float seconds);
  Spawner spawn_;
  std::array<float, kBlock> music_g_{}, ambience_g_{}, lobby_g_{};
};

}  // namespace zuna::music
