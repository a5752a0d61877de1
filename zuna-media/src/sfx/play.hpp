// Playing an interface sound by number: the recorded clip when downloaded goes to the engine's
// clip list at once; else a short thread "zuna-som" synthesizes it. The first sound starts the
// engine's audio threads.
#pragma once

#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/src/music/event_sounds.hpp"

#include <cstdint>
#include <functional>

namespace zuna::sfx {

struct PlayOptions {
  audio::ThreadStarter start_thread;  // default: a named std::thread
  std::function<uint64_t()> seed;     // default: wall-clock nanoseconds
  music::EventSoundTable* table = nullptr;  // default: the process-wide table
};

// A sound that repeats while something lasts (the ring, every few seconds while a call rings):
// its first render is kept and replayed, not synthesized again.
constexpr bool kept_after_render(uint8_t id) { return id == 22; }
// The kept render of `id`, or null before its first render.
music::Clip kept_render(uint8_t id);

// Returns at once; nothing for an effects gain of 0 or a silent id.
void play(const audio::MediaEngine& engine, uint8_t id, const PlayOptions& options = {});
// The body of one sound thread: appends the finished clip to the engine's clip list.
void render(audio::EngineShared& shared, uint8_t id, uint64_t seed,
            music::EventSoundTable& table = music::event_sounds());
// Wall-clock nanoseconds since the epoch with the lowest bit set (1 before the epoch).
uint64_t wall_seed();

}  // namespace zuna::sfx
