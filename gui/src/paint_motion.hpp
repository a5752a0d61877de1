// Paint-only motions: an element whose pixels follow the clock through the primitives it paints
// (as many each time) while its layout stays put, such as an entrance (entrance.hpp). The window
// runs only its paint again: alone in a paint frame, and inside a kept view, which paints it
// again in place of copying its range (retained.cpp). Unlike a canvas asking for paint frames it
// leaves its enclosing views cacheable.
//
// Thread contract: UI thread, during a window's paint.
//
// Decisions:
// - The bookkeeping lives in the records it belongs to (a view log's `motions`, the window's
//   `MotionFrame`), so a view or window made where another was starts afresh.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/src/geometry.hpp"

namespace gui {

class Element;
class Window;

// From the element's paint, once it has painted [first, end of the scene). `visible`: the next
// frame may be a paint frame that runs that paint alone, no sooner than `min_interval` from now
// (zero: at once; the soonest asking decides, as for canvases).
void note_paint_motion(Window& w, Element* e, size_t first, bool visible, std::chrono::nanoseconds min_interval = {});
// From such a paint that found its motion over: the views around it render next frame.
void end_paint_motion(Window& w);
// Moves primitives [first, last) of the scene being painted by `d`.
void offset_scene(Window& w, size_t first, size_t last, Point d);
// Paint-frame requests noted in this frame so far, and views painted so far: whether a paint in
// between held either (such a subtree cannot be painted again on its own).
size_t paint_request_count(const Window& w);
uint64_t views_painted(const Window& w);

namespace detail {

struct KeptLog;

// A motion inside a view: its element and its primitive range relative to the view's first.
struct Motion {
  Element* element;
  size_t off, len;
};

// A view log's motions (`KeptLog::motions`, in paint order), or null when it has none.
const std::vector<Motion>* find_motions(const KeptLog* l);

// Per window, this frame.
struct MotionFrame {
  uint64_t views_painted = 0;
  bool ended = false;                // set by end_paint_motion
  int running = 0;                   // motions painting their content now (their canvases' asks go)
  std::vector<const Element*> noted;  // elements noted for a paint frame, in order
  std::vector<bool> in_place;        // the paint frame's splices that kept their length
  std::vector<const void*> spliced;  // kept views that painted their motions again
  // Not motions, but per window and frame as well, and kept out of window.hpp: the layout nodes
  // of boxes that paint nothing and take no input (a childless `flex_1` spacer), by node, in this
  // frame's tree and the last one's. A kept box that moved is harmless when it is one of them: its
  // copied primitives and hit areas hold nothing of its place (Window::build_tree).
  std::vector<char> inert, prev_inert;
  bool marking_inert = false;  // while the frame's own tree is laid out (not a measure, a tooltip)
};
MotionFrame& motion_frame(const Window* w);  // the window's own (window.cpp)

}  // namespace detail
}  // namespace gui
