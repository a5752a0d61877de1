/*
 * Fades a child in while lifting it to its laid-out place. Layout looks up the start time kept
 * under the id and decides whether the motion still runs; prepaint and paint rely on that flag, so
 * layout has to come first. Paint takes the progress afresh, shifts what the child has just drawn
 * and arranges the next step.
 */
#include "gui/src/entrance.hpp"

#include <algorithm>
#include <cmath>

#include "gui/src/paint_motion.hpp"
#include "gui/src/window.hpp"

namespace gui {

float EntranceElement::progress(Window& w) const {
  if (w.app().reduced_motion()) return 1;
  const float total = float(std::chrono::duration<double>(entrance_.duration).count());
  if (total <= 0) return 1;
  const float t = float(std::chrono::duration<double>(w.app().now() - start_).count()) / total;
  if (t >= 1) return 1;
  const float x = std::max(t, 0.f);
  return std::clamp(entrance_.easing ? entrance_.easing(x) : x, 0.f, 1.f);
}

LayoutId EntranceElement::request_layout(Window& w) {
  uint64_t gid = w.enter_element(&id_);
  auto& start = w.element_state<std::optional<Instant>>(gid);
  if (!start) start = w.app().now();
  start_ = *start;
  running_ = progress(w) < 1;
  lid_ = child_->request_layout(w);
  w.exit_element();
  return lid_;
}

void EntranceElement::prepaint(Window& w, Point o) {
  child_->prepaint(w, o);
  if (!running_) return;
  Bounds b = w.layout_engine().bounds(lid_).offset(o);
  // Early steps draw below the final box: one 28 high at y -30 with a rise of 8 reaches 6, so it
  // counts as in view.
  b.size.height += std::max(entrance_.rise, 0.f);
  visible_ = w.in_view(b);
}

void EntranceElement::paint(Window& w) {
  if (!running_) return child_->paint(w);
  const float p = progress(w);
  const size_t first = w.scene().size(), requests = paint_request_count(w);
  const uint64_t views = views_painted(w);
  w.push_opacity(p);
  ++detail::motion_frame(&w).running;
  child_->paint(w);
  --detail::motion_frame(&w).running;
  w.pop_opacity();
  const float scale = w.scale_factor() > 0 ? w.scale_factor() : 1;
  // With a rise of 8, scale 1.25 and p 0.75, 2.5 device pixels round to 3, which gives 2.4.
  const float dy = std::round((1 - p) * entrance_.rise * scale) / scale;
  if (dy != 0) offset_scene(w, first + 1, w.scene().size() - 1, {0, dy});
  if (p >= 1) return end_paint_motion(w);
  if (paint_request_count(w) != requests || views_painted(w) != views) {
    w.note_uncacheable();
    if (visible_) w.request_animation_frame();
    return;
  }
  note_paint_motion(w, this, first, visible_);
}

}  // namespace gui
