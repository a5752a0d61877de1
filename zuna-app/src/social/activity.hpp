// The activity block of a profile: hours in voice this week, the day streak, communities in
// common, a 13-week chart of voice time per day and the latest milestone.
//
// Decisions:
// - The server's day list is trusted only so far: the chart keeps at most the last 371 entries
//   (53 weeks), and draws nothing when its first day or today falls outside years 1970-9999, so
//   a wrong "today" or a huge list never overflows the day arithmetic or builds unbounded cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-core/src/store/feed.hpp"

namespace zuna::social {

inline constexpr size_t kChartMaxDays = 371;

struct CivilDay {
  int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};
CivilDay civil_from_days(int64_t days);
// Monday 0 .. Sunday 6.
unsigned weekday_of(int64_t days);

// "1,5" / "1.5" under ten hours, else the nearest whole number.
std::string hours_figure(int64_t week_secs, bool english);
// The fill opacity of a day cell for `secs` of voice.
float cell_opacity(int64_t secs);

struct ChartGrid {
  int64_t first = 0;   // the first day with a value
  int64_t today = 0;   // the last
  int64_t monday = 0;  // the Monday the grid starts on
  size_t columns = 0;
  std::vector<int64_t> secs;  // per day from `first`
  // The month label of each column (0-11), or none where it repeats the previous one.
  std::vector<std::optional<unsigned>> months;
};
// None when the dates fall outside years 1970-9999.
std::optional<ChartGrid> chart_grid(const std::vector<int64_t>& days, int64_t today);

// The block, or none when the user has no activity record.
std::optional<gui::AnyElement> activity_block(const std::optional<store::ProfileStats>& stats, bool english,
                                              bool own);

}  // namespace zuna::social
