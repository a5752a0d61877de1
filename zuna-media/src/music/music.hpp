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

// What a player shares with its streaming thread.
struct PlayerShared {
  std::mutex ring_mu;
  dsp::SampleQueue ring{kRingCapacity};  // interleaved stereo at 48 kHz
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::atomic<uint64_t> duration{0};  // frames, 0 while unknown
};

class MusicPlayer {
 public:
  MusicPlayer(std::shared_ptr<PlayerShared> shared, double start_offset)
      : shared(std::move(shared)), start_offset(start_offset) {}
  MusicPlayer(MusicPlayer&& o) noexcept;
  MusicPlayer& operator=(MusicPlayer&& o) noexcept;
  ~MusicPlayer();

  // Adds up to one block of this player, weighted by the gain curve g.
  void mix_into(std::span<float, kBlock> left, std::span<float, kBlock> right,
                std::span<const float, kBlock> g);
  // Faded out, or out of file with nothing left queued.
  bool finished() const;
  bool ran_out() const;

  std::shared_ptr<PlayerShared> shared;
  double start_offset = 0.0;
  uint64_t played = 0;
  float volume = 0.0f;
  float target = 0.0f;
  float step = 0.0f;
};

using Spawner = std::function<MusicPlayer(const std::string& path, bool looping, double start_s)>;

// Streams a sound file (anything libsndfile reads) as 48 kHz stereo on a thread "zuna-radio".
// A file that cannot be read ends at once, leaving the ring empty.
MusicPlayer spawn_radio_thread(const std::string& path, bool looping, double start_s);

struct LobbyStatus {
  std::optional<double> duration;
  std::string path;
  double position = 0.0;
  bool finished = false;
};

class Music {
 public:
  explicit Music(Spawner spawn = spawn_radio_thread);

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

  std::vector<MusicPlayer> radio_fading;
  std::vector<MusicPlayer> lobby_fading;
  std::optional<std::pair<std::string, MusicPlayer>> radio;
  std::optional<std::pair<std::string, MusicPlayer>> lobby;
  std::map<std::string, MusicPlayer> ambience;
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
