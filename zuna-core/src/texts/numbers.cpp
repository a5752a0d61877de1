/*
 * Turns numbers, amounts in reais and counts into Portuguese or English text. The counted nouns,
 * except members_with_count, hand a set of phrases to one shared template, which has a wording for
 * 1 and puts the number between two halves for the rest; where 0 has a wording of its own, it is
 * settled before that call. Money is appended to a buffer the caller owns, and the functions
 * returning strings wrap those two. The decimal mark follows the language, but format_one_decimal
 * takes it from its caller.
 */
#include "zuna-core/src/texts/numbers.hpp"

#include <cmath>
#include <type_traits>

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode_detail.hpp"

namespace zuna::texts {

using detail::pick;
using detail::say;

namespace {

char decimal_separator(Lang lang) noexcept { return is_en(lang) ? '.' : ','; }

// Casting a double outside the signed 64-bit range is undefined, so both ends are clamped before
// the cast. The upper literal is exactly 2^63, because 2^63 - 1 has no double of its own; hence
// `>=` and not `>`. NaN fails both comparisons and is caught by the third test.
std::int64_t saturating_round(double v) noexcept {
  const double r = std::round(v);
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  if (std::isnan(r)) return 0;
  return static_cast<std::int64_t>(r);
}

// One-form and many-form text; `many` has the number between its two halves.
struct Counted {
  std::string_view one_pt, one_en;
  std::string_view before_pt, after_pt, before_en, after_en;
};

// The one-form is used for exactly 1. Anything else, 0 and negative values included, gets the
// many-form, so 0 with kMembers reads "0 membros".
template <typename N>
std::string counted(const Counted& c, N n, Lang lang, bool grouped) {
  if (n == 1) return std::string(pick(lang, c.one_pt, c.one_en));
  const std::string_view before = pick(lang, c.before_pt, c.before_en);
  const std::string_view after = pick(lang, c.after_pt, c.after_en);
  // This branch does not exist for signed counts, so a negative number can never be turned into a
  // huge unsigned one on its way to detail::grouped. Signed counts are written plain whatever
  // `grouped` says.
  if constexpr (std::is_unsigned_v<N>) {
    if (grouped) return fmt::format("{}{}{}", before, detail::grouped(n, lang).view(), after);
  }
  return fmt::format("{}{}{}", before, n, after);
}

}  // namespace

std::string group_digits(std::uint64_t n, Lang lang) {
  return std::string(detail::grouped(n, lang).view());
}

std::string format_grouped(std::uint64_t n, Lang lang) { return group_digits(n, lang); }

std::string format_one_decimal(double v, char separator) {
  // Rounding comes before the whole-number test, so the test sees the digit that would be printed:
  // 2.96 becomes 3.0 and prints "3", while 2.94 becomes 2.9 and keeps its decimal. The 0.05
  // tolerance absorbs the binary error left by the division.
  const double r = std::round(v * 10.0) / 10.0;
  if (std::fabs(r - std::trunc(r)) < 0.05) return fmt::format("{}", saturating_round(r));
  std::string s = fmt::format("{:.1f}", r);
  for (char& ch : s)
    if (ch == '.') ch = separator;
  return s;
}

// Negative input becomes 0 before the unsigned conversion, which would otherwise make it enormous.
// In Portuguese 123450 splits into 1234 and 50 and gives "R$ 1.234,50"; the two-digit padding
// makes 1205 read "R$ 12,05" and not "R$ 12,5".
void detail::append_brl(detail::Buffer& out, std::int64_t cents, Lang lang) {
  const std::uint64_t amount = cents < 0 ? 0 : static_cast<std::uint64_t>(cents);
  const detail::Grouped reais = detail::grouped(amount / 100, lang);
  const unsigned c = static_cast<unsigned>(amount % 100);
  if (c == 0)
    fmt::format_to(std::back_inserter(out), "R$ {}", reais.view());
  else
    fmt::format_to(std::back_inserter(out), "R$ {}{}{:02}", reais.view(), decimal_separator(lang), c);
}

void detail::append_brl_signed(detail::Buffer& out, std::int64_t cents, Lang lang) {
  // The magnitude in unsigned arithmetic, so the most negative amount has one too.
  const std::uint64_t amount =
      cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const detail::Grouped reais = detail::grouped(amount / 100, lang);
  // The minus comes from `cents` itself, because the split magnitude no longer carries it: -50 has
  // 0 reais and 50 cents. Whole amounts keep their zeros here, 500 giving "R$ 5,00" in Portuguese.
  fmt::format_to(std::back_inserter(out), "{}R$ {}{}{:02}", cents < 0 ? "-" : "", reais.view(),
                 decimal_separator(lang), static_cast<unsigned>(amount % 100));
}

std::string format_brl(std::int64_t cents, Lang lang) {
  detail::Buffer b;
  detail::append_brl(b, cents, lang);
  return fmt::to_string(b);
}

std::string format_brl_signed(std::int64_t cents, Lang lang) {
  detail::Buffer b;
  detail::append_brl_signed(b, cents, lang);
  return fmt::to_string(b);
}

// The argument is already a percentage, not a fraction: 12.34 gives "12,3%" in Portuguese. Whole
// values keep the decimal, so 50 reads "50,0%".
std::string format_percent(double percent, Lang lang) {
  std::string s = fmt::format("{:.1f}%", percent);
  if (!is_en(lang))
    for (char& ch : s)
      if (ch == '.') ch = ',';
  return s;
}

// Thousands are shortened only from 10000 on, so 9999 stays in full, while 12340 is divided to
// 12.34 and reads "12,3 mil" or "12.3k". Smaller and negative values are not scaled and show a
// decimal only when they have a fraction: 2.5 gives "2,5" in Portuguese.
std::string compact_count(double x, std::string_view unit, Lang lang) {
  const char sep = decimal_separator(lang);
  std::string n;
  if (x >= 1'000'000.0)
    n = say(lang, "{} mi", "{}M", format_one_decimal(x / 1'000'000.0, sep));
  else if (x >= 10'000.0)
    n = say(lang, "{} mil", "{}k", format_one_decimal(x / 1000.0, sep));
  else if (std::fabs(x - std::trunc(x)) < 0.05)
    n = fmt::format("{}", saturating_round(x));
  else
    n = format_one_decimal(x, sep);
  if (unit.empty()) return n;
  n.reserve(n.size() + 1 + unit.size());
  n += ' ';
  n += unit;
  return n;
}

std::string people_now(std::uint64_t n, Lang lang) {
  // Without this early return the many-form would answer "0 pessoas agora".
  if (n == 0) return std::string(pick(lang, "ninguém agora", "nobody right now"));
  return counted({"1 pessoa agora", "1 person now", "", " pessoas agora", "", " people now"}, n, lang, false);
}

std::string comments_count(std::uint64_t n, Lang lang) {
  // 0 gives the verb, an invitation to comment, in place of a count.
  if (n == 0) return std::string(pick(lang, "Comentar", "Comment"));
  return counted({"1 comentário", "1 comment", "", " comentários", "", " comments"}, n, lang, false);
}

std::string votes_count(std::uint32_t n, Lang lang) {
  if (n == 0) return std::string(pick(lang, "Ninguém votou ainda", "No votes yet"));
  return counted({"1 voto", "1 vote", "", " votos", "", " votes"}, n, lang, false);
}

std::string people_count(std::uint64_t n, Lang lang) {
  return counted({"1 pessoa", "1 person", "", " pessoas", "", " people"}, n, lang, false);
}

// Shared by the next two functions so that they differ only in digit grouping: 1234 in Portuguese
// gives "1.234 membros" from the first and "1234 membros" from the second.
constexpr Counted kMembers{"1 membro", "1 member", "", " membros", "", " members"};

std::string members_count(std::uint64_t n, Lang lang) { return counted(kMembers, n, lang, true); }

std::string members_count_plain(std::uint64_t n, Lang lang) { return counted(kMembers, n, lang, false); }

// Both halves hold text here, so the number lands mid-phrase: 2 gives "e mais 2 pessoas".
std::string and_more_people(std::uint64_t n, Lang lang) {
  return counted({"e mais 1 pessoa", "and 1 more person", "e mais ", " pessoas", "and ", " more people"}, n,
                 lang, true);
}

std::string live_calls_count(std::uint64_t n, Lang lang) {
  return counted({"1 chamada agora", "1 call live", "", " chamadas agora", "", " calls live"}, n, lang, true);
}

std::string impressions_count(std::uint64_t n, Lang lang) {
  return counted({"1 impressão", "1 impression", "", " impressões", "", " impressions"}, n, lang, true);
}

std::string clicks_count(std::uint64_t n, Lang lang) {
  return counted({"1 clique", "1 click", "", " cliques", "", " clicks"}, n, lang, true);
}

std::string applause_count(std::uint64_t n, Lang lang) {
  return counted({"1 aplauso", "1 clap", "", " aplausos", "", " claps"}, n, lang, false);
}

// The English form for 1 is the word "Once", with no digit in it; 3 gives "3 times".
std::string times_count(std::int32_t n, Lang lang) {
  return counted({"1 vez", "Once", "", " vezes", "", " times"}, n, lang, false);
}

std::string days_count(std::int64_t n, Lang lang) {
  return counted({"1 dia", "1 day", "", " dias", "", " days"}, n, lang, false);
}

std::string servings_count(std::int32_t n, Lang lang) {
  return counted({"1 porção", "1 serving", "", " porções", "", " servings"}, n, lang, false);
}

std::string days_together(std::int64_t n, Lang lang) {
  return counted({"1 dia com você", "1 day with you", "", " dias com você", "", " days with you"}, n, lang,
                 false);
}

// 1 is worded as an exact size, larger values as an upper bound: 5 gives "até 5 pessoas".
std::string room_capacity(std::int32_t n, Lang lang) {
  return counted({"só 1 pessoa", "1 person only", "até ", " pessoas", "up to ", " people"}, n, lang, false);
}

std::string voice_room_label(std::uint64_t n, Lang lang) {
  if (n == 0) return std::string(pick(lang, "Sala de voz", "Voice room"));
  return counted({"1 pessoa na sala", "1 person in the room", "", " pessoas na sala", "", " people in the room"},
                 n, lang, false);
}

// The nouns come from MainTexts and not from kMembers, so a new wording in one does not reach the
// other.
std::string members_with_count(std::uint64_t n, Lang lang) {
  const MainTexts& t = MainTexts::for_language(lang);
  return fmt::format("{} {}", detail::grouped(n, lang).view(), n == 1 ? t.member : t.members);
}

std::string people_typing(std::uint64_t n, Lang lang) {
  return counted({"1 pessoa digitando", "1 person typing", "", " pessoas digitando", "", " people typing"}, n,
                 lang, false);
}

std::string count_of_total(std::uint64_t part, std::uint64_t total, Lang lang) {
  return say(lang, "{} de {}", "{} of {}", part, total);
}

std::string n_of_m(std::uint64_t a, std::int32_t b, Lang lang) {
  return say(lang, "{} de {}", "{} of {}", a, b);
}

std::string by_name(std::string_view name, Lang lang) { return say(lang, "de {}", "by {}", name); }

std::string capitalize_first(char32_t first, std::string_view rest) {
  std::string out;
  out.reserve(12 + rest.size());  // a full upper-case mapping is at most three characters
  // ASCII letters are shifted by arithmetic. U+00B5 is the first character beyond ASCII with an
  // upper-case mapping, so whatever else lies up to U+00B4 is written unchanged. Above that the
  // full mapping applies, where "ß" becomes the two letters "SS".
  if (first >= U'a' && first <= U'z')
    out += static_cast<char>(first - U'a' + U'A');
  else if (first <= 0xB4)
    detail::append_utf8(out, first);
  else
    detail::append_upper_alone(out, first);
  out += rest;
  return out;
}

// The views are copied into strings, so the board does not depend on the lifetime of its
// arguments.
RankingBoard ranking_board_entry(Lang lang, std::string_view key, TitlePair pt, TitlePair en) {
  const TitlePair& p = is_en(lang) ? en : pt;
  return {std::string(key), std::string(p.title), std::string(p.unit)};
}

}  // namespace zuna::texts
