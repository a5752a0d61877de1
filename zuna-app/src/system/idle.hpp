// The desktop's idle time (no keyboard or pointer input), asked of the session's idle monitor
// over the session bus: GNOME's Mutter monitor first (milliseconds), then the freedesktop
// screen saver (seconds). The desktop integration may put its own reader behind the hook.
//
// Thread contract: blocking; run on the runtime's blocking pool, never on the UI thread.
#pragma once

#include <optional>

namespace zuna::sistema {

// Seconds; none when no monitor answers. On an X11 session (DISPLAY set, not Wayland) the X
// server's screen-saver extension answers instead.
std::optional<double> read_idle_time();
// Seconds since the last input on `display`; none without the extension or the server.
std::optional<double> query_x11_idle(const char* display);

}  // namespace zuna::sistema
