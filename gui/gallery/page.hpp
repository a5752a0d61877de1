// The gallery page: every element kind and style of the layer on one page, and a synthetic
// page sized like the main window for the frame benchmark.
#pragma once

#include "gui/src/element.hpp"

namespace gallery {

gui::AnyElement page();
// About `tiles` boxes with a text run each, in rows and columns, plus decoration.
gui::AnyElement synthetic_page(int tiles);
// Its parts, for a window that draws the rail and the tiles as views of their own:
// `synthetic_root().child(rail).child(tiles)` is the page.
gui::Div synthetic_root();
gui::AnyElement synthetic_rail();
gui::AnyElement synthetic_tiles(int tiles);

struct Gallery {
  gui::AnyElement render(gui::Window&, gui::Context<Gallery>&) { return page(); }
};

}  // namespace gallery
