// The set-first ordering of user ids: ids in the set come before the others, each group keeping
// its relative order (the voice-room view orders a room's users this way).
#pragma once

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace zuna::records {

inline void set_first(std::vector<std::string>& ids, const std::unordered_set<std::string>& set) {
  std::stable_partition(ids.begin(), ids.end(), [&](const std::string& id) { return set.contains(id); });
}

}  // namespace zuna::records
