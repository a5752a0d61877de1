/*
 * Turns presses and drags on a track into fractions for a callback. slider_press and slider_drag
 * decide from plain values whether an event counts, and slider_track wires them to an element. Its
 * listeners look up the laid-out bounds by id at each event, so a moved or resized track is
 * measured where it is now.
 */
#include "zuna-app/src/ui/slider.hpp"

#include <memory>

#include "gui/src/window.hpp"

namespace zuna::ui {

float slider_fraction(float x, float left, float width) {
  // With left 50 and width 200, a pointer at x = 100 gives 0.25.
  const float d = width > 1.0f ? width : 1.0f;
  const float f = (x - left) / d;
  // The negated test also sends NaN to 0, because comparisons with NaN are false.
  if (!(f >= 0.0f)) return 0.0f;
  return f > 1.0f ? 1.0f : f;
}

std::optional<float> slider_press(const SliderTrack& track, const gui::MouseDownEvent& e,
                                  gui::DispatchPhase phase) {
  if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left || !track.hovered)
    return std::nullopt;
  return slider_fraction(e.position.x, track.bounds.left(), track.bounds.size.width);
}

std::optional<float> slider_drag(const SliderTrack& track, const gui::MouseMoveEvent& e,
                                 gui::DispatchPhase phase) {
  if (phase != gui::DispatchPhase::Bubble || !track.hovered) return std::nullopt;
  // The button is checked on each move, so a release outside the track needs no handler: the next
  // move simply reports nothing.
  if (e.pressed_button != gui::MouseButton::Left) return std::nullopt;
  if (!track.bounds.contains(e.position)) return std::nullopt;
  return slider_fraction(e.position.x, track.bounds.left(), track.bounds.size.width);
}

namespace {

// The listeners run only for the element under the pointer, so the track counts as hovered
// while the pointer is over its laid-out rectangle.
std::optional<SliderTrack> track_of(gui::Window& w, const std::string& id, gui::Point at) {
  auto b = w.element_bounds(id);
  if (!b) return std::nullopt;
  return SliderTrack{*b, b->contains(at)};
}

}  // namespace

gui::Div slider_track(std::string id, SliderChange on_change) {
  // Both listeners share one callback object, so any state it holds is common to presses and
  // drags.
  auto change = std::make_shared<SliderChange>(std::move(on_change));
  // Copied before id is moved into the element, as the listeners need the same key.
  std::string key = id;
  return gui::div()
      .id(std::move(id))
      .on_mouse_down(gui::MouseButton::Left,
                     [key, change](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
                       auto track = track_of(w, key, e.position);
                       if (!track) return;
                       if (auto f = slider_press(*track, e, gui::DispatchPhase::Bubble)) {
                         w.stop_propagation();
                         (*change)(*f, w, app);
                       }
                     })
      .on_mouse_move([key, change](const gui::MouseMoveEvent& e, gui::Window& w, gui::App& app) {
        auto track = track_of(w, key, e.position);
        if (!track) return;
        if (auto f = slider_drag(*track, e, gui::DispatchPhase::Bubble)) (*change)(*f, w, app);
      });
}

}  // namespace zuna::ui
