// Slider tracks: the pointer's position over a track becomes a fraction 0..1, reported on a
// left press over the track and on every move with the left button held inside it. A slider
// keeps no state: it draws the value its page reads from the store.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "gui/src/input.hpp"

namespace zuna::ui {

// clamp((x - left) / width, 0, 1); a track of 1 px or less divides by 1.
float slider_fraction(float x, float left, float width);

struct SliderTrack {
  gui::Bounds bounds;
  bool hovered = false;  // the track's hit area is under the pointer (or holds it)
};

// The press listener: a fraction for a bubble-phase left press over the hovered track, which
// then stops the press from reaching the elements below.
std::optional<float> slider_press(const SliderTrack& track, const gui::MouseDownEvent& e,
                                  gui::DispatchPhase phase);
// The drag listener: a fraction while the left button is held and the pointer is inside the
// track's rectangle (half-open on the right and bottom edges). No release step: the last
// report is the value.
std::optional<float> slider_drag(const SliderTrack& track, const gui::MouseMoveEvent& e,
                                 gui::DispatchPhase phase);

using SliderChange = std::function<void(float fraction, gui::Window&, gui::App&)>;
// A track element with both listeners; `id` names it (its bounds are read from the layout).
gui::Div slider_track(std::string id, SliderChange on_change);

}  // namespace zuna::ui
