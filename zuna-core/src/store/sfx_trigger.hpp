// The interface-sound trigger: every store path that plays an interface sound asks here first.
//
// It applies the sound switches, never plays the click-like kinds, keeps a minimum gap for a few
// chatty kinds and, when two sounds come within 120 ms, lets only a more important one through.
// Accepted sounds go to the player given at construction (the store hands it the audio side's
// sound player bound to its engine); the trigger itself plays nothing, so it is testable without
// an audio device. Time comes in as an argument.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

// The two preferences the trigger reads: "sounds" and "send_sound".
struct SfxSwitches {
  bool sounds = true;
  bool send_sound = true;
};

// Priority of a kind; none for the kinds that are never played (3, 13, 15, 16, 18, 19).
// Every kind above 27 (the soundboard) has priority 10.
std::optional<uint8_t> sfx_priority(uint8_t kind);
// Minimum gap since the last accepted play of the kind's slot; none for kinds without one.
std::optional<std::chrono::milliseconds> sfx_gap(uint8_t kind);

class SfxTrigger {
 public:
  using Player = std::function<void(uint8_t kind)>;
  static constexpr std::chrono::milliseconds kWindow{120};

  explicit SfxTrigger(Player player) : player_(std::move(player)) {}

  // Plays `kind` through the player or drops it. True when it was played.
  bool play_sfx(uint8_t kind, SfxSwitches switches, Instant now);

 private:
  Player player_;
  // Last accepted play per gap slot: kind 0, kind 5, kinds 9 and 10.
  std::array<std::optional<Instant>, 3> gap_slots_{};
  std::optional<Instant> last_at_;
  uint8_t last_priority_ = 0;
};

}  // namespace zuna::store
