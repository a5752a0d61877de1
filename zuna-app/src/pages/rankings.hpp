// The ranking page: the creators boards (board chips, the podium of the first three and the
// rows after them) and the communities board, behind two tabs.
//
// Thread contract: UI thread. Requests run after the frame, never inside the render.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::pages {

gui::AnyElement RankingsPage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// What the creators board's body shows.
enum class BoardBody : uint8_t { signed_out, loading, failed, unavailable, empty, entries };
BoardBody board_body(const Store& store);
// The podium's order on a wide window (2 | 1 | 3) and its column heights.
bool podium_side_by_side(float width);
float podium_height(uint32_t position);
// Voice hours with one decimal below ten hours' worth of seconds rounding, none from 10 h.
std::string voice_hours_text(int64_t secs, bool english);

}  // namespace zuna::pages
