// The rooms that keep no history (voice rooms): neither opening their chat nor the start-up
// prefetch asks the server for one.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "zuna-core/src/store/community.hpp"

namespace zuna::store {

// Each voice room of `communities` under its id and, where the id lacks it, also with its
// community in front (as read marks name it).
std::unordered_set<std::string> rooms_without_history(const std::vector<Community>& communities);

}  // namespace zuna::store
