// Canvas-drawn icons (clock, add-reaction face, push-pin), the spinner ring, the bounds probe
// and the shared paint callbacks (corner masks, glow rings, viewport tracking).
//
// Icons are drawn on a 24-unit grid scaled to the size s from the element's top-left corner,
// stroked 2 units wide; only the origin of the bounds is read, never their size.
//
// Decisions:
// - The spinner's ring asks for paint frames, and a view whose own share holds a canvas that
//   does is rendered with every frame the window builds (a kept view is not painted again).
//   Inside a view that would otherwise be kept (the call's chips, a tile, the apps stage) it is
//   a view of its own (`spinner_view`): that view renders with each frame, and the views around
//   it are kept around it (its paint frames in between leave them kept: gui/retained.hpp).
#pragma once

#include <QPainterPath>
#include <memory>
#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna::ui {

struct IconStroke {
  QPainterPath path;
  float width;
  Qt::PenCapStyle cap = Qt::FlatCap;
};
std::vector<IconStroke> clock_paths(gui::Point origin, float s);
std::vector<IconStroke> add_reaction_paths(gui::Point origin, float s);
std::vector<IconStroke> pin_paths(gui::Point origin, float s);

void paint_clock(gui::Window& w, gui::Bounds b, gui::Hsla color, float s);
void paint_add_reaction(gui::Window& w, gui::Bounds b, gui::Hsla color, float s);
void paint_pin(gui::Window& w, gui::Bounds b, gui::Hsla color, float s);
// s x s canvas elements carrying those painters, declared still (their pixels follow their
// bounds alone), so the view around one is kept between the frames it does not change.
gui::AnyElement clock_icon(gui::Hsla color, float s);
gui::AnyElement add_reaction_icon(gui::Hsla color, float s);
gui::AnyElement pin_icon(gui::Hsla color, float s);

// Angle in radians of the spinner head's start at time t (one turn per 0.8 s).
float spinner_angle(gui::Instant t);
void paint_spinner(gui::Window& w, gui::Bounds b, float d);
gui::AnyElement spinner(float d);
// The spinner as a view of its own, one per `key` and app (a key names one place on screen:
// the same view is never placed twice in a frame). Without an app, the plain spinner.
gui::AnyElement spinner_view(const std::string& key, float d);
// The spinner views the current app keeps (for tests); one unplaced for a while is dropped.
size_t spinner_view_count();

// The probe stores its laid-out bounds into the cell at every prepaint.
gui::AnyElement bounds_probe(std::shared_ptr<gui::Bounds> cell);

// Rail: all four corners, ring 16 to 18.3, in on_paper. Shell root: top-left of a 17 x 17 box.
void rail_corner_masks(gui::Bounds b, gui::Window& w);
void shell_corner_mask(gui::Bounds b, gui::Window& w);

struct GlowParams {
  float inset, step, peak, sigma, width, height, outline;
};
GlowParams glow_params(float level, float tile_w, float tile_h);
// Opacity of ring k (1..12); below 0.002 the ring is skipped.
float glow_ring_opacity(const GlowParams& g, int k);
// The raster renderer draws the glow as one picture; the GPU (and tests, to compare) as rings.
void glow_rings(const GlowParams& g, gui::Bounds canvas, gui::Window& w);
void glow_ring_quads(const GlowParams& g, gui::Bounds canvas, gui::Window& w);

// The viewport size last seen at paint (0, 0 before the first).
gui::Size viewport_size_cell();
// Stores the window's viewport size; asks for another frame when it changed.
void track_viewport_size(gui::Window& w);

}  // namespace zuna::ui
