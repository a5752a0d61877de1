// The event form's day and time steppers.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
}

namespace zuna::eventos {

// The buttons of the day row ("evf-day") and the time row ("evf-time"), "-m" and "-p".
enum class ScheduleStep : uint8_t { day_previous, day_next, time_previous, time_next };

// The day stops at 0 and 365; the time wraps across midnight in steps of 15 minutes (the
// next step past 23:45 moves to the next day with no upper bound).
void adjust_event_schedule(int64_t& day, int64_t& minute, ScheduleStep step);
// A stepper button: the step, the form's message cleared, sound 3.
void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleStep step);

}  // namespace zuna::eventos
