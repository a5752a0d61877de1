/*
 * Runs the players behind lobby music, radio and ambient sounds. The play and set functions only
 * start players and give them a target and a step; the audible fades happen in mix, frame by
 * frame. A replaced lobby or radio track moves to a fading list and plays on there until its gain
 * reaches 0 or it runs out. Nothing here locks the Music state: mix_block holds the music mutex
 * around mix, and other callers need the same.
 */
#include "zuna-media/src/music/music.hpp"

#include <algorithm>
#include <cmath>

namespace zuna::music {
namespace {

float fade_step(float from, float to, float frames) { return std::fabs(to - from) / frames; }

void remove_finished(std::vector<TrackPlayer>& v) {
  std::erase_if(v, [](const TrackPlayer& p) { return p.done(); });
}

}  // namespace

// o.shared must be left empty, or the destructor of o would stop the track this player has taken
// over.
TrackPlayer::TrackPlayer(TrackPlayer&& o) noexcept
    : shared(std::move(o.shared)), start_offset(o.start_offset), frames_played(o.frames_played),
      gain(o.gain), target(o.target), step(o.step) {}

TrackPlayer& TrackPlayer::operator=(TrackPlayer&& o) noexcept {
  if (this != &o) {
    if (shared) shared->stop = true;
    shared = std::move(o.shared);
    start_offset = o.start_offset;
    frames_played = o.frames_played;
    gain = o.gain;
    target = o.target;
    step = o.step;
  }
  return *this;
}

TrackPlayer::~TrackPlayer() {
  if (shared) shared->stop = true;
}

void TrackPlayer::mix_into(std::span<float, kBlock> left, std::span<float, kBlock> right,
                           std::span<const float, kBlock> g) {
  std::lock_guard lock(shared->queue_mu);
  // Two samples make a frame. A queue of 600 samples gives 300 frames; the rest of the block is
  // left as it is, and neither the fade nor frames_played advances for it.
  size_t n = std::min(shared->queue.size() / 2, kBlock);
  for (size_t i = 0; i < n; ++i) {
    float l = shared->queue.pop_front();
    float r = shared->queue.pop_front();
    if (target > gain)
      gain = std::min(gain + step, target);
    else if (target < gain)
      gain = std::max(gain - step, target);
    left[i] += l * g[i] * gain;
    right[i] += r * g[i] * gain;
  }
  frames_played += n;
}

bool TrackPlayer::ran_out() const {
  // An empty queue alone may only mean that samples have not arrived yet, so it counts as the end
  // only once finished is set.
  if (!shared->finished) return false;
  std::lock_guard lock(shared->queue_mu);
  return shared->queue.empty();
}

// target is tested too, so that a player about to fade in from 0 is not removed.
bool TrackPlayer::done() const { return (gain <= 0.0f && target <= 0.0f) || ran_out(); }

Music::Music(Spawner spawn) : spawn_(std::move(spawn)) {}

// Needs a lobby player and seconds above 0. The step makes the fade last that long from the
// present gain: from 0.5 over 1 s it is 0.5 / 48000 a frame.
void Music::fade_out_lobby(float seconds) {
  TrackPlayer p = std::move(lobby->second);
  lobby.reset();
  p.target = 0.0f;
  p.step = std::fabs(p.gain) / (seconds * 48000.0f);
  lobby_fading.push_back(std::move(p));
}

void Music::play_lobby(const std::optional<std::string>& path, bool looping, float fade_in_s,
                       float fade_out_s) {
  if (lobby) fade_out_lobby(std::max(fade_out_s, 0.01f));
  if (!path) return;
  TrackPlayer p = spawn_(*path, looping, 0.0);
  p.target = 1.0f;
  p.step = fade_step(p.gain, 1.0f, std::max(fade_in_s, 0.01f) * 48000.0f);
  lobby.emplace(*path, std::move(p));
}

void Music::play_radio(const std::optional<std::string>& path, double start_s) {
  if (radio && path && radio->first == *path) {
    TrackPlayer& cur = radio->second;
    double position = double(cur.frames_played) / 48000.0 + cur.start_offset;
    double wanted = start_s;
    if (uint64_t d = cur.shared->length.load(); d > 0) {
      double len = double(d) / 48000.0;
      // With a length of 180 s, a position of 190 wraps to 10, and a wanted 11 is within the 2 s
      // that leave the player alone.
      position = std::fmod(position, len);
      wanted = std::fmod(wanted, len);
    }
    if (std::fabs(position - wanted) > 2.0) {
      TrackPlayer next = spawn_(*path, true, start_s);
      // Starting from the current gain avoids a jump in volume; the rest of the way to 1 takes
      // about 14400 frames, 0.3 s.
      next.gain = cur.gain;
      next.target = 1.0f;
      next.step = std::fabs(1.0f - next.gain) / 14400.001f;
      radio->second = std::move(next);  // the old player stops here
    }
    return;
  }
  if (radio) {
    TrackPlayer old = std::move(radio->second);
    radio.reset();
    old.target = 0.0f;
    old.step = std::fabs(old.gain) / 72000.0f;
    radio_fading.push_back(std::move(old));
  }
  if (!path) return;
  TrackPlayer p = spawn_(*path, true, start_s);
  p.target = 1.0f;
  p.step = std::fabs(1.0f - p.gain) / 96000.0f;
  radio.emplace(*path, std::move(p));
}

void Music::set_ambient(const std::string& path, float volume) {
  float v = std::clamp(volume, 0.0f, 1.0f);
  // std::clamp hands NaN back, so it is turned into 0, which starts no player and fades out one
  // that is playing.
  if (std::isnan(volume)) v = 0.0f;
  auto it = ambience.find(path);
  if (v > 0.0f && it == ambience.end()) it = ambience.insert_or_assign(path, spawn_(path, true, 0.0)).first;
  if (it != ambience.end()) {
    it->second.target = v;
    it->second.step = std::fabs(v - it->second.gain) / 48000.0f;
  }
}

std::optional<LobbyStatus> Music::position() const {
  if (!lobby) return std::nullopt;
  const TrackPlayer& p = lobby->second;
  LobbyStatus s;
  s.position = double(p.frames_played) / 48000.0 + p.start_offset;
  if (uint64_t d = p.shared->length.load(); d > 0) {
    s.position = std::fmod(s.position, double(d) / 48000.0);
    s.duration = double(d) / 48000.0;
  }
  s.finished = p.ran_out();
  s.path = lobby->first;
  return s;
}

void Music::mix(std::span<float, kBlock> left, std::span<float, kBlock> right, bool speaking,
                bool suppress_lobby, bool deafened) {
  // The player is moved out, not muted: lobby is empty afterwards and stays silent until
  // play_lobby starts a track again. The fade takes 12000 frames, 0.25 s.
  if (suppress_lobby && lobby) {
    TrackPlayer p = std::move(lobby->second);
    lobby.reset();
    p.target = 0.0f;
    p.step = std::fabs(p.gain) / 12000.0f;
    lobby_fading.push_back(std::move(p));
  }

  float g_duck = gains[0], g_music = gains[1], g_amb = gains[2], g_deaf = gains[3];
  bool ducking = speaking && duck;
  for (size_t i = 0; i < kBlock; ++i) {
    // Each gain closes a fixed share of its gap per frame. 0.00026 is about 1 / 3840, a time
    // constant of 80 ms for ducking; the way back takes about 600 ms.
    if (ducking)
      g_duck = g_duck + (0.35f - g_duck) * 0.000260353088f;
    else
      g_duck = g_duck + (1.0f - g_duck) * 3.47495079e-5f;
    if (deafened)
      g_deaf = g_deaf + (0.0f - g_deaf) * 0.000260353088f;
    else
      g_deaf = g_deaf + (1.0f - g_deaf) * 6.94394112e-5f;
    g_music = g_music + (music_level - g_music) * 0.000347137451f;
    g_amb = g_amb + (ambient_level - g_amb) * 0.000347137451f;
    music_g_[i] = g_music * g_duck * g_deaf;
    ambience_g_[i] = g_amb * g_duck * g_deaf;
    lobby_g_[i] = 0.9f * music_g_[i];
  }
  gains = {g_duck, g_music, g_amb, g_deaf};

  if (radio) radio->second.mix_into(left, right, music_g_);
  for (auto& p : radio_fading) p.mix_into(left, right, music_g_);
  remove_finished(radio_fading);
  // A lobby track that ran out is left in place, so position() can still report it as finished.
  if (lobby) lobby->second.mix_into(left, right, lobby_g_);
  for (auto& p : lobby_fading) p.mix_into(left, right, lobby_g_);
  remove_finished(lobby_fading);
  for (auto& [path, p] : ambience) p.mix_into(left, right, ambience_g_);
  std::erase_if(ambience, [](const auto& kv) { return kv.second.done(); });
}

}  // namespace zuna::music
