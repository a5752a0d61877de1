/*
 * Turns the app clock into a looping opacity for a child: layout settles the start time and layout
 * id, prepaint derives visibility from that id, and paint relies on both.
 */
#include "gui/src/pulse.hpp"

#include <algorithm>
#include <cmath>

#include "gui/src/paint_motion.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/window.hpp"

namespace gui {

float PulseElement::opacity(Window& w) const {
  const double period = std::chrono::duration<double>(pulse_.period).count();
  // With a 1200 ms period, 1500 ms after the start gives t = 1.25 and so phase 0.25; a zero period
  // or a clock behind the start gives 0.
  const double t = period > 0 ? std::max(0.0, std::chrono::duration<double>(w.app().now() - start_).count()) / period : 0;
  const float phase = float(t - std::floor(t));
  return std::clamp(pulse_.opacity ? pulse_.opacity(phase) : 1.f, 0.f, 1.f);
}

LayoutId PulseElement::request_layout(Window& w) {
  uint64_t gid = w.enter_element(&id_);
  auto& start = w.element_state<std::optional<Instant>>(gid);
  if (!start) start = w.app().now();
  start_ = *start;
  lid_ = child_->request_layout(w);
  w.exit_element();
  return lid_;
}

void PulseElement::prepaint(Window& w, Point o) {
  child_->prepaint(w, o);
  visible_ = w.in_view(w.layout_engine().bounds(lid_).offset(o));
}

void PulseElement::paint(Window& w) {
  const size_t first = w.scene().size(), requests = paint_request_count(w);
  const uint64_t views = views_painted(w);
  w.push_opacity(opacity(w));
  ++detail::motion_frame(&w).running;
  child_->paint(w);
  --detail::motion_frame(&w).running;
  w.pop_opacity();
  // Either count differs from its value before the child painted if the child requested a frame or
  // painted a view; paint-only motion is then not registered.
  if (paint_request_count(w) != requests || views_painted(w) != views) {
    w.note_uncacheable();
    if (visible_) request_animation_frame(w, pulse_.frame_interval);
    return;
  }
  note_paint_motion(w, this, first, visible_, pulse_.frame_interval);
}

}  // namespace gui
