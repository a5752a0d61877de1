// Animation: an element wrapped with an id, a duration, repeat and easing, rebuilt each frame
// by `fn(element, eased progress)`. The start time lives in element state under the id, so a
// new id starts a new animation; while one runs the window keeps requesting frames, and once
// every animation has ended no frame is requested. With the app's reduced-motion flag a one-shot
// animation shows its end state at once. An animation whose box is outside the visible area
// (scrolled away, clipped) asks for no frames until something else draws it in view; one with
// a frame interval asks for its frames that far apart.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/window.hpp"

namespace gui {

using Easing = std::function<float(float)>;

namespace detail {
// Layouts of elements that cannot be laid out a second time: an animation hands its content to
// the frame it builds, a nested view keeps per-place state. A list that lays a row out again
// (`List::keep_rows`) keeps only rows whose layout moved this count by nothing.
inline thread_local uint64_t single_layouts = 0;
}  // namespace detail

// Unit-bezier timing with control points (x1, y1), (x2, y2): Newton from t = x (at most 8
// steps, 1e-6), else 32 bisection steps; the result is clamped to [0, 1], inputs outside (0, 1)
// give exactly 0 or 1.
float ease_cubic_bezier(float x1, float y1, float x2, float y2, float x);
Easing cubic_bezier(float x1, float y1, float x2, float y2);
inline float linear(float t) { return t; }
inline float ease_out_cubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
inline float ease_in_out_cubic(float t) {
  return t < 0.5f ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
}

struct Animation {
  Duration duration = std::chrono::milliseconds(200);
  bool repeat = false;
  Easing easing = linear;
  // Frames no closer than this (zero: the display's rate), for slow motion that looks the same
  // at a few frames a second.
  Duration frame_interval{};
};

template <class E>
class AnimationElement final : public Element {
 public:
  using Frame = std::function<E(E, float)>;
  AnimationElement(E el, std::string id, Animation a, Frame fn)
      : el_(std::move(el)), id_(std::move(id)), anim_(std::move(a)), fn_(std::move(fn)) {}

  LayoutId request_layout(Window& w) override {
    ++detail::single_layouts;
    uint64_t gid = w.enter_element(&id_);
    auto& start = w.element_state<std::optional<Instant>>(gid);
    Instant now = w.app().now();
    if (!start) start = now;
    float total = float(std::chrono::duration<double>(anim_.duration).count());
    float elapsed = float(std::chrono::duration<double>(now - *start).count());
    float t = total > 0 ? elapsed / total : 1.f;
    bool running;
    if (anim_.repeat) {
      t = t - std::floor(t);
      running = true;
    } else {
      running = t < 1;
      t = std::min(t, 1.f);
    }
    if (w.app().reduced_motion() && !anim_.repeat) {
      t = 1;
      running = false;
    }
    running_ = running;
    built_ = AnyElement(fn_(std::move(el_), anim_.easing ? anim_.easing(t) : t));
    lid_ = built_->request_layout(w);
    w.exit_element();
    return lid_;
  }
  void prepaint(Window& w, Point o) override {
    Bounds b = w.layout_engine().bounds(lid_);
    if (running_) {
      if (w.in_view(b.offset(o))) request_animation_frame(w, anim_.frame_interval);
      // Out of view it asks for no frame, but a view kept around it would show its first
      // step for good: such a view renders again with the next frame that comes.
      else w.note_uncacheable();
    }
    built_->prepaint(w, o);
  }
  void paint(Window& w) override { built_->paint(w); }

 private:
  E el_;
  std::string id_;
  Animation anim_;
  Frame fn_;
  AnyElement built_;
  LayoutId lid_ = 0;
  bool running_ = false;
};

// `gui::with_animation(div().size(18), "knob", {250ms, false, cubic_bezier(...)},
//                      [](gui::Div d, float p) { return std::move(d.left(3 + 18 * p)); })`
template <class E, class F>
AnimationElement<std::decay_t<E>> with_animation(E&& el, std::string id, Animation a, F&& fn) {
  return AnimationElement<std::decay_t<E>>(std::forward<E>(el), std::move(id), std::move(a),
                                           std::forward<F>(fn));
}

}  // namespace gui
