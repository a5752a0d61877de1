// The navigation rail: Home, the fixed entries (Messages, Explore, Ranking, Apps, Ads), the
// scrolling list of communities with their unread, call and voice marks, create-or-join and
// the user's avatar. A pure render over the store; every change happens in its click handlers.
//
// Thread contract: UI thread.
//
// Decisions:
// - The tiles' corner-mask outlines are kept per thread by the tile's and its marks' boxes
//   (512 at most, then all dropped): they change only when a tile or a mark moves.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/routes.hpp"

namespace zuna {
class Store;
}

namespace zuna::trilho {

using shell::Cx;

gui::AnyElement navigation_rail(Shell& shell, const Store& s, Cx& cx);
// The corner masks of the community tiles, painted over the rail where its entries lie, last in
// the rail: a still canvas, so the rail and the root around it can be kept from frame to frame.
gui::AnyElement rail_masks(const Store& s);

// One fixed entry: icon, label, selected look, the lime call dot and the unread badge.
gui::Div rail_tile(std::string id, std::string_view icon, std::string label, bool selected, bool dot,
                   uint32_t count);

// The Ads entry shows for a staff account or after a snapshot that carried ads.
bool shows_ads(const Store& s);
// Messages: the badge of the unread total, else the dot of an outgoing call.
struct MessagesMarks {
  uint32_t count = 0;
  bool dot = false;
};
MessagesMarks messages_marks(const Store& s);
// The conversation a Messages click opens: the open one when already there, else the user
// an outgoing call is ringing, else none.
std::optional<std::string> messages_target(const Store& s);

}  // namespace zuna::trilho
