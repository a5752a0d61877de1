// The store core's small text and time helpers: count labels, hints and refusal texts,
// greetings, sizes, badges, checks of user input, key names, local times and dates, event
// countdowns, the ranking board titles and the client description sent in the hello.
//
// They follow the conventions of the texts module (zuna-core/src/texts/texts.hpp): the language
// is a `Lang`, last; lookups return static texts; nothing reads the clock, so the functions that
// need "today" take `now_ms` (milliseconds since the Unix epoch) like every other instant.
// Local dates and offsets come from the C library's time-zone database for the zone in TZ.
//
// Decisions:
// - `building_in_code` and the one-decimal number form already exist in the texts module
//   (`texts::building_in_code`, `texts::format_one_decimal`); `one_decimal` is that function
//   under the store's name.
// - `file_size` writes the integer when the value is within 0.05 of its nearest integer and
//   otherwise rounds to one decimal, halves away from zero.
// - A timestamp is out of range when its year lies outside -262144 to 262143.
// - `time_zone_name` takes TZ when it names a zone (a leading ":" dropped), else the zone that
//   /etc/localtime links to, else /etc/timezone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-base/src/json/value.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::texts {

// The version this client reports and compares announced versions with; the project's version.
inline constexpr std::string_view kClientVersion = "0.3.20";

// Count labels: the singular for exactly 1, the plural template for every other count.
std::string friends_online(uint64_t n, Lang lang);
std::string in_voice_count(uint64_t n, Lang lang);
std::string friends_in_room(uint64_t n, Lang lang);

// The drop zone's hint for n files.
std::string drop_hint(uint64_t n, Lang lang);
// Why a message was refused, by the server's code.
std::string_view send_error(std::string_view code, Lang lang);

std::string format_pt_en(std::string_view name, Lang lang);                      // video call
std::string format_pair_a(std::string_view who, std::string_view what, Lang lang);   // opened
std::string format_pair_b(std::string_view who, std::string_view where, Lang lang);  // calls you

// "Bom dia, Ana." for the local hour 0 to 23; the first word of the name only.
std::string greeting(std::string_view name, int hour, Lang lang);

std::string one_decimal(double x, char separator);
// "12 KB", "3,5 MB", "1.2 GB"; below 1 KB shows 1 KB.
std::string file_size(uint64_t bytes, Lang lang);
// "7", "99+", "1K+" .. "9K+".
std::string count_badge(uint64_t count);
// An 8-character sign-in code as "ABCD-EFGH"; any other code unchanged.
std::string user_code(std::string_view code);

// "short" or "invalid" for a username that cannot be taken; none for a valid one.
std::optional<std::string_view> username_error(std::string_view username);
// "YYYY-MM-DD" for a real date from 1900 up to today's local date.
std::optional<std::string> iso_birth_date(int day, int month, int year, int64_t now_ms);
// Whether `version` (leading "v"s ignored) is newer than this client in its first three parts.
bool is_newer_version(std::string_view version);

// The name of a key identifier: "Tab", "Espaço"/"Space", "A", ...
std::string key_name(std::string_view id, Lang lang);

// Local time of day: "14:05" / "2:05 PM".
std::string time_hm(int64_t ts_ms, Lang lang);
// The same at a fixed UTC offset; empty for an offset beyond +-1439 minutes or a timestamp out
// of range.
std::string clock_time(int64_t ts_ms, int32_t offset_minutes, Lang lang);
// The local UTC offset at that instant; 0 when out of range.
int32_t utc_offset_minutes(int64_t ts_ms);
// "GMT", "GMT-3", "GMT+5:30".
std::string gmt_label(int32_t offset_minutes);
std::string time_zone_name();
// An event's date label: "Hoje, 14:05", "Amanhã, 14:05", "Sex, 3 de mai, 14:05" (with the year
// when it is not the current one).
std::string date_time(int64_t ts_ms, int64_t now_ms, Lang lang);
// "Ao vivo agora", "Terminou", a countdown "Começa em ..." or the date label.
std::string event_status(int64_t start_ms, int64_t end_ms, int64_t now_ms, Lang lang);

// The three ranking boards in order: "projetos", "publicados", "visitas".
std::array<RankingBoard, 3> ranking_titles(Lang lang);

// {"name": "vimo", "version": "0.3.20", "platform": "linux"}.
json::Value client_info();

}  // namespace zuna::texts
