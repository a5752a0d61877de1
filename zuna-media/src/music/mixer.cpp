/*
 * Adds the sources into left and right one after another and soft-clips the sum at the end. Voices
 * come first because their levels help decide whether someone is speaking, which ducks the streams
 * and the music after them. Each lock is dropped before the next is taken, so values needed later,
 * such as the mute flags and the duck envelope, are copied out.
 */
#include "zuna-media/src/music/mixer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

namespace zuna::music {

// Values up to 0.8 pass unchanged; above that tanh bends them towards 1.0, so 1.0 becomes about
// 0.952.
float soft_clip(float x) {
  float a = std::fabs(x);
  if (!(a > 0.8f)) return x;
  float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
  return x < 0.0f ? -y : y;
}

void mix_block(MixShared& s, const MixFlags& flags, std::span<float, kBlock> left,
               std::span<float, kBlock> right, Instant now, jitter::RecvStats& stats) {
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  const bool deafened = flags.deafened;
  bool speaking = flags.local_speaking;
  std::array<float, kBlock> block;

  {
    std::lock_guard l(s.peers.mu);
    for (auto& [user, jb] : s.peers.value) {
      // Pulled even when muted or deafened, so the source's playout keeps moving. A muted voice
      // can still count as speaking.
      jb.pull(block, now, stats);
      speaking = speaking || jb.level > 0.22f;
      if (deafened || jb.muted || !(jb.gain > 0.0f)) continue;
      for (size_t i = 0; i < kBlock; ++i) {
        left[i] += block[i] * jb.gain;
        right[i] += block[i] * jb.gain;
      }
    }
  }

  bool have_streams;
  {
    std::lock_guard l(s.streams.mu);
    have_streams = !s.streams.value.empty();
  }
  if (have_streams) {
    std::map<std::string, bool> voice_muted;
    {
      std::lock_guard l(s.peers.mu);
      for (auto& [user, jb] : s.peers.value) voice_muted.emplace(user, jb.muted);
    }
    float target = 1.0f;
    double tc = 33600.0;
    if (speaking) {
      std::lock_guard l(s.music.mu);
      if (s.music.value.duck) {
        target = 0.4f;
        tc = 3840.0;
      }
    }
    // tc is in frames: 3840 is 80 ms for going down to 0.4, 33600 is 700 ms for coming back to 1.
    const float a = static_cast<float>(1.0 - std::exp(-1.0 / tc));
    std::array<float, kBlock> env;
    {
      std::lock_guard l(s.duck_gain.mu);
      float g = s.duck_gain.value;
      for (size_t i = 0; i < kBlock; ++i) {
        g = g + (target - g) * a;
        env[i] = g;
      }
      s.duck_gain.value = g;
    }
    // Stream figures go here so that they do not enter the caller's stats.
    jitter::RecvStats scratch;
    std::lock_guard l(s.streams.mu);
    for (auto& [user, jb] : s.streams.value) {
      jb.pull(block, now, scratch);
      auto it = voice_muted.find(user);
      // The mute flag of a user's voice buffer also governs their stream; the stream's own flag
      // counts only when there is no voice buffer.
      bool muted = it != voice_muted.end() ? it->second : jb.muted;
      if (deafened || muted || !(jb.gain > 0.0f)) continue;
      for (size_t i = 0; i < kBlock; ++i) {
        left[i] += block[i] * jb.gain * env[i];
        right[i] += block[i] * jb.gain * env[i];
      }
    }
  }

  bool suppress_lobby = flags.in_call ||
                        (flags.warmup_until_ms != 0 && flags.engine_now_ms < flags.warmup_until_ms);
  {
    std::lock_guard l(s.music.mu);
    s.music.value.mix(left, right, speaking, suppress_lobby, deafened);
  }

  {
    const float v = flags.sfx_volume;
    std::lock_guard l(s.sfx_queue.mu);
    auto& q = s.sfx_queue.value;
    for (auto& e : q) {
      if (!e.samples) continue;
      const auto& smp = *e.samples;
      const size_t len = smp.size();
      // pos counts samples, two a frame. Of 1000 samples the first block plays 480 frames and the
      // second 20; pos is then 1920, past the end, and the entry is erased.
      for (size_t i = 0; i < kBlock && e.pos + 2 * i + 1 < len; ++i) {
        left[i] += smp[e.pos + 2 * i] * v;
        right[i] += smp[e.pos + 2 * i + 1] * v;
      }
      e.pos += 2 * kBlock;
    }
    std::erase_if(q, [](const SfxEntry& e) { return !e.samples || e.pos >= e.samples->size(); });
  }

  for (float& x : left) x = soft_clip(x);
  for (float& x : right) x = soft_clip(x);
}

}  // namespace zuna::music
