// The gallery page: every element kind and style of the layer on one page, and a synthetic
// page sized like the main window for the frame benchmark.
#pragma once

#include "gui/src/element.hpp"

namespace gallery {

gui::AnyElement page();
// About `tiles` boxes with a text run each, in rows and columns, plus decoration.
gui::AnyElement synthetic_page(int tiles);

struct Gallery {
  gui::AnyElement render(gui::Window&, gui::Context<Gallery>&) { return page(); }
};

}  // namespace gallery
