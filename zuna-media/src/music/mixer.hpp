// One 10 ms block of everything the user hears: remote voices, screen-share audio with its
// ducking, music and interface sounds, soft-clipped.
//
// `mix_block` takes the engine's guarded state as (mutex, value) pairs and locks them one at a
// time in the engine's order, so it holds at most one engine lock and stays testable without an
// engine. The flags read without a lock are passed by value.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/jitter/jitter_buffer.hpp"
#include "zuna-media/src/music/music.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace zuna::music {

template <typename T>
struct Guarded {
  std::mutex& mu;
  T& value;
};

// A rendered interface sound: interleaved stereo at 48 kHz and the index of its next sample.
struct SfxEntry {
  std::shared_ptr<const std::vector<float>> samples;
  size_t pos = 0;
};

struct MixShared {
  Guarded<jitter::BufferMap> peers;
  Guarded<jitter::BufferMap> streams;
  Guarded<float> duck_gain;
  Guarded<Music> music;
  Guarded<std::vector<SfxEntry>> sfx_queue;
};

struct MixFlags {
  bool deafened = false;          // EngineShared::deafened
  bool local_speaking = false;    // MediaSnapshot::speaking, read by the caller under the status lock
  bool in_call = false;           // EngineShared::in_call
  uint64_t warmup_until_ms = 0;   // EngineShared::warmup_until_ms
  uint64_t engine_now_ms = 1;     // ms since EngineShared::started plus 1 (1 before the start)
  float sfx_volume = 1.0f;        // EngineShared::sfx_volume
};

float soft_clip(float x);

void mix_block(MixShared& shared, const MixFlags& flags, std::span<float, kBlock> left,
               std::span<float, kBlock> right, Instant now, jitter::RecvStats& stats);

}  // namespace zuna::music
