#pragma once
// Relative times, durations and calendar dates.
//
// Instants and ages are signed milliseconds (instants from the Unix epoch), durations signed
// seconds. The functions never read the clock: callers pass `now`. Local dates use the C
// library's time-zone database for the zone in TZ (re-read on every call, so a changed TZ takes
// effect at once); month names come from the text tables, never from the C locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// How long ago `instant` was at `now`: "há 5 min." / "5 min. ago", "ontem" / "yesterday".
// Seconds are rounded halves away from zero and at least 1, so a future instant reads "1 sec.".
std::string relative_time(std::int64_t instant_ms, std::int64_t now_ms, Lang lang);
// Age of an activity item: "agora" / "now", "5 min" / "5m", "3 h" / "3h", "2 d" / "2d".
std::string short_ago(std::int64_t age_ms, Lang lang);
// Length of a session: "1 min" / "1m" at least, "1 h 05" / "1h 05m", "2 h" / "2h".
std::string duration(std::int64_t secs, Lang lang);

std::string today_at(std::string_view time, Lang lang);
std::string tomorrow_at(std::string_view time, Lang lang);
std::string starts_in(std::string_view wait, Lang lang);

// The local calendar date: "14 de novembro de 2023" / "November 14, 2023". A value below
// 1,000,000,000,000 is taken as seconds. Empty when the date cannot be represented.
std::string local_datetime_from_ms(std::int64_t value, Lang lang);
// The calendar date of an RFC 3339 date-time (in the local zone) or of a "YYYY-MM-DD" date
// (possibly followed by more text after its tenth byte); empty for anything else.
std::string format_date(std::string_view text, Lang lang);
// The month's name from the account table: 1 "janeiro" / "January" .. 12 "dezembro" /
// "December"; empty outside 1..12.
std::string_view month_name(int month, Lang lang) noexcept;
// The month's short name: 1 "jan" / "Jan" .. 12 "dez" / "Dec"; empty outside 1..12. A view
// that shows it in capitals upper-cases it itself.
std::string_view month_abbrev(int month, Lang lang) noexcept;

}  // namespace zuna::texts
