// The notifies of Core that the media poll sends for a new media snapshot alone (the levels, who
// talks, the round trip: up to 30 a second in a call), counted on this UI thread, so a view that
// shows none of it can tell such a notify from a change of the Store.
//
// Thread contract: UI thread (one count per thread).
#pragma once

#include <cstdint>

namespace zuna {

// Counts so far; the poll adds one just before its notify.
uint64_t media_step_notifies();

}  // namespace zuna
