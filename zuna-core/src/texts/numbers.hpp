#pragma once
// Numbers, money and counted nouns.
//
// Counts compare with exact values only: a text of its own for 1 (and for 0 where a family has
// one), the general template for every other value; Portuguese uses the plural for 0 like
// English. "Grouped" numbers go through `group_digits` ("." in Portuguese, "," in English),
// every other number is plain decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// 1234567 -> "1.234.567" / "1,234,567".
std::string group_digits(std::uint64_t n, Lang lang);
// The same text under its other name.
std::string format_grouped(std::uint64_t n, Lang lang);

// Rounds to one decimal (halves away from zero); a value within 0.05 of its integer part is
// written as that integer (saturating at the signed 64-bit range), otherwise with one decimal
// and `separator` in place of the point.
std::string format_one_decimal(double v, char separator);

// Reais from cents. Negative amounts show as "R$ 0"; whole reais drop the cents ("R$ 5").
std::string format_brl(std::int64_t cents, Lang lang);
// Reais from cents with a sign and always two cent digits ("-R$ 0,50").
std::string format_brl_signed(std::int64_t cents, Lang lang);
// "12,3%" / "12.3%".
std::string format_percent(double percent, Lang lang);
// "1,2 mi" / "1.2M", "15 mil" / "15k", "9999"; an empty unit means none, else " unit" follows.
std::string compact_count(double x, std::string_view unit, Lang lang);

// Counted nouns of the feeds, rankings, rooms and editors.
std::string people_now(std::uint64_t n, Lang lang);
std::string comments_count(std::uint64_t n, Lang lang);
std::string votes_count(std::uint32_t n, Lang lang);
std::string people_count(std::uint64_t n, Lang lang);
std::string members_count(std::uint64_t n, Lang lang);        // grouped
std::string members_count_plain(std::uint64_t n, Lang lang);  // plain
std::string and_more_people(std::uint64_t n, Lang lang);      // grouped
std::string live_calls_count(std::uint64_t n, Lang lang);     // grouped
std::string impressions_count(std::uint64_t n, Lang lang);    // grouped
std::string clicks_count(std::uint64_t n, Lang lang);         // grouped
std::string applause_count(std::uint64_t n, Lang lang);
std::string times_count(std::int32_t n, Lang lang);
std::string days_count(std::int64_t n, Lang lang);
std::string servings_count(std::int32_t n, Lang lang);
std::string days_together(std::int64_t n, Lang lang);
std::string room_capacity(std::int32_t n, Lang lang);
// 0 gives the room word alone: "Sala de voz" / "Voice room".
std::string voice_room_label(std::uint64_t n, Lang lang);
// Grouped count and the shared words "membro" / "membros".
std::string members_with_count(std::uint64_t n, Lang lang);
std::string people_typing(std::uint64_t n, Lang lang);

// "{part} de {total}" / "{part} of {total}", plain numbers.
std::string count_of_total(std::uint64_t part, std::uint64_t total, Lang lang);
std::string n_of_m(std::uint64_t a, std::int32_t b, Lang lang);
// "de {name}" / "by {name}".
std::string by_name(std::string_view name, Lang lang);

// The first character in upper case (ASCII a-z, and the full Unicode mapping above U+00B4,
// which may give up to three characters) followed by `rest` unchanged.
std::string capitalize_first(char32_t first, std::string_view rest);

struct TitlePair {
  std::string_view title;
  std::string_view unit;
};
struct RankingBoard {
  std::string key;
  std::string title;
  std::string unit;
};
// A board of the rankings page with the title and unit word of the language.
RankingBoard ranking_board_entry(Lang lang, std::string_view key, TitlePair pt, TitlePair en);

}  // namespace zuna::texts
