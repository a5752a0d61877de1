// My side of a voice room and the one direct call: the records the voice actions keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

// My current voice room; present only while I am in one.
struct VoiceSession {
  std::string channel;
  Instant joined_at{};
  bool muted = false;
  bool deafened = false;
  bool video = false;
  bool screen = false;
  bool operator==(const VoiceSession&) const = default;
};

// The one direct call in progress.
struct CallRecord {
  std::string peer;
  std::string peer_name;
  std::string room;
  Instant since{};
  bool outgoing = false;
  bool answered = false;
  bool video = false;
  bool operator==(const CallRecord&) const = default;
};

// The screen presets the video engine knows, in index order; anything else is "1440p60".
std::string_view effective_screen_preset(std::string_view pref);
uint8_t screen_preset_index(std::string_view preset);
// The interface sound of a soundboard sound; none for a name outside the table.
std::optional<uint8_t> soundboard_kind(std::string_view name);

}  // namespace zuna::store
