// Entrance (`gui::entrance`): a one-shot fade and rise applied where the element is painted, not
// by building it again. Its box is laid out at its place from the first frame, so the layout
// (and a list's placement of it) never moves for the motion; its primitives are drawn under an
// opacity layer at the eased progress and moved down by what is left of the rise. The start
// time lives in element state under the id, as an animation's does: a new id starts again.
//
// Thread contract: UI thread.
//
// Decisions:
// - Its steps run only its paint again (paint_motion.hpp): a paint frame repaints it alone, and
//   a kept view around it paints it again in place of copying its range, so the view it sits
//   in is neither rendered nor laid out for it.
// - The rise goes by whole device pixels: text moved by a fraction is rasterised anew each step.
// - Hit areas and recorded bounds are at the final place throughout (the rise is a few pixels
//   and brief where it is used).
// - The motion's range keeps its length while it runs, so the kept ranges around it hold. The
//   paint that finds it over draws the end state in the layer once and asks for a render, which
//   draws the element without the layer: the end frame is the element built without the motion.
// - A subtree holding a view cannot be painted again on its own: it keeps its enclosing views
//   rendering every frame, as an animation element does. A canvas inside that asks for paint
//   frames (a ringing card's pulse) is painted by the entrance's steps while it runs, at their
//   time, and asks for its own once the entrance is over.
// - With the app's reduced-motion flag it shows the end state at once.
#pragma once

#include <chrono>
#include <string>

#include "gui/src/animation.hpp"

namespace gui {

struct Entrance {
  Duration duration = std::chrono::milliseconds(320);
  Easing easing = linear;
  float rise = 0;  // px below its place at the start
};

class EntranceElement final : public Element {
 public:
  EntranceElement(AnyElement el, std::string id, Entrance e)
      : child_(std::move(el)), id_(std::move(id)), entrance_(std::move(e)) {}
  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override;

 private:
  // The eased progress at the app's time; 1 once over (or with reduced motion).
  float progress(Window& w) const;
  AnyElement child_;
  std::string id_;
  Entrance entrance_;
  Instant start_{};
  LayoutId lid_ = 0;
  bool running_ = false, visible_ = false;
};

// `gui::entrance(row, "in-" + id, {320ms, ease, 8})`: fades in while rising 8 px to its place,
// once per id.
inline AnyElement entrance(AnyElement el, std::string id, Entrance e) {
  return AnyElement(EntranceElement(std::move(el), std::move(id), std::move(e)));
}

}  // namespace gui
