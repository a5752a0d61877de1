// The sponsored card (a wide banner in the wall feed, a card with the picture on top in the wall
// preview and in the campaign editor's preview) and the glass "Sponsored" tag.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
struct Core;
namespace store {
struct SponsoredItem;
}
}  // namespace zuna

namespace zuna::anuncios {

// The glass pill with `text`, the window blurred behind it.
gui::Div sponsored_tag(std::string text);
// "mad-{campaign}"; its button "mad-b-{campaign}" reports the click through `Store::click_ad`.
gui::Div SponsoredCard(const store::SponsoredItem& item, bool english, bool framed, gui::WeakEntity<Core> core);
// The explore grid's tall card "xad-{campaign}": the whole card and its button "xad-b-{campaign}"
// report the click; the cover grows under the pointer, and `ticking` is set while that runs.
gui::Div ExploreSponsoredCard(const store::SponsoredItem& item, bool english, gui::WeakEntity<Core> core, bool& ticking);

}  // namespace zuna::anuncios
