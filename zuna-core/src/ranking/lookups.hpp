// Lookups shared by the rankings' requests and views: whose account is signed in and the
// cached list of the selected board.
#pragma once

#include <string>

#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna {
class Store;
}

namespace zuna::ranking {

// The signed-in account's `sub` (empty when the account value holds none).
std::string account_sub(const Store& s);
// The cache slot of the selected board and time window; none before its first request.
const RankingSlot* current_slot(const Store& s);

}  // namespace zuna::ranking
