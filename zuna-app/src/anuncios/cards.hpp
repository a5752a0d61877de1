// The ads modal's campaign list: one card per campaign with its payment buttons, and the
// dates the ads views show.
//
// Thread contract: UI thread.
//
// Decisions:
// - Offline, Pay and the refund buttons change nothing (no "Abrindo" left behind) and show
//   the account module's needs-a-connection notice.
// - The list page is the ads editor's `view` 0; the report button moves it to `view` 2 with the
//   campaign id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
namespace store {
struct AdCampaign;
}
namespace shell {
struct Routes;
}
}  // namespace zuna

namespace zuna::anuncios {

// "19 de dez de 2025" / "Dec 19, 2025" in the local zone; empty out of the calendar's range.
std::string date_label(int64_t ts_ms, bool english);

// The payment state: the order's when there is one, else the billing text.
std::string payment_state(const store::AdCampaign& c);
// Whether the card offers Edit.
bool editable(const store::AdCampaign& c);

std::vector<gui::Div> AdsPaymentButtons(const store::AdCampaign& c, bool english, gui::WeakEntity<Shell> shell,
                                        const std::string& paying);
gui::Div AdsCampaignCard(const store::AdCampaign& c, bool english, gui::WeakEntity<Shell> shell,
                         const std::string& paying);

// The cards page of the ads modal; fills its entry of the modal layer.
gui::AnyElement AdsListPage(Shell& shell, float max_height, gui::Context<Shell>& cx);
void install_ads_views(shell::Routes& r);

}  // namespace zuna::anuncios
