// Paint frames at a lower rate than the display's, for small canvases that look the same at it
// (a spinner, typing dots): each of their frames costs a present and a damage pass, and at the
// display's rate a window showing one spinner kept a core busy.
#pragma once

#include "gui/src/window.hpp"

namespace gui {

// Called from a canvas's paint in place of Window::request_paint_frame: the next paint frame
// comes no sooner than `min_interval` after this one. When several canvases ask, the soonest
// decides, and that frame repaints them all. Outside a canvas's paint this is
// request_animation_frame.
void request_paint_frame(Window& w, Duration min_interval);

// An animation frame (a render) no sooner than `min_interval` from now, for slow motion that
// changes layout (a background drifting a few pixels a second). A sooner request, paced or
// not, wins. A zero interval is request_animation_frame.
void request_animation_frame(Window& w, Duration min_interval);

}  // namespace gui
