/*
 * Checks number texts in both languages: digit grouping, money, decimals, percentages, compact
 * counts, counted nouns, capitalized names and ranking titles. Portuguese groups with a dot and
 * uses a decimal comma, and English does the reverse. Most cases go through check, while the nouns
 * with a common signature use a table of function pointers run at 0, 1 and 2. The inputs cluster
 * where the wording or the arithmetic changes, such as 1, 1000, 10000 and the limits of the 64-bit
 * types.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;

using texts_test::check;

// Amounts are in cents: 123456 splits into 1234 and 56, giving "R$ 1.234,56" in Portuguese.
// format_brl drops the cents when they are zero and shows negative amounts as "R$ 0".
// format_brl_signed keeps the sign, placed before the currency symbol, and shows two decimals even
// for whole amounts.
TEST(TextsNumbers, GroupingAndMoney) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The smallest signed value has no positive counterpart in 64 signed bits, so negating it
  // directly would overflow. The signed row expects its full magnitude, ending in 58,08, one cent
  // more than the largest positive amount, which ends in 58,07.
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  check({
      {"group 0", "0", "0", [](Lang l) { return group_digits(0, l); }},
      {"group 100", "100", "100", [](Lang l) { return group_digits(100, l); }},
      {"group 1000", "1.000", "1,000", [](Lang l) { return group_digits(1000, l); }},
      {"group 1234567", "1.234.567", "1,234,567", [](Lang l) { return format_grouped(1234567, l); }},
      {"group max", "18.446.744.073.709.551.615", "18,446,744,073,709,551,615",
       [=](Lang l) { return group_digits(max, l); }},
      {"brl 0", "R$ 0", "R$ 0", [](Lang l) { return format_brl(0, l); }},
      {"brl 1", "R$ 0,01", "R$ 0.01", [](Lang l) { return format_brl(1, l); }},
      {"brl 5", "R$ 0,05", "R$ 0.05", [](Lang l) { return format_brl(5, l); }},
      {"brl 500", "R$ 5", "R$ 5", [](Lang l) { return format_brl(500, l); }},
      {"brl 100", "R$ 1", "R$ 1", [](Lang l) { return format_brl(100, l); }},
      {"brl 123456", "R$ 1.234,56", "R$ 1,234.56", [](Lang l) { return format_brl(123456, l); }},
      {"brl 100000", "R$ 1.000", "R$ 1,000", [](Lang l) { return format_brl(100000, l); }},
      {"brl negative", "R$ 0", "R$ 0", [](Lang l) { return format_brl(-300, l); }},
      {"brl most negative", "R$ 0", "R$ 0", [=](Lang l) { return format_brl(min, l); }},
      {"brl largest", "R$ 92.233.720.368.547.758,07", "R$ 92,233,720,368,547,758.07",
       [](Lang l) { return format_brl(std::numeric_limits<std::int64_t>::max(), l); }},
      {"signed 0", "R$ 0,00", "R$ 0.00", [](Lang l) { return format_brl_signed(0, l); }},
      {"signed 1", "R$ 0,01", "R$ 0.01", [](Lang l) { return format_brl_signed(1, l); }},
      {"signed -50", "-R$ 0,50", "-R$ 0.50", [](Lang l) { return format_brl_signed(-50, l); }},
      {"signed 1e8", "R$ 1.000.000,00", "R$ 1,000,000.00", [](Lang l) { return format_brl_signed(100000000, l); }},
      {"signed most negative", "-R$ 92.233.720.368.547.758,08", "-R$ 92,233,720,368,547,758.08",
       [=](Lang l) { return format_brl_signed(min, l); }},
  });
}

TEST(TextsNumbers, DecimalsPercentsAndCompactCounts) {
  // The value is rounded to tenths first and a zero tenth is then dropped: 2.96 becomes 3.0 and
  // prints as "3".
  EXPECT_EQ(format_one_decimal(2.96, ','), "3");
  EXPECT_EQ(format_one_decimal(2.94, ','), "2,9");
  // -0.04 rounds to zero and must not keep its minus sign as "-0".
  EXPECT_EQ(format_one_decimal(-0.04, '.'), "0");
  // Too large for a 64-bit integer, so the result stops at the largest signed value. Converting
  // such a double without a bound is undefined behavior in C++.
  EXPECT_EQ(format_one_decimal(1e300, '.'), "9223372036854775807");
  // format_percent keeps its decimal even when it is zero, unlike compact_count. Compact counts
  // switch to thousands at 10000 and to millions further up, so 9999 stays plain and without a
  // separator, while 12345 becomes 12.3 thousand. Smaller values round to one tenth: 5.03 gives 5,
  // and 999.96 gives 1000. A unit is added after a space, and an empty unit adds no space.
  check({
      {"percent", "12,3%", "12.3%", [](Lang l) { return format_percent(12.345, l); }},
      {"percent whole", "50,0%", "50.0%", [](Lang l) { return format_percent(50, l); }},
      {"millions", "1,2 mi", "1.2M", [](Lang l) { return compact_count(1234567, "", l); }},
      {"thousands", "12,3 mil", "12.3k", [](Lang l) { return compact_count(12345, "", l); }},
      {"whole thousands", "15 mil", "15k", [](Lang l) { return compact_count(15000, "", l); }},
      {"below ten thousand", "9999", "9999", [](Lang l) { return compact_count(9999, "", l); }},
      {"near integer", "5", "5", [](Lang l) { return compact_count(5.03, "", l); }},
      {"rounds up to integer", "1000", "1000", [](Lang l) { return compact_count(999.96, "", l); }},
      {"one decimal", "2,5", "2.5", [](Lang l) { return compact_count(2.5, "", l); }},
      {"with unit", "1,2 mi views", "1.2M views", [](Lang l) { return compact_count(1234567, "views", l); }},
  });
}

// Three counts cover the forms a noun can take: 1 is singular, and 2 is plural. At 0 most
// functions use the plural with the digit, but people_now says nobody is there, comments_count
// turns into the invitation to comment, and voice_room_label falls back to the bare room name.
TEST(TextsNumbers, CountedNounsAtZeroOneAndTwo) {
  using F = std::string (*)(std::uint64_t, Lang);
  struct Row {
    const char* what;
    // Only functions with exactly this signature fit the column. One that takes a signed count
    // needs a lambda in the check list further down.
    F f;
    // Expected texts by count, Portuguese before English within each pair. The order is
    // positional, so a swapped pair would still compile and fail only when run.
    const char *pt0, *en0, *pt1, *en1, *pt2, *en2;
  };
  const Row rows[] = {
      {"people_now", people_now, "ninguém agora", "nobody right now", "1 pessoa agora", "1 person now",
       "2 pessoas agora", "2 people now"},
      {"comments_count", comments_count, "Comentar", "Comment", "1 comentário", "1 comment", "2 comentários",
       "2 comments"},
      {"people_count", people_count, "0 pessoas", "0 people", "1 pessoa", "1 person", "2 pessoas", "2 people"},
      {"members_count", members_count, "0 membros", "0 members", "1 membro", "1 member", "2 membros",
       "2 members"},
      {"members_count_plain", members_count_plain, "0 membros", "0 members", "1 membro", "1 member",
       "2 membros", "2 members"},
      {"and_more_people", and_more_people, "e mais 0 pessoas", "and 0 more people", "e mais 1 pessoa",
       "and 1 more person", "e mais 2 pessoas", "and 2 more people"},
      {"live_calls_count", live_calls_count, "0 chamadas agora", "0 calls live", "1 chamada agora",
       "1 call live", "2 chamadas agora", "2 calls live"},
      {"impressions_count", impressions_count, "0 impressões", "0 impressions", "1 impressão",
       "1 impression", "2 impressões", "2 impressions"},
      {"clicks_count", clicks_count, "0 cliques", "0 clicks", "1 clique", "1 click", "2 cliques", "2 clicks"},
      {"applause_count", applause_count, "0 aplausos", "0 claps", "1 aplauso", "1 clap", "2 aplausos",
       "2 claps"},
      {"voice_room_label", voice_room_label, "Sala de voz", "Voice room", "1 pessoa na sala",
       "1 person in the room", "2 pessoas na sala", "2 people in the room"},
      {"members_with_count", members_with_count, "0 membros", "0 members", "1 membro", "1 member",
       "2 membros", "2 members"},
      {"people_typing", people_typing, "0 pessoas digitando", "0 people typing", "1 pessoa digitando",
       "1 person typing", "2 pessoas digitando", "2 people typing"},
  };
  // The name of the function is attached to every comparison, because the same line serves all
  // rows and could not show which one failed.
  for (const Row& r : rows) {
    EXPECT_EQ(r.f(0, Lang::pt), r.pt0) << r.what;
    EXPECT_EQ(r.f(0, Lang::en), r.en0) << r.what;
    EXPECT_EQ(r.f(1, Lang::pt), r.pt1) << r.what;
    EXPECT_EQ(r.f(1, Lang::en), r.en1) << r.what;
    EXPECT_EQ(r.f(2, Lang::pt), r.pt2) << r.what;
    EXPECT_EQ(r.f(2, Lang::en), r.en2) << r.what;
  }

  // These have wording of their own: English says "Once" for a single time, a capacity of 1 reads
  // as a restriction instead of an upper limit, and no votes gives a full phrase. Only exactly 1
  // is singular, so -1 takes the plural.
  check({
      {"votes 0", "Ninguém votou ainda", "No votes yet", [](Lang l) { return votes_count(0, l); }},
      {"votes 1", "1 voto", "1 vote", [](Lang l) { return votes_count(1, l); }},
      {"votes 2", "2 votos", "2 votes", [](Lang l) { return votes_count(2, l); }},
      {"times 0", "0 vezes", "0 times", [](Lang l) { return times_count(0, l); }},
      {"times 1", "1 vez", "Once", [](Lang l) { return times_count(1, l); }},
      {"times 2", "2 vezes", "2 times", [](Lang l) { return times_count(2, l); }},
      {"days 0", "0 dias", "0 days", [](Lang l) { return days_count(0, l); }},
      {"days 1", "1 dia", "1 day", [](Lang l) { return days_count(1, l); }},
      {"days -1", "-1 dias", "-1 days", [](Lang l) { return days_count(-1, l); }},
      {"servings 0", "0 porções", "0 servings", [](Lang l) { return servings_count(0, l); }},
      {"servings 1", "1 porção", "1 serving", [](Lang l) { return servings_count(1, l); }},
      {"servings 2", "2 porções", "2 servings", [](Lang l) { return servings_count(2, l); }},
      {"together 0", "0 dias com você", "0 days with you", [](Lang l) { return days_together(0, l); }},
      {"together 1", "1 dia com você", "1 day with you", [](Lang l) { return days_together(1, l); }},
      {"together 2", "2 dias com você", "2 days with you", [](Lang l) { return days_together(2, l); }},
      {"capacity 0", "até 0 pessoas", "up to 0 people", [](Lang l) { return room_capacity(0, l); }},
      {"capacity 1", "só 1 pessoa", "1 person only", [](Lang l) { return room_capacity(1, l); }},
      {"capacity 2", "até 2 pessoas", "up to 2 people", [](Lang l) { return room_capacity(2, l); }},
  });
}

// The grouped and plain forms read the same below 1000, so only larger counts can tell them apart.
// members_count and and_more_people insert separators, while members_count_plain, people_count and
// count_of_total do not. n_of_m prints a negative total as it stands.
TEST(TextsNumbers, GroupedAndPlainCountsDifferFromAThousand) {
  check({
      {"members grouped", "1.000 membros", "1,000 members", [](Lang l) { return members_count(1000, l); }},
      {"members plain", "1000 membros", "1000 members", [](Lang l) { return members_count_plain(1000, l); }},
      {"people plain", "1000 pessoas", "1000 people", [](Lang l) { return people_count(1000, l); }},
      {"more people grouped", "e mais 1.200 pessoas", "and 1,200 more people",
       [](Lang l) { return and_more_people(1200, l); }},
      {"members with word", "12.345 membros", "12,345 members",
       [](Lang l) { return members_with_count(12345, l); }},
      {"count of total", "1200 de 3400", "1200 of 3400", [](Lang l) { return count_of_total(1200, 3400, l); }},
      {"n of m", "3 de -1", "3 of -1", [](Lang l) { return n_of_m(3, -1, l); }},
      {"by name", "de Ana", "by Ana", [](Lang l) { return by_name("Ana", l); }},
  });
}

// The first character arrives as a code point and the rest as UTF-8 text that is appended
// unchanged. Characters without an uppercase form, such as digits and the check mark, pass
// through.
TEST(TextsNumbers, CapitalizeFirst) {
  EXPECT_EQ(capitalize_first(U'a', "bc"), "Abc");
  EXPECT_EQ(capitalize_first(U'1', "x"), "1x");
  EXPECT_EQ(capitalize_first(U'\u00B4', ""), "\u00B4");  // the last character left as it is
  EXPECT_EQ(capitalize_first(U'\u00B5', ""), "\u039C");  // micro sign takes its mapping
  EXPECT_EQ(capitalize_first(U'é', "rica"), "Érica");
  // Uppercasing can make the text longer: ß becomes two letters, and U+0149 below becomes an
  // apostrophe letter followed by N. Code that replaced one character with one other would miss
  // both.
  EXPECT_EQ(capitalize_first(U'ß', "e"), "SSe");
  EXPECT_EQ(capitalize_first(U'\u0149', ""), "\u02BCN");
  EXPECT_EQ(capitalize_first(U'✓', "ok"), "✓ok");
  // 0x110000 is one past the last Unicode code point, so the replacement character takes its place
  // and the output remains valid UTF-8. It is written as a number because a character literal
  // cannot hold it.
  EXPECT_EQ(capitalize_first(char32_t{0x110000}, "x"), "\uFFFDx");
}

// Both pairs are passed in, Portuguese first, and the language picks one for the title and the
// unit together. The key is carried over unchanged, so it stays the same whichever language is
// shown.
TEST(TextsNumbers, RankingBoardTakesThePairOfTheLanguage) {
  const TitlePair pt{"Mais projetos no ar", "projetos"};
  const TitlePair en{"Most live projects", "projects"};
  const RankingBoard b = ranking_board_entry(Lang::en, "projetos", pt, en);
  EXPECT_EQ(b.key, "projetos");
  EXPECT_EQ(b.title, "Most live projects");
  EXPECT_EQ(b.unit, "projects");
  EXPECT_EQ(ranking_board_entry(Lang::pt, "projetos", pt, en).title, "Mais projetos no ar");
}
