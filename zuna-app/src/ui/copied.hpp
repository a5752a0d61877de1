// Whether a "copied" mark still shows: the one predicate behind every copy button's feedback.
// Each view keeps its own window; a stamp later than now (the clock read before the stamp, or
// a stamp from another reading) counts as copied, so the mark never vanishes early.
#pragma once

#include <chrono>
#include <optional>

namespace zuna::ui {

inline bool copied_within(std::chrono::steady_clock::time_point at, std::chrono::steady_clock::time_point now,
                          std::chrono::nanoseconds window) {
  return now < at || now - at < window;
}

inline bool copied_within(const std::optional<std::chrono::steady_clock::time_point>& at,
                          std::chrono::steady_clock::time_point now, std::chrono::nanoseconds window) {
  return at && copied_within(*at, now, window);
}

}  // namespace zuna::ui
