// Local calendar days of instants, by the device's zone (TZ): the start of today or of a day
// some days away, and how many local days lie between two instants. Shared by the views whose
// labels name the day and the ad schedule's days.
//
// Thread contract: any thread (localtime_r and mktime only).
#pragma once

#include <cstdint>
#include <optional>

namespace zuna {

// The local day of an instant (days since 1970-01-01 of its local date); none out of range.
std::optional<int64_t> local_day_of(int64_t instant_ms);

// Local midnight (or 23:59 with `end_of_day`) of today plus `days`, in Unix ms; a skipped local
// time gives the first instant after the gap. 0 out of range.
int64_t local_day_start_ms(int64_t days, bool end_of_day, int64_t now_ms);

// Whole local days from today to the instant's local date; 0 out of the calendar's range.
int64_t local_days_from_today(int64_t instant_ms, int64_t now_ms);

}  // namespace zuna
