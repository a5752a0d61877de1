// Motion: the cubic-bezier easing, keyed element animations, the entrance wrappers, the frame
// ticker and the per-thread animation clock of looping effects.
//
// Decisions:
// - Time is the app's clock (`gui::App::now`), so tests that advance a fake clock drive every
//   animation here; with no app on the thread the steady clock is used.
// - `animated` is the layer's keyed animation element (`gui::with_animation`) for frames that
//   build a new element from the progress: re-rendering continues it, a new id restarts it.
// - The clock registry is swept by the root view at the start of each render
//   (`begin_animation_frame`). Its readers are canvases that repaint themselves as paint-only
//   motions (gui::Window::request_paint_frame), so a clock read asks for no re-render: no view
//   re-renders the root to move a looping effect, and there is no driver that would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/animation.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna::ui {

struct CubicBezier {
  float x1, y1, x2, y2;
};
inline constexpr CubicBezier kStandardCurve{0.16f, 1.f, 0.3f, 1.f};

// The eased value at progress x, clamped to 0..1; x <= 0 gives 0 and x >= 1 gives 1.
float ease_cubic_bezier(CubicBezier c, float x);

gui::Instant now();

using gui::Animation;
inline Animation one_shot(gui::Duration d, CubicBezier c = kStandardCurve) {
  return {d, false, gui::cubic_bezier(c.x1, c.y1, c.x2, c.y2)};
}

// An element rebuilt every frame from the eased progress p of an animation keyed by `id`.
gui::AnyElement animated(std::string id, Animation a, std::function<gui::AnyElement(float p)> frame);

// Fades in while rising `offset_px` to its place over `ms`.
gui::AnyElement slide_in(std::string id, uint32_t ms, gui::Div element, float offset_px);
// List entrance: item i waits 80 i ms, then arrives over 900 ms from 18 px below.
gui::AnyElement stagger_in(std::string id, unsigned index, gui::AnyElement element);
// Timing of `stagger_in` for index i: delay and total in ms, and the eased progress at linear t.
struct StaggerTiming {
  float delay_ms;
  uint32_t total_ms;
  float progress(float t) const;
};
StaggerTiming stagger_timing(unsigned index);
// An empty box over the whole of its parent that keeps the window drawing frames while any
// part of that parent is in view (a corner box stopped once its corner scrolled out); nothing
// when inactive. Its parent must be `relative()` or the box it is to cover.
std::optional<gui::AnyElement> frame_ticker(std::string id, bool active);

// Phase in [0, 1) of the looping effect `key` with the given period (0 counts as 1 ms), read
// from a canvas that repaints itself.
float animation_clock(std::string_view key, uint64_t period_ms);
// The root view's duty at the start of its render: keys not read in the last frame are forgotten.
void begin_animation_frame();
// For tests and diagnostics.
struct AnimationClockStats {
  size_t keys;
  uint64_t generation;
};
AnimationClockStats animation_clock_stats();

}  // namespace zuna::ui
