// The animation clock's drawn mark (ui/motion.hpp), taken around one view's render.
//
// Thread contract: UI thread.
//
// Decision: a view that follows a digest of what it shows must still render with each tick
// of the animation clock while its own pixels read that clock (a pulsing dot): it swaps the
// mark out around its render to tell its own reads from the rest of the frame's, then puts
// the frame's back (a header of its own, so the many users of motion.hpp do not rebuild).
#pragma once

namespace zuna::ui {

// Sets this thread's "drawn with the animation clock" mark to `drawn`; returns what it was.
bool exchange_clock_drawn(bool drawn);

}  // namespace zuna::ui
