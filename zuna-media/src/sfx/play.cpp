#include "zuna-media/src/sfx/play.hpp"

#include "zuna-media/src/sfx/synth.hpp"

#include <chrono>

namespace zuna::sfx {

uint64_t wall_seed() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ns < 0 ? 1 : (uint64_t(ns) | 1);
}

void render(audio::EngineShared& shared, uint8_t id, uint64_t seed, const music::EventSoundTable& table) {
  music::Clip clip = table.find(id);
  if (!clip) clip = std::make_shared<const std::vector<float>>(render_clip(id, seed));
  if (clip->empty()) return;
  shared.sfx_queue.lock()->push_back(audio::SfxVoice{std::move(clip), 0});
}

void play(const audio::MediaEngine& engine, uint8_t id, const PlayOptions& o) {
  const auto& shared = engine.shared();
  if (!(shared->sfx_volume.load() > 0.0f)) return;
  if (is_silent(id)) return;
  // The speaker hold after a sound counts from here; the device thread reads it when woken.
  shared->last_sfx_ms.store(shared->now_ms());
  shared->wake_device_thread();
  const uint64_t seed = o.seed ? o.seed() : wall_seed();
  const music::EventSoundTable* table = o.table ? o.table : &music::event_sounds();
  auto body = [shared, id, seed, table] { render(*shared, id, seed, *table); };
  // The engine owns the thread: it is joined before the engine (and what it reads) goes away.
  engine.start_owned_thread(o.start_thread, "zuna-som", body);
}

}  // namespace zuna::sfx
