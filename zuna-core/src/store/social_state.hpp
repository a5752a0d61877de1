// What the feed, voice presence, roster and join-request modules keep in the Store.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/records/items.hpp"

#include <optional>
#include <utility>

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

// A community's member list as it is paged in: `shown` positions, each empty until its page
// arrives. Pages are row index / 100. The rows are sparse, by position: the server's `shown`
// never sizes an allocation.
struct MemberRoster {
  std::vector<records::MemberGroup> sections;
  std::map<uint64_t, records::MemberRow> rows;
  std::map<uint64_t, uint64_t> loaded_pages;                      // page -> generation
  std::map<uint64_t, std::pair<uint64_t, Instant>> requested_pages;  // page -> generation, when
  uint64_t shown = 0;
  uint64_t members = 0;
  uint64_t generation = 0;
  bool loaded = false;
};
inline constexpr uint64_t kRosterPage = 100;

// A page the shell opens next: "community" (its preview), "project" or "profile", with an id.
struct ViewRequest {
  std::string kind;
  std::string id;
  bool operator==(const ViewRequest&) const = default;
};

}  // namespace zuna::store
