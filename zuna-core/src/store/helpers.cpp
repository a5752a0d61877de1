/*
 * Turns counts, sizes, instants, codes and names into short Portuguese or English texts, and
 * checks typed values such as usernames and birth dates. Instants become calendar fields through
 * floor_seconds and a year check, and one that can't be represented gives an empty text or nullopt
 * instead of a wrong date. Names and codes are walked by code point, so a multi-byte character is
 * never cut. Nothing is cached between calls: results follow from the arguments, the system's time
 * zone settings and the client's version.
 */
#include "zuna-core/src/store/helpers.hpp"

#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/texts/tables.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace zuna::texts {

namespace {

std::string_view pick(Lang lang, std::string_view pt, std::string_view en) {
  return is_en(lang) ? en : pt;
}

// Decodes the code point at `i` and moves `i` past it; ill-formed bytes give a negative value.
UChar32 next_code_point(std::string_view s, size_t& i) {
  UChar32 c;
  // i must be below the size. U8_NEXT moves at least one byte even on ill-formed input, so the
  // loops built on this function end; its index is a signed 32-bit number, hence the casts.
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(pos);
  return c;
}

size_t code_point_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) next_code_point(s, i);
  return n;
}

// Byte offset of the code point number `k` (or the size).
size_t code_point_offset(std::string_view s, size_t k) {
  size_t i = 0;
  for (size_t n = 0; n < k && i < s.size(); ++n) next_code_point(s, i);
  return i;
}

// Calendar years a timestamp may fall in; beyond them it is out of range.
constexpr int64_t kMinYear = -262'144;
constexpr int64_t kMaxYear = 262'143;

// Rounds down where plain division would round toward zero: -1 ms gives -1 s, and so does -1000
// ms. Adding 1 before negating keeps INT64_MIN from overflowing.
int64_t floor_seconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-(ms + 1)) / 1000) - 1; }

bool year_in_range(const std::tm& tm) {
  // Widened before adding 1900, so a tm_year near the top of int can't overflow.
  const int64_t year = int64_t{tm.tm_year} + 1900;
  return year >= kMinYear && year <= kMaxYear;
}

std::optional<std::tm> local_tm(int64_t ts_ms) {
  const std::time_t t = static_cast<std::time_t>(floor_seconds(ts_ms));
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || !year_in_range(tm)) return std::nullopt;
  return tm;
}

// Numbers the local calendar date and ignores the hour, so 23:59 and 00:01 of the next date are
// one day apart.
int64_t local_day(const std::tm& tm) {
  return days_from_civil(int64_t{tm.tm_year} + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday));
}

// 2000 is a leap year, 1900 is not.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, as it indexes the table; iso_birth_date checks that before calling.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

std::string format_hm(const std::tm& tm, Lang lang) {
  if (is_en(lang)) {
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
    const int h12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    return fmt::format("{}:{:02} {}", h12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
  }
  return fmt::format("{:02}:{:02}", tm.tm_hour, tm.tm_min);
}

// A version part: an optional "+", then decimal digits; anything else, or too large, is 0.
uint64_t version_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return 0;
  uint64_t v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests whether v * 10 + digit would still fit before computing it, since unsigned overflow
    // would silently wrap to a small number.
    if (v > (UINT64_MAX - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

std::array<uint64_t, 3> version_parts(std::string_view v) {
  std::array<uint64_t, 3> out{};
  size_t start = 0;
  // Missing parts stay 0 and parts after the third are ignored: "1.2" gives {1, 2, 0}. At the last
  // part, end is the size, so start passes it and the loop stops.
  for (size_t i = 0; i < 3 && start <= v.size(); ++i) {
    size_t end = v.find('.', start);
    if (end == std::string_view::npos) end = v.size();
    out[i] = version_part(v.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Monday comes first here, unlike tm_wday, which starts at Sunday; date_time converts between
// them.
constexpr std::array<std::string_view, 7> kWeekdaysPt = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
constexpr std::array<std::string_view, 7> kWeekdaysEn = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace

std::string friends_online(uint64_t n, Lang lang) {
  // Only exactly 1 takes the singular; 0 goes with the plural text, as in the two functions below.
  if (n == 1) return std::string(pick(lang, "1 amigo online", "1 friend online"));
  return is_en(lang) ? fmt::format("{} friends online", n) : fmt::format("{} amigos online", n);
}

std::string in_voice_count(uint64_t n, Lang lang) {
  if (n == 1) return std::string(pick(lang, "1 pessoa em voz", "1 person in voice"));
  return is_en(lang) ? fmt::format("{} people in voice", n) : fmt::format("{} pessoas em voz", n);
}

std::string friends_in_room(uint64_t n, Lang lang) {
  if (n == 1) return std::string(pick(lang, "1 amigo na sala", "1 friend in the room"));
  return is_en(lang) ? fmt::format("{} friends in the room", n)
                     : fmt::format("{} amigos na sala", n);
}

std::string drop_hint(uint64_t n, Lang lang) {
  // 0 shares the text for a single file, so a number is shown only from 2 up.
  if (n <= 1) {
    return std::string(pick(lang, "Solte para anexar. Dá para escrever antes de enviar.",
                            "Drop to attach. You can add a message before sending."));
  }
  return is_en(lang)
             ? fmt::format("Drop to attach {} files. You can add a message before sending.", n)
             : fmt::format("Solte para anexar {} arquivos. Dá para escrever antes de enviar.", n);
}

std::string_view send_error(std::string_view code, Lang lang) {
  if (code == "limit") {
    return pick(lang, "Você está mandando rápido demais. Espere um pouco.",
                "You're sending too fast. Wait a moment.");
  }
  if (code == "verify") {
    return pick(lang, "Isso abre depois da verificação de idade.",
                "This opens after age verification.");
  }
  if (code == "ai_off") {
    return pick(lang, "O @Tavro está desligado nesta comunidade.",
                "@Tavro is turned off in this community.");
  }
  if (code == "removed") {
    return pick(lang, "A mensagem foi removida por violar as regras.",
                "The message was removed for breaking the rules.");
  }
  if (code == "dm_limit") {
    return pick(lang, "Você já começou muitas conversas novas hoje. Tente de novo amanhã.",
                "You started a lot of new conversations today. Try again tomorrow.");
  }
  // Any code not matched above ends in this text, an unknown or empty one too.
  return pick(lang, "Essa pessoa não recebe mensagens suas.",
              "This person doesn't take messages from you.");
}

std::string format_pt_en(std::string_view name, Lang lang) {
  return is_en(lang) ? fmt::format("Video call from {}", name)
                     : fmt::format("Chamada de vídeo de {}", name);
}

std::string format_pair_a(std::string_view who, std::string_view what, Lang lang) {
  return is_en(lang) ? fmt::format("{} opened {}", who, what) : fmt::format("{} abriu a {}", who, what);
}

std::string format_pair_b(std::string_view who, std::string_view where, Lang lang) {
  return is_en(lang) ? fmt::format("{} is calling you to {}", who, where)
                     : fmt::format("{} chamou você pra {}", who, where);
}

std::string greeting(std::string_view name, int hour, Lang lang) {
  std::string_view hello;
  // Morning is 5 to 11 and afternoon 12 to 17; every other hour, 0 to 4 included, gets the evening
  // text.
  if (hour >= 5 && hour <= 11) {
    hello = pick(lang, "Bom dia", "Good morning");
  } else if (hour >= 12 && hour <= 17) {
    hello = pick(lang, "Boa tarde", "Good afternoon");
  } else {
    hello = pick(lang, "Boa noite", "Good evening");
  }
  // The first run of characters without the White_Space property.
  size_t start = std::string_view::npos;
  // end starts at the name's size, for a name with no space after its first word. "Ana Souza" at
  // hour 9 gives "Good morning, Ana."
  size_t end = name.size();
  for (size_t i = 0; i < name.size();) {
    const size_t at = i;
    const UChar32 c = next_code_point(name, i);
    // Ill-formed bytes decode to a negative value and count as part of the word, not as a space.
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (start == std::string_view::npos) {
      if (!space) start = at;
    } else if (space) {
      end = at;
      break;
    }
  }
  // An empty name or one made only of white space leaves the greeting alone, as in "Good morning."
  if (start == std::string_view::npos) return fmt::format("{}.", hello);
  return fmt::format("{}, {}.", hello, name.substr(start, end - start));
}

std::string one_decimal(double x, char separator) { return format_one_decimal(x, separator); }

std::string file_size(uint64_t bytes, Lang lang) {
  constexpr uint64_t kMb = 1'048'576;
  constexpr uint64_t kGb = 1'073'741'824;
  double value;
  std::string_view unit;
  if (bytes < kMb) {
    // Anything under 1 KB is raised to it, so 0 bytes shows as "1 KB".
    value = std::max(1.0, static_cast<double>(bytes) / 1024.0);
    unit = "KB";
  } else if (bytes < kGb) {
    value = static_cast<double>(bytes) / static_cast<double>(kMb);
    unit = "MB";
  } else {
    value = static_cast<double>(bytes) / static_cast<double>(kGb);
    unit = "GB";
  }
  const double nearest = std::round(value);
  // Values close to a whole number lose the decimal: 2.04 MB shows as "2 MB", while 1536 bytes
  // show as "1.5 KB", or "1,5 KB" in Portuguese.
  if (std::fabs(value - nearest) < 0.05) return fmt::format("{:.0f} {}", nearest, unit);
  std::string number = fmt::format("{:.1f}", std::round(value * 10.0) / 10.0);
  if (!is_en(lang)) {
    for (char& c : number) {
      if (c == '.') c = ',';
    }
  }
  return fmt::format("{} {}", number, unit);
}

std::string count_badge(uint64_t count) {
  if (count <= 99) return fmt::format("{}", count);
  if (count <= 999) return "99+";
  // Whole thousands, capped at 9: 1500 gives "1K+" and 25000 gives "9K+".
  return fmt::format("{}K+", std::min<uint64_t>(count / 1000, 9));
}

std::string user_code(std::string_view code) {
  // Only a code of exactly 8 characters is split, "ABCD1234" into "ABCD-1234"; others come back
  // unchanged, including one that already has its dash.
  if (code_point_count(code) != 8) return std::string(code);
  const size_t half = code_point_offset(code, 4);
  return fmt::format("{}-{}", code.substr(0, half), code.substr(half));
}

std::optional<std::string_view> username_error(std::string_view username) {
  // The result is a reason code, not a text to show. This length test comes first, so an empty
  // name stops here and front() and back() below always have a character.
  if (code_point_count(username) < 3) return "short";
  for (char c : username) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) {
      return "invalid";
    }
  }
  // The loop has let only ASCII through, so size() is the number of characters here.
  if (username.size() > 32 || username.front() == '.' || username.back() == '.' ||
      username.find("..") != std::string_view::npos) {
    return "invalid";
  }
  return std::nullopt;
}

std::optional<std::string> iso_birth_date(int day, int month, int year, int64_t now_ms) {
  // The month is checked before days_in_month uses it as an index. 29 February 2023 fails here, 29
  // February 2024 passes.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return std::nullopt;
  }
  const std::optional<std::tm> today = local_tm(now_ms);
  if (!today) return std::nullopt;
  // Compares calendar days in local time, so today is still accepted and tomorrow isn't; this is
  // also the only upper limit on the year.
  if (days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) >
      local_day(*today)) {
    return std::nullopt;
  }
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

bool is_newer_version(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  // Arrays compare part by part as numbers, so 1.10.0 is newer than 1.9.5, which a text comparison
  // would get wrong. An equal version isn't newer.
  return version_parts(version) > version_parts(kClientVersion);
}

std::string key_name(std::string_view id, Lang lang) {
  if (id.empty()) return {};
  if (id == "tab") return "Tab";
  if (id == "space") return std::string(pick(lang, "Espaço", "Space"));
  if (id == "enter") return "Enter";
  if (id == "capslock") return "Caps Lock";
  if (id == "backspace") return "Backspace";
  size_t i = 0;
  const UChar32 first = next_code_point(id, i);
  // An id that starts with ill-formed bytes comes back unchanged, since there is no character to
  // capitalize.
  if (first < 0) return std::string(id);
  return capitalize_first(static_cast<char32_t>(first), id.substr(i));
}

std::string time_hm(int64_t ts_ms, Lang lang) {
  const std::optional<std::tm> tm = local_tm(ts_ms);
  return tm ? format_hm(*tm, lang) : std::string();
}

std::string clock_time(int64_t ts_ms, int32_t offset_minutes, Lang lang) {
  if (offset_minutes < -1439 || offset_minutes > 1439) return {};
  // The offset is added to the instant and the sum read as UTC, so the machine's own zone plays no
  // part. Instant 0 with offset -180 gives 21:00, or "9:00 PM". Offsets of a full day or more were
  // refused above.
  const std::time_t t =
      static_cast<std::time_t>(floor_seconds(ts_ms) + int64_t{offset_minutes} * 60);
  std::tm tm{};
  if (::gmtime_r(&t, &tm) == nullptr || !year_in_range(tm)) return {};
  return format_hm(tm, lang);
}

int32_t utc_offset_minutes(int64_t ts_ms) {
  const std::optional<std::tm> tm = local_tm(ts_ms);
  // The offset belongs to the given instant, so it follows daylight saving time; an instant out of
  // range gives 0.
  return tm ? static_cast<int32_t>(tm->tm_gmtoff / 60) : 0;
}

std::string gmt_label(int32_t offset_minutes) {
  if (offset_minutes == 0) return "GMT";
  // Made positive so that the minutes carry no sign of their own: -210 gives "GMT-3:30", and 60
  // gives "GMT+1". Widening first makes abs valid for INT32_MIN too.
  const int64_t magnitude = std::abs(int64_t{offset_minutes});
  const char sign = offset_minutes < 0 ? '-' : '+';
  if (magnitude % 60 == 0) return fmt::format("GMT{}{}", sign, magnitude / 60);
  return fmt::format("GMT{}{}:{:02}", sign, magnitude / 60, magnitude % 60);
}

std::string time_zone_name() {
  // Three sources are tried in order: TZ, the /etc/localtime link, then /etc/timezone. An empty TZ
  // counts as unset. A value like ":/usr/share/zoneinfo/Europe/Lisbon" is cut down to
  // "Europe/Lisbon"; 9 is the length of "zoneinfo/".
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string_view name(tz);
    if (name.starts_with(':')) name.remove_prefix(1);
    const size_t zoneinfo = name.find("zoneinfo/");
    if (zoneinfo != std::string_view::npos) name.remove_prefix(zoneinfo + 9);
    return std::string(name);
  }
  std::error_code ec;
  // With the error code, a localtime that is a plain file or absent doesn't throw, and the search
  // goes on to /etc/timezone.
  const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    const std::string s = target.string();
    const size_t zoneinfo = s.find("zoneinfo/");
    if (zoneinfo != std::string::npos) return s.substr(zoneinfo + 9);
  }
  std::ifstream file("/etc/timezone");
  std::string line;
  if (file && std::getline(file, line)) return std::string(trim_white_space(line));
  return {};
}

std::string date_time(int64_t ts_ms, int64_t now_ms, Lang lang) {
  const std::optional<std::tm> when = local_tm(ts_ms);
  const std::optional<std::tm> today = local_tm(now_ms);
  if (!when || !today) return {};
  // Uses the local offset at ts_ms itself, not at now_ms, so an instant beyond a daylight saving
  // change still shows its own local time.
  const std::string time = clock_time(ts_ms, utc_offset_minutes(ts_ms), lang);
  // Counts calendar dates, not spans of 24 hours: at 23:50, an instant 20 minutes ahead is already
  // tomorrow. Yesterday has no text of its own and takes the full date.
  const int64_t days = local_day(*when) - local_day(*today);
  if (days == 0) return today_at(time, lang);
  if (days == 1) return tomorrow_at(time, lang);

  // Moves the week's start from Sunday to Monday: Sunday 0 becomes 6 and Monday 1 becomes 0.
  const size_t weekday = static_cast<size_t>((when->tm_wday + 6) % 7);
  const std::string_view month = texts::month_abbrev(when->tm_mon + 1, lang);
  // The year appears only when it differs from the current one.
  const std::string year =
      when->tm_year != today->tm_year ? fmt::format(" {}", int64_t{when->tm_year} + 1900) : "";
  if (is_en(lang)) {
    return fmt::format("{}, {} {}{}, {}", kWeekdaysEn[weekday], month, when->tm_mday,
                       year, time);
  }
  return fmt::format("{}, {} de {}{}, {}", kWeekdaysPt[weekday], when->tm_mday, month,
                     year, time);
}

std::string event_status(int64_t start_ms, int64_t end_ms, int64_t now_ms, Lang lang) {
  // The start belongs to the live span and the end doesn't, so at end_ms exactly the event has
  // ended.
  if (now_ms >= start_ms && now_ms < end_ms) {
    return std::string(MainTexts::for_language(is_en(lang)).live_now);
  }
  if (now_ms >= end_ms) return std::string(pick(lang, "Terminou", "Ended"));

  constexpr int64_t kMinute = 60'000;
  constexpr int64_t kHour = 60 * kMinute;
  const int64_t d = start_ms - now_ms;  // > 0 here
  if (d >= 24 * kHour) return date_time(start_ms, now_ms, lang);
  std::string countdown;
  if (d >= kHour) {
    const int64_t h = d / kHour;
    // Leftover seconds are dropped here, so 2 h 0 min 59 s reads "2 h".
    const int64_t m = (d % kHour) / kMinute;
    countdown = m == 0 ? fmt::format("{} h", h) : fmt::format("{} h {} min", h, m);
  } else if (d < 10 * kMinute) {
    // Below ten minutes the seconds show: 545000 ms gives "09:05".
    countdown = fmt::format("{:02}:{:02}", d / kMinute, (d % kMinute) / 1000);
  } else {
    // Between ten minutes and an hour, a started minute counts in full: 10 min 1 s gives "11 min",
    // and 59 min 30 s gives "60 min".
    countdown = fmt::format("{} min", d / kMinute + (d % kMinute != 0 ? 1 : 0));
  }
  return starts_in(countdown, lang);
}

std::array<RankingBoard, 3> ranking_titles(Lang lang) {
  return {
      ranking_board_entry(lang, "projetos", {"Mais projetos no ar", "projetos"},
                          {"Most live projects", "projects"}),
      ranking_board_entry(lang, "publicados", {"Mais sites publicados", "sites"},
                          {"Most sites published", "sites"}),
      ranking_board_entry(lang, "visitas", {"Sites mais visitados", "pessoas"},
                          {"Most visited sites", "people"}),
  };
}

json::Value client_info() {
  json::Object o;
  o["name"] = "vimo";
  o["version"] = kClientVersion;
  o["platform"] = "linux";
  return o;
}

}  // namespace zuna::texts
