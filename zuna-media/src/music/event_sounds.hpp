// Recorded event sounds, decoded once into memory and played in place of the synthesized
// version of their interface sound. A recording is offered by its path and decoded on its first
// play, on the sound's own thread: a program that plays none never decodes (nor maps the
// decoder's libraries), and the first play waits only for that one short file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zuna::music {

using Clip = std::shared_ptr<const std::vector<float>>;  // interleaved stereo, 48 kHz

inline constexpr size_t kEventSoundMax = 960000;  // 10 s of stereo

class EventSoundTable {
 public:
  // A reference to the samples for `id`, or null; replacing the entry later leaves it intact.
  Clip find(uint8_t id) const {
    std::lock_guard l(mu_);
    auto it = sounds_.find(id);
    return it == sounds_.end() ? nullptr : it->second;
  }
  void insert(uint8_t id, Clip clip) {
    Clip old;
    {
      std::lock_guard l(mu_);
      old = std::exchange(sounds_[id], std::move(clip));
    }
  }
  // The recording at `path` plays for `id` from its first use on (find_or_load).
  void offer(uint8_t id, std::string path) {
    std::lock_guard l(mu_);
    offered_[id] = std::move(path);
  }
  bool offered(uint8_t id) const {
    std::lock_guard l(mu_);
    return offered_.count(id) != 0;
  }
  // The clip for `id`, decoding its offered recording first when there is none yet; null when
  // there is neither or the recording does not decode (it is not tried again: the synthesized
  // sound plays). Blocks while it decodes: never on the UI or an audio device thread.
  Clip find_or_load(uint8_t id);

 private:
  mutable std::mutex mu_;
  std::map<uint8_t, Clip> sounds_;
  std::map<uint8_t, std::string> offered_;
  std::mutex load_mu_;  // one decode at a time; a second asker finds the first one's clip
};

// The process-wide table.
EventSoundTable& event_sounds();

// Decodes the local file at `path` whole into the table under `id`; the error text on failure
// (the table keeps its earlier entry then), empty on success. Blocks while it decodes.
std::string load_event_sound(uint8_t id, const std::string& path, EventSoundTable& table = event_sounds());

}  // namespace zuna::music
