// Hover under a pointer that stays still while the wheel scrolls content beneath it.
//
// Thread contract: UI thread (the window's).
//
// Decisions:
// - A wheel step that a list or scroll container took holds hover off: at once every hovered
//   element leaves (its leave events run before the wheel's frame is built, so they cost no
//   frame of their own), and while the wheel keeps moving nothing is hovered, so rows passing
//   under the pointer neither re-render their views nor replay hover entrances. Each step of a
//   scroll is one frame.
// - The hold ends when the wheel rests (`kWheelRest` without a step) with one hover pass over
//   the last frame's hit areas: the element now under the pointer is entered, and its listeners
//   can tell (`hover_after_wheel`) that the wheel brought it there, to show their hover state
//   without an entrance. A pointer move to another place, a press or the pointer leaving the
//   window end the hold at once (the move's own hover pass is then an ordinary one).
// - The cursor still follows what is under the pointer during the hold.
#pragma once

#include <chrono>

#include "gui/src/app.hpp"

namespace gui {

class Window;

inline constexpr Duration kWheelRest = std::chrono::milliseconds(150);

// True while the hover events of the pass that ends a wheel's hold are dispatched.
bool hover_after_wheel(const Window& w);
// True while a wheel step holds hover off (the wheel has not rested, the pointer not moved).
bool hover_held_by_wheel(const Window& w);

}  // namespace gui
