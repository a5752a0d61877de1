// Layered-look pieces: the glass card, the backdrop-blur layer, corner rings and the file-drop
// panel.
#pragma once

#include <string>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna::ui {

struct GlassCard {
  gui::Div card;
  float radius;   // 18
  float padding;  // 28
};
GlassCard glass_card(gui::AnyElement child);
// The glass look alone (fill, hairline border, drop and inner shadows) on `d`: the glass card,
// the modal frame and the floating cards share it.
gui::Div glass_surface(gui::Div d);
// A full-size layer that blurs what is drawn behind it.
gui::AnyElement backdrop_blur(gui::Corners radii, float blur);
struct CornerFlags {
  bool top_left, top_right, bottom_right, bottom_left;
};
// Fills, in each flagged corner, the quarter ring between radius r and R around a centre 16 px
// in from both edges.
void paint_corner_rings(gui::Window& w, gui::Bounds bounds, CornerFlags flags, gui::Hsla color, float r, float R);
// The ring as a path (empty when no corner is flagged or the bounds are negative).
QPainterPath corner_rings_path(gui::Bounds bounds, CornerFlags flags, float r, float R);
// The file-drop overlay. While it is painted, a desktop drag leaving the window asks for a
// redraw, so the closing zone is drawn again with nothing else marking the window.
gui::Div drop_zone_panel(bool accepting, std::string title, std::string subtitle, float t, float inset,
                         float offset);

}  // namespace zuna::ui
