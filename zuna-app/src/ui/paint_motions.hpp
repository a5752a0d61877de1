// Clock-driven drawings that repaint only their own pixels: a canvas painted as a paint-only
// motion (`motion_canvas`: the ringing card's ring, Home's live dots over the kept page), and a
// looping fade in a small view of its own (`pulse_view`).
//
// Thread contract: UI thread.
//
// Decisions:
// - A canvas that asks for paint frames renders its view at every frame the window builds.
//   `motion_canvas` paints through a callback too, but notes itself as a paint-only motion
//   (gui/src/paint_motion.hpp): its steps are paint frames that run its paint alone, and a kept
//   view holding it paints it again in place of copying its range, so its view stays kept. Its
//   callback must paint as many primitives at each step while its layout holds; a step that
//   paints another number makes the views holding it render once.
// - The callback says when its pixels next change (never sooner than it asks), or nothing when
//   it painted nothing that moves: then no frame is asked for.
// - Inside a running motion (the card's entrance around the ring) it asks for nothing: that
//   motion's steps paint it again, and its own ask comes with the render that ends it.
// - Its content must hold no view and no canvas asking for frames: it then keeps its enclosing
//   views rendering, as `gui::pulse` does.
// - `pulse_view`: a view holding a motion in its own share is not kept around a nested view
//   that renders (its copies would hold the motion's old step). A fade inside a modal with
//   inputs, say, sits in a view of its own that renders with every frame the window builds (a
//   dot's worth), and the modal is kept around it and the inputs; its steps render nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "gui/src/pulse.hpp"

namespace zuna::ui {

// Paints at the box's bounds; returns how long until its pixels next change.
using MotionPaint = std::function<std::optional<gui::Duration>(gui::Bounds, gui::Window&)>;

// `box` lays the canvas out (and paints under it); `paint` draws over it at every step.
gui::AnyElement motion_canvas(gui::Div box, MotionPaint paint);

// `content` faded by `pulse` inside a view of its own, one per `id` and app; `look` is a digest
// of what `content` draws: another look makes a new view. A view unplaced for a while is
// dropped (ui/keyed_views.hpp).
gui::AnyElement pulse_view(const std::string& id, uint64_t look, std::function<gui::AnyElement()> content,
                           gui::Pulse pulse);
// The pulse views the current app keeps (for tests).
size_t pulse_view_count();

// A round box filled with `fill` under an opacity layer at `opacity` (pushed at every step,
// as `gui::pulse` does), for a motion canvas that fades a dot.
void paint_faded_dot(gui::Window& w, gui::Bounds b, gui::Hsla fill, float opacity);

// The fade most of the app's pulses share: full at the period's ends, `1 - depth` at its middle,
// eased by a cosine.
float cosine_fade(float phase, float depth);

}  // namespace zuna::ui
