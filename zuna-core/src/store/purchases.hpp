// What the purchase and creator replies keep: the creator dashboard.
#pragma once

#include <vector>

#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna::store {

struct CreatorDashboard {
  CreatorState creator;
  std::vector<records::PaidCommunity> communities;
  std::vector<records::TicketEvent> events;
  bool operator==(const CreatorDashboard&) const = default;
};

}  // namespace zuna::store
