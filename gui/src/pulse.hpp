// Pulse (`gui::pulse`): a looping fade applied where the element is painted, not by building it
// again: its primitives are drawn under an opacity layer at `opacity(phase)`, the phase running
// 0..1 once per period from the first frame that laid it out. The start time lives in element
// state under the id, as an entrance's does: a new id starts again.
//
// Thread contract: UI thread.
//
// Decisions:
// - Its steps run only its paint again (paint_motion.hpp): a paint frame repaints it alone, and a
//   kept view around it paints it again in place of copying its range, so the view it sits in is
//   neither rendered nor laid out for it. The layer is pushed at every step, even at full
//   opacity, so each step paints as many primitives as the last and the views around stay kept.
// - Steps come no closer than `frame_interval`: a slow fade of a small text looks the same at 30
//   a second as at the display's rate, for half the frames.
// - It never ends while shown; it stops asking for frames when no frame paints it (scrolled
//   out, or gone from the tree).
// - Like the animation clock it replaces, it ignores the app's reduced-motion flag: a pulse
//   says something is waiting, not that something moved in.
// - Its content must hold no view and no canvas that asks for frames (a subtree holding one
//   cannot be painted again on its own): it then keeps its enclosing views rendering, as an
//   animation element does.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "gui/src/element.hpp"

namespace gui {

struct Pulse {
  Duration period = std::chrono::milliseconds(1200);
  std::function<float(float phase)> opacity;  // 0..1
  Duration frame_interval = std::chrono::milliseconds(33);
};

class PulseElement final : public Element {
 public:
  PulseElement(AnyElement el, std::string id, Pulse p) : child_(std::move(el)), id_(std::move(id)), pulse_(std::move(p)) {}
  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override;
  // The layer's opacity at the app's time.
  float opacity(Window& w) const;

 private:
  AnyElement child_;
  std::string id_;
  Pulse pulse_;
  Instant start_{};
  LayoutId lid_ = 0;
  bool visible_ = false;
};

// `gui::pulse(label, "kicker", {1200ms, [](float t) { return 1 - 0.5f * t; }})`.
inline AnyElement pulse(AnyElement el, std::string id, Pulse p) {
  return AnyElement(PulseElement(std::move(el), std::move(id), std::move(p)));
}

}  // namespace gui
