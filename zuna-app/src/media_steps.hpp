// The notifies of Core that the media poll sends for a new media snapshot alone (the levels, who
// talks, the round trip: up to 30 a second in a call), so a view that shows none of it can tell
// such a notify from a change of the Store. Notifies of one entity within one update are merged
// into one; every notify of Core is counted (`gui::count_notifies`), so a Store change merged
// with a step (a timer's in the same pass, before or after it) is not taken for the step.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>

#include "gui/src/app.hpp"

namespace zuna {

// The notifies of Core counted so far (a view's starting point for `media_step_alone`).
uint64_t core_notify_calls(const gui::App& app, gui::EntityId core);
// Whether the notifies of Core since `seen` were one media step alone; `seen` moves to now.
bool media_step_alone(const gui::App& app, gui::EntityId core, uint64_t& seen);

}  // namespace zuna
