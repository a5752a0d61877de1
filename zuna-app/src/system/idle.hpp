// The desktop's idle time (no keyboard or pointer input), asked of the session's idle monitor
// over the session bus: GNOME's Mutter monitor first (milliseconds), then the freedesktop
// screen saver (seconds). The desktop integration may put its own reader behind the hook.
//
// Thread contract: blocking; run on the runtime's blocking pool, never on the UI thread.
#pragma once

#include <optional>

namespace zuna::sistema {

// Seconds; none when no monitor answers.
std::optional<double> read_idle_time();

}  // namespace zuna::sistema
