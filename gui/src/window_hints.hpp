// Hints for a window the user must not reshape: fixed at its current size (no resizing, so no
// maximise either), no minimise button, and no title bar to drag it by. Combine with
// `WindowOptions::client_decorations` and `focus = false` for a small always-placed panel.
//
// Thread contract: UI thread.
#pragma once

#include "gui/src/window.hpp"

namespace gui {

void fix_window_in_place(Window& w);
// Whether the window can be resized by the user (false after `fix_window_in_place`).
bool window_resizable(const Window& w);

}  // namespace gui
