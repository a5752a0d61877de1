/*
 * Moves the event form's day and start time one step per button press. `step_schedule` lends the
 * form's unsigned minute to `adjust_event_schedule` as a signed value, then writes it back and
 * asks for a redraw.
 */
#include "zuna-app/src/eventos/schedule.hpp"

#include <algorithm>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::eventos {

void adjust_event_schedule(int64_t& day, int64_t& minute, ScheduleStep step) {
  switch (step) {
    case ScheduleStep::day_previous: day = std::max<int64_t>(day - 1, 0); return;
    case ScheduleStep::day_next: day = std::min<int64_t>(day + 1, 365); return;
    // The subtraction may go below zero, which is why the minute is signed here: day 3 at minute 5
    // becomes -10, then minute 1430 of day 2.
    case ScheduleStep::time_previous:
      minute -= 15;
      if (minute < 0) {
        minute += 1440;
        day = std::max<int64_t>(day - 1, 0);
      }
      return;
    case ScheduleStep::time_next:
      minute += 15;
      if (minute >= 1440) {
        minute -= 1440;
        day += 1;
      }
      return;
  }
}

void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleStep step) {
  auto& f = shell.event_form;
  int64_t minute = static_cast<int64_t>(f.start_minute);
  adjust_event_schedule(f.day_offset, minute, step);
  f.start_minute = static_cast<uint64_t>(minute);
  shell.controls.event_form_error.reset();
  cx.notify();
  shell::with_store(cx.app(), shell.core(), [](Store& s) { ui::ask_sfx(s, 3); });
}

}  // namespace zuna::eventos
