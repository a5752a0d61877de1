#include "zuna-media/src/sfx/play.hpp"

#include "zuna-media/src/sfx/synth.hpp"

#include <chrono>
#include <map>
#include <mutex>

namespace zuna::sfx {

uint64_t wall_seed() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ns < 0 ? 1 : (uint64_t(ns) | 1);
}

namespace {
// The kept renders (kept_after_render), one per id for the process: a render reads nothing of
// its engine.
struct Kept {
  std::mutex mu;
  std::map<uint8_t, music::Clip> clips;
};
Kept& kept() {
  static Kept k;
  return k;
}
}  // namespace

music::Clip kept_render(uint8_t id) {
  Kept& k = kept();
  std::lock_guard l(k.mu);
  auto it = k.clips.find(id);
  return it == k.clips.end() ? nullptr : it->second;
}

void render(audio::EngineShared& shared, uint8_t id, uint64_t seed, music::EventSoundTable& table) {
  // A recording not decoded yet is decoded here, on the sound's own thread.
  music::Clip clip = table.find_or_load(id);
  if (!clip) {
    clip = std::make_shared<const std::vector<float>>(render_clip(id, seed));
    if (kept_after_render(id)) {
      Kept& k = kept();
      std::lock_guard l(k.mu);
      k.clips.try_emplace(id, clip);
    }
  }
  if (clip->empty()) return;
  shared.sfx_queue.lock()->push_back(audio::SfxVoice{std::move(clip), 0});
}

void play(const audio::MediaEngine& engine, uint8_t id, const PlayOptions& o) {
  const auto& shared = engine.shared();
  if (!(shared->sfx_volume.load() > 0.0f)) return;
  if (is_silent(id)) return;
  engine.start_audio();
  // The speaker hold after a sound counts from here; the device thread reads it when woken.
  shared->last_sfx_ms.store(shared->now_ms());
  shared->wake_device_thread();
  music::EventSoundTable* table = o.table ? o.table : &music::event_sounds();
  // A recording or a kept render needs no thread.
  music::Clip ready = table->find(id);
  if (!ready && kept_after_render(id)) ready = kept_render(id);
  if (ready) {
    if (!ready->empty()) shared->sfx_queue.lock()->push_back(audio::SfxVoice{std::move(ready), 0});
    return;
  }
  const uint64_t seed = o.seed ? o.seed() : wall_seed();
  auto body = [shared, id, seed, table] { render(*shared, id, seed, *table); };
  // The engine owns the thread: it is joined before the engine (and what it reads) goes away.
  engine.start_owned_thread(o.start_thread, "zuna-som", body);
}

}  // namespace zuna::sfx
