// Recorded event sounds, decoded once into memory and played in place of the synthesized
// version of their interface sound.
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

 private:
  mutable std::mutex mu_;
  std::map<uint8_t, Clip> sounds_;
};

// The process-wide table.
EventSoundTable& event_sounds();

// Decodes the local file at `path` whole into the table under `id`; the error text on failure
// (the table keeps its earlier entry then), empty on success. Blocks while it decodes.
std::string load_event_sound(uint8_t id, const std::string& path, EventSoundTable& table = event_sounds());

}  // namespace zuna::music
