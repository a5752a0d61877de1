// The creator dashboard (the "creator" modal): payouts, the communities that charge a
// subscription with their price chips, ticketed events and a monthly estimate. Owns no state:
// every figure comes from the store and every change goes back as a gateway message followed by
// a fresh dashboard request.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-core/src/records/items.hpp"

namespace zuna {
class Shell;
}

namespace zuna::social {

// Sum of price × subscribers over the paid communities, in centavos; every product and the sum
// saturate at the 64-bit bounds instead of wrapping.
int64_t monthly_estimate(const std::vector<records::PaidCommunity>& communities);

gui::AnyElement CreatorDashboard(Shell& shell, float max_height, gui::Context<Shell>& cx);

// Fills the modal layer's creator entry.
void install_creator_modal();

}  // namespace zuna::social
