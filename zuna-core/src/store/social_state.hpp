// What the feed, voice presence, roster and join-request modules keep in the Store.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

struct VoicePeek {
  std::vector<std::string> people;  // in the order received
  uint64_t total = 0;               // may exceed people.size()
  bool operator==(const VoicePeek&) const = default;
};

struct VoicePresence {
  std::map<std::string, VoicePeek> peeks;
  // When each community's people were last asked for; never removed.
  std::map<std::string, Instant> last_peek;
};

}  // namespace zuna::store
