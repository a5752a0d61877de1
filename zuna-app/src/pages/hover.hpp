// The hover clock of the rail pages: when each keyed card was last entered or left, and how far
// its hover animation has run. One table per UI thread.
//
// Decisions:
// - A key keeps only the changes still easing for some duration it is read with, at most a
//   few: older ones are folded into a start value per duration read, so a pointer wiggling on
//   a card for minutes holds a few changes, and easing on from the middle stays exact for every
//   duration read before the fold. A duration first read after a fold starts from the state the
//   folded changes left (a jump, for a reader that never drew the card before).
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::pages {

struct HoverValue {
  bool animating = false;
  float value = 0;
};

// Records a change of `key`'s hover; the same state again keeps its time.
void set_hover(std::string_view key, bool hovered);
// The eased progress towards the key's state over `duration_ms`: rising after an enter, falling
// after a leave, each from the value the change before had reached by then (a settled start
// gives the plain curve, so settled pictures are as they were); (false, 0) for a key never
// hovered. `animating` is false when there is nothing to ease (a card entered and left at one
// instant).
HoverValue hover_progress(std::string_view key, uint32_t duration_ms);
// The changes kept for `key` (tests): a settled key keeps none, a jittering one a few.
size_t hover_history(std::string_view key);
// Empties the table (a new app on this thread).
void reset_hover();

// Reports the element's hover to the clock and redraws the Shell on a change.
gui::Div hover_listener(gui::Div element, std::string key);

// The last child of a rounded card whose cover zooms on hover: a frame reaching `radius` outside
// the card in the page colour, so the card's clip keeps round corners over the grown picture. It
// takes no pointer events.
gui::Div corner_ring(float radius);

}  // namespace zuna::pages
