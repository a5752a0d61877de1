/*
 * Turns instants, ages and durations into short phrases, and instants or date texts into written
 * calendar dates. Instants pass through the local time zone before their year, month and day are
 * formatted, while a plain date is validated and written as it stands, with no zone applied. Both
 * paths end in the same date formatter. The parsers share a cursor that moves forward as each
 * piece is accepted, and an empty optional from them ends up as an empty text.
 */
#include "zuna-core/src/texts/times.hpp"

#include <cmath>
#include <ctime>
#include <optional>

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/units.hpp"
#include "zuna-base/src/civil_date.hpp"

namespace zuna::texts {

using detail::pick;
using detail::say;

namespace {

// The constant becomes 2^63 as a double, one more than an int64 can hold, so values from there up
// are clamped before a cast that would be undefined. Only the upper end is guarded; callers pass
// positive values.
std::int64_t round_to_int(double v) noexcept {
  const double r = std::round(v);
  if (r >= 9223372036854775807.0) return INT64_MAX;
  return static_cast<std::int64_t>(r);
}

// C++ division truncates toward zero; this steps down when there is a remainder and the signs
// differ, so floor_div(-1, 1000) is -1 rather than 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr bool is_leap(std::int64_t y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned days_in_month(std::int64_t y, unsigned m) noexcept {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

std::string calendar_date(std::int64_t year, int month0, int day, Lang lang) {
  // `month0` counts from 0 as in `tm_mon`, while `month_name` counts from 1. The English pattern
  // reorders the same arguments to put the month before the day.
  return say(lang, "{} de {} de {}", "{1} {0}, {2}", day, month_name(month0 + 1, lang), year);
}

// The local date of an exact instant in milliseconds.
std::string local_date_of_ms(std::int64_t ms, Lang lang) {
  // Flooring keeps an instant just before the epoch in the second it belongs to: -1 ms is second
  // -1, which can fall on the previous day.
  const std::int64_t secs = floor_div(ms, 1000);
  const std::time_t t = static_cast<std::time_t>(secs);
  ::tzset();
  std::tm tm{};
  // Fails when the year does not fit `tm_year`; the caller then gets an empty text.
  if (::localtime_r(&t, &tm) == nullptr) return {};
  return calendar_date(static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon, tm.tm_mday, lang);
}

// Reads exactly `count` digits at s[pos].
std::optional<unsigned> digits(std::string_view s, std::size_t& pos, std::size_t count) noexcept {
  // The cursor moves only on success, after all `count` characters have proved to be digits.
  if (pos + count > s.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  pos += count;
  return v;
}

bool expect(std::string_view s, std::size_t& pos, char c) noexcept {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// "YYYY-MM-DD(T|t| )HH:MM:SS[.fraction](Z|z|+HH:MM|-HH:MM)" as milliseconds since the epoch.
std::optional<std::int64_t> parse_rfc3339(std::string_view s) noexcept {
  std::size_t p = 0;
  const auto y = digits(s, p, 4);
  if (!y || !expect(s, p, '-')) return std::nullopt;
  const auto mo = digits(s, p, 2);
  if (!mo || !expect(s, p, '-')) return std::nullopt;
  const auto d = digits(s, p, 2);
  if (!d || p >= s.size() || (s[p] != 'T' && s[p] != 't' && s[p] != ' ')) return std::nullopt;
  ++p;
  const auto h = digits(s, p, 2);
  if (!h || !expect(s, p, ':')) return std::nullopt;
  const auto mi = digits(s, p, 2);
  if (!mi || !expect(s, p, ':')) return std::nullopt;
  const auto sec = digits(s, p, 2);
  if (!sec) return std::nullopt;
  // The month is checked before `days_in_month` uses it as an array index. Second 60 is accepted
  // for leap seconds and carries over in the sum below, so 23:59:60 becomes the next midnight.
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > days_in_month(*y, *mo) || *h > 23 || *mi > 59 || *sec > 60)
    return std::nullopt;
  unsigned frac_ms = 0;
  if (p < s.size() && s[p] == '.') {
    ++p;
    std::size_t n = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      // Digits past the third are consumed but dropped, and the padding below scales short
      // fractions: ".5" gives 500 and ".1239" gives 123.
      if (n < 3) frac_ms = frac_ms * 10 + static_cast<unsigned>(s[p] - '0');
      ++n;
      ++p;
    }
    if (n == 0) return std::nullopt;
    for (; n < 3; ++n) frac_ms *= 10;
  }
  std::int64_t offset_secs = 0;
  if (p < s.size() && (s[p] == 'Z' || s[p] == 'z')) {
    ++p;
  } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    const bool minus = s[p] == '-';
    ++p;
    const auto oh = digits(s, p, 2);
    if (!oh || !expect(s, p, ':')) return std::nullopt;
    const auto om = digits(s, p, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset_secs = (minus ? -1 : 1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
  } else {
    return std::nullopt;
  }
  if (p != s.size()) return std::nullopt;
  // Subtracting the offset turns the written time into UTC: 12:00:00-03:00 has an offset of -10800
  // seconds and becomes 15:00:00.
  const std::int64_t secs = days_from_civil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *sec - offset_secs;
  return secs * 1000 + frac_ms;
}

// "%Y-%m-%d": a year of one to nine digits, a month and a day of one or two digits, the whole
// text, and a real calendar date.
struct Ymd {
  std::int64_t y;
  unsigned m, d;
};
std::optional<Ymd> parse_ymd(std::string_view s) noexcept {
  std::size_t p = 0;
  // Reads at most `max_digits` digits and leaves a surplus digit in place, so the separator or
  // end-of-text check that follows rejects it.
  auto number = [&](std::size_t max_digits) -> std::optional<std::int64_t> {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && n < max_digits) {
      v = v * 10 + (s[p] - '0');
      ++p;
      ++n;
    }
    if (n == 0) return std::nullopt;
    return v;
  };
  const auto y = number(9);
  if (!y || !expect(s, p, '-')) return std::nullopt;
  const auto m = number(2);
  if (!m || !expect(s, p, '-')) return std::nullopt;
  const auto d = number(2);
  if (!d || p != s.size()) return std::nullopt;
  if (*m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, static_cast<unsigned>(*m))) return std::nullopt;
  return Ymd{*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d)};
}

}  // namespace

std::string_view month_name(int month, Lang lang) noexcept {
  // Member pointers let one list of months serve both languages; the table instance is chosen at
  // the lookup.
  static constexpr std::string_view AccountTexts::* kMonths[] = {
      &AccountTexts::january, &AccountTexts::february, &AccountTexts::march,     &AccountTexts::april,
      &AccountTexts::may,     &AccountTexts::june,     &AccountTexts::july,      &AccountTexts::august,
      &AccountTexts::september, &AccountTexts::october, &AccountTexts::november, &AccountTexts::december};
  if (month < 1 || month > 12) return {};
  return AccountTexts::for_language(lang).*kMonths[month - 1];
}

std::string_view month_abbrev(int month, Lang lang) noexcept {
  static constexpr std::string_view kPt[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                             "jul", "ago", "set", "out", "nov", "dez"};
  static constexpr std::string_view kEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return {};
  return is_en(lang) ? kEn[month - 1] : kPt[month - 1];
}

std::string relative_time(std::int64_t instant_ms, std::int64_t now_ms, Lang lang) {
  std::int64_t diff = 0;
  // With `now_ms` not negative, the subtraction can only overflow upward, for an instant far in
  // the past, so the largest value is the right clamp.
  if (now_ms >= 0 && __builtin_sub_overflow(now_ms, instant_ms, &diff)) diff = INT64_MAX;
  double rounded = std::round(static_cast<double>(diff) / 1000.0);
  if (rounded < 1) rounded = 1;
  const std::int64_t s = round_to_int(rounded);
  if (s < 60) return say(lang, "há {} seg.", "{} sec. ago", s);
  // Units are rounded, not truncated, after the limits are tested: 90 s reads "2 min. ago" and
  // 3599 s reads "60 min. ago".
  if (s < 3600) return say(lang, "há {} min.", "{} min. ago", round_to_int(static_cast<double>(s) / 60.0));
  if (s < 86400) return say(lang, "há {} h", "{} hr. ago", round_to_int(static_cast<double>(s) / 3600.0));
  const std::int64_t d = round_to_int(static_cast<double>(s) / 86400.0);
  if (d == 1) return std::string(pick(lang, "ontem", "yesterday"));
  return say(lang, "há {} dias", "{} days ago", d);
}

std::string short_ago(std::int64_t age_ms, Lang lang) {
  // Whole units are truncated here, unlike in `relative_time`: 119,999 ms is 119 s and shows as
  // one minute. A negative age counts as zero and reads "now".
  const std::int64_t s = age_ms < 0 ? 0 : age_ms / 1000;
  if (age_ms < 60'000) return std::string(pick(lang, "agora", "now"));
  if (age_ms < 3'600'000) return unit_text(s / 60, Unit::minutes, lang);
  if (age_ms < 86'400'000) return unit_text(s / 3600, Unit::hours, lang);
  return unit_text(s / 86400, Unit::days, lang);
}

std::string duration(std::int64_t secs, Lang lang) {
  std::int64_t m = secs / 60;
  if (m < 1) m = 1;
  // Seconds are dropped and anything under a minute, negative values included, shows as one
  // minute. From an hour on, 3900 s is 65 minutes, so h = 1 and r = 5 give "1h 05m".
  if (secs < 3600) return unit_text(m, Unit::minutes, lang);
  const std::int64_t h = m / 60;
  const std::int64_t r = m % 60;
  if (r == 0) return unit_text(h, Unit::hours, lang);
  return say(lang, "{} h {:02}", "{}h {:02}m", h, r);
}

std::string today_at(std::string_view time, Lang lang) { return say(lang, "Hoje, {}", "Today, {}", time); }

std::string tomorrow_at(std::string_view time, Lang lang) {
  return say(lang, "Amanhã, {}", "Tomorrow, {}", time);
}

std::string starts_in(std::string_view wait, Lang lang) {
  return say(lang, "Começa em {}", "Starts in {}", wait);
}

std::string local_datetime_from_ms(std::int64_t value, Lang lang) {
  // 1,700,000,000 is taken as seconds and becomes 1,700,000,000,000 ms. Negative values are below
  // the limit too, and saturation keeps the product from overflowing.
  if (value < 1'000'000'000'000) value = detail::saturate_mul(value, 1000);
  return local_date_of_ms(value, lang);
}

std::string format_date(std::string_view text, Lang lang) {
  // An exact instant is formatted as such: the seconds guess of local_datetime_from_ms would
  // misread every date-time before September 2001.
  if (const auto ms = parse_rfc3339(text)) return local_date_of_ms(*ms, lang);
  std::string_view date = text;
  // Cuts after ten bytes only where a new character starts. A date-time without an offset, such as
  // "2024-05-01T10:00:00", fails the exact parse and is shown here as its written date.
  if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80) date = text.substr(0, 10);
  const auto ymd = parse_ymd(date);
  if (!ymd) return {};
  return calendar_date(ymd->y, static_cast<int>(ymd->m) - 1, static_cast<int>(ymd->d), lang);
}

}  // namespace zuna::texts
