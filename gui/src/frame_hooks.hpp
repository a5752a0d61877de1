// Work a window runs around each frame it builds, whatever renders in it.
//
// Thread contract: UI thread.
//
// Decisions:
// - The window's root view may be kept around its dirty nested views (retained.hpp), so work
//   every built frame needs (a frame-time mark, a sweep of native children over the frame's
//   bounds, fetching what the frame's views asked for) cannot live in the root's render.
// - One set of hooks per window, set by the program's own set-up; paint frames (canvases
//   repainted alone) run neither.
// - `start` runs before the frame's tree is built, `end` after it is painted and before it is
//   rasterised, both inside the frame's update batch: `Window::on_next_frame` from `end` runs at
//   the frame's end, as one asked for while rendering does.
#pragma once

#include <functional>

namespace gui {

class App;
class Window;

struct FrameHooks {
  std::function<void(Window&, App&)> start;
  std::function<void(Window&, App&)> end;
};

void set_frame_hooks(Window& w, FrameHooks hooks);

}  // namespace gui
