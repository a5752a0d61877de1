/*
 * Works out the next local midnight and how long a wake waiting for it should still sleep.
 */
#include "zuna-app/src/ui/wake_once.hpp"

#include <algorithm>

namespace zuna::ui {

int64_t next_local_midnight_ms(int64_t now_ms) { return local_day_start_ms(1, false, now_ms); }

namespace detail {

std::optional<std::chrono::milliseconds> midnight_wait(int64_t day, int64_t now_ms) {
  const std::optional<int64_t> today = local_day_of(now_ms);
  if (!today || *today != day) return std::nullopt;
  // The 5 ms land just past midnight: at 23:30 the wait is 30 minutes and 5 ms, at 20:00 the
  // one-hour cap.
  const auto until = std::chrono::milliseconds(next_local_midnight_ms(now_ms) - now_ms + 5);
  return std::clamp(until, std::chrono::milliseconds(1), kMidnightRecheck);
}

}  // namespace detail

}  // namespace zuna::ui
