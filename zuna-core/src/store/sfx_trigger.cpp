/*
 * Decides whether a requested interface sound is played and hands accepted kinds to the player.
 * play_sfx tests the switches and the priority table first, then the gap of the kind's slot, then
 * the 120 ms window shared by all kinds. Between calls it keeps the slot times and the time and
 * priority of the last sound played. The sfx_requests hook is separate, one per thread, and
 * play_sfx does not call it.
 */
#include "zuna-core/src/store/sfx_trigger.hpp"

#include "zuna-core/src/store/sfx_requests.hpp"

namespace zuna::store {

namespace {

using namespace std::chrono_literals;

// Marks unplayed kinds in the table; 0 cannot serve, being the real priority of kind 0.
constexpr uint8_t kNever = 0xFF;

// Interface kinds 0 to 27.
constexpr std::array<uint8_t, 28> kPriority = {
    0, 3, 4, kNever, 1, 3, 8, 9, 9, 5,       // 0-9
    5, 4, 4, kNever, 1, kNever, kNever, 6,   // 10-17
    kNever, kNever, 6, 6, 9, 7, 7, 2, 6, 6,  // 18-27
};

constexpr uint8_t kSoundboardPriority = 10;

// Gap slot of a kind: 0 for kind 0, 1 for kind 5, 2 shared by kinds 9 and 10.
std::optional<size_t> gap_slot(uint8_t kind) {
  switch (kind) {
    case 0: return 0;
    case 5: return 1;
    case 9:
    case 10: return 2;
    default: return std::nullopt;
  }
}

}  // namespace

std::function<void(uint8_t kind)>& sfx_requests() {
  thread_local std::function<void(uint8_t)> f;
  return f;
}

std::optional<uint8_t> sfx_priority(uint8_t kind) {
  if (kind >= kPriority.size()) return kSoundboardPriority;
  if (kPriority[kind] == kNever) return std::nullopt;
  return kPriority[kind];
}

std::optional<std::chrono::milliseconds> sfx_gap(uint8_t kind) {
  switch (kind) {
    case 0: return 2000ms;
    case 5: return 4000ms;
    case 9:
    case 10: return 1500ms;
    default: return std::nullopt;
  }
}

bool SfxTrigger::play_sfx(uint8_t kind, SfxSwitches switches, Instant now) {
  if (!switches.sounds) return false;
  const std::optional<uint8_t> priority = sfx_priority(kind);
  if (!priority) return false;
  if (kind == 4 && !switches.send_sound) return false;

  if (const auto slot = gap_slot(kind)) {
    std::optional<Instant>& last = gap_slots_[*slot];
    if (last && now - *last < *sfx_gap(kind)) return false;
    // Counted before the window check: a sound refused there still restarts its gap.
    last = now;
  }

  // Equal priority is refused too. Within 120 ms of kind 2 (priority 4), kind 5 (3) is dropped
  // while kind 6 (8) plays. A refused sound does not extend the window.
  if (last_at_ && (now < *last_at_ || now - *last_at_ < kWindow) && *priority <= last_priority_) {
    return false;
  }
  last_at_ = now;
  last_priority_ = *priority;
  if (player_) player_(kind);
  return true;
}

}  // namespace zuna::store
