#include "zuna-base/src/local_day.hpp"

#include <ctime>

#include "zuna-base/src/civil_date.hpp"

namespace zuna {

namespace {

constexpr int64_t kFirstCalendarDay = days_from_civil(-262'144, 1, 1);
constexpr int64_t kLastCalendarDay = days_from_civil(262'143, 12, 31);

// Seconds of a local wall time counted as if every day had 86,400 s: comparable, not an instant.
int64_t wall_key(const std::tm& tm) {
  return days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) *
             86'400 +
         tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::optional<int64_t> wall_of(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!::localtime_r(&tt, &tm)) return std::nullopt;
  return wall_key(tm);
}

// The instant of local day `day` at `secs` past midnight: the earlier of two, or the first
// instant whose wall time is past it when it falls in a gap; none out of range.
std::optional<int64_t> local_or_after_gap(int64_t day, int64_t secs) {
  const CivilDate c = civil_from_days(day);
  const int64_t target = day * 86'400 + secs;
  std::optional<int64_t> exact, lo, hi;
  for (int dst : {0, 1}) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(c.year - 1900);
    tm.tm_mon = static_cast<int>(c.month - 1);
    tm.tm_mday = static_cast<int>(c.day);
    tm.tm_sec = static_cast<int>(secs);
    tm.tm_isdst = dst;
    const int64_t t = static_cast<int64_t>(::mktime(&tm));
    const auto w = wall_of(t);
    if (!w) continue;
    if (*w == target && (!exact || t < *exact)) exact = t;
    if (!lo || t < *lo) lo = t;
    if (!hi || t > *hi) hi = t;
  }
  if (exact) return exact;
  if (!lo) return std::nullopt;
  // A gap: the first second whose wall time is at or past the target.
  int64_t a = *lo - 86'400, b = *hi + 86'400;
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    const auto w = wall_of(m);
    if (w && *w >= target) {
      b = m;
    } else {
      a = m + 1;
    }
  }
  return a;
}

}  // namespace

std::optional<int64_t> local_day_of(int64_t instant_ms) {
  const std::time_t t = static_cast<std::time_t>(instant_ms / 1000 - (instant_ms % 1000 < 0));
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return std::nullopt;
  const int64_t day =
      days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
  // The C library reaches far past the years a date is written in; the calendar ends there.
  if (day < kFirstCalendarDay || day > kLastCalendarDay) return std::nullopt;
  return day;
}

int64_t local_day_start_ms(int64_t days, bool end_of_day, int64_t now_ms) {
  const auto today = local_day_of(now_ms);
  if (!today) return 0;
  const auto t = local_or_after_gap(*today + days, end_of_day ? 86'340 : 0);
  return t ? *t * 1000 : 0;
}

int64_t local_days_from_today(int64_t instant_ms, int64_t now_ms) {
  const auto day = local_day_of(instant_ms);
  const auto today = local_day_of(now_ms);
  if (!day || !today) return 0;
  return *day - *today;
}

}  // namespace zuna
