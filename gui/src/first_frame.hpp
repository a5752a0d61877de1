// Work that waits for a window's first frame: what its pixels do not need (the app's desktop
// services, a bus question) runs once that frame is out, so none of it holds up the first pixels.
//
// Thread contract: UI thread.
//
// Decisions:
// - Posted from the frame's end, so it runs after the present, outside the frame.
// - A window that draws nothing within `wait` (never exposed, minimised) runs it then, once; the
//   frame that runs it first cancels that fallback, so a prompt frame leaves no timer behind.
// - Without a window it runs at the event loop's next turn.
// - The work is held by the window's frame callback and the fallback timer; whichever runs
//   first takes it, and it goes with the app when neither ran.
#pragma once

#include <functional>

#include "gui/src/app.hpp"

namespace gui {

class Window;

void after_first_frame(App& app, Window* window, Duration wait, std::function<void(App&)> work);

}  // namespace gui
