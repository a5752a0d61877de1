// The room page's backdrop: the room art bleeding 40 px past every edge over a very dark
// colour, a black scrim at 16 % and the four edge shades, drawn as one picture.
//
// Decisions:
// - The three layers never move while the page is shown, but tiles, rings and video repaint
//   over them every frame: composed once per art, size and scale, they cost one copy per
//   repaint instead of a picture, a fill and four gradients (Qt's slowest fill) each time.
// - The last two compositions are kept per UI thread (the room page and the call page can be
//   shown at once); anything else is made again.
#pragma once

#include <string>

#include "gui/src/element.hpp"

namespace zuna::voice {

// A layer covering its parent (absolute, 100 % x 100 %) that paints the backdrop of `art`
// (an asset path).
gui::AnyElement room_backdrop(std::string art);

}  // namespace zuna::voice
