/*
 * Checks the pure text helpers behind the chat view: clock times, local dates, day labels, and the
 * splitting of message text into mention and link runs. The time tests first pin the process's
 * zone through a scoped guard, since the results depend on it. The label and segment tests pass in
 * everything they vary, such as today's date or the reader's name, and run as tables of input and
 * expected output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "zuna-app/src/chat/format.hpp"

namespace zuna::chat {
namespace {

// U+2009, the thin space, is three bytes in UTF-8; a shown mention carries one on each side.
const std::string kThin = "\xE2\x80\x89";

// Sets TZ for a scope and puts the former value back. Each change needs tzset() for the C
// library's local time to follow it. Guards may nest: the inner one is destroyed first and
// restores the outer one's zone.
struct Tz {
  std::string old;
  explicit Tz(const char* zone) {
    if (const char* o = std::getenv("TZ")) old = o;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~Tz() {
    if (old.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", old.c_str(), 1);
    ::tzset();
  }
};

TEST(MessageTime, ClockByLocaleAndZone) {
  Tz utc("UTC");
  EXPECT_EQ(format_message_time(0, false), "00:00");
  EXPECT_EQ(format_message_time(0, true), "12:00 AM");
  EXPECT_EQ(format_message_time(13 * 3'600'000 + 5 * 60'000, true), "01:05 PM");
  // -1 ms falls in the last minute of the previous day; rounding towards zero would give 00:00.
  EXPECT_EQ(format_message_time(-1, false), "23:59");  // floors towards the past
  // Times too extreme for a calendar date give an empty string.
  EXPECT_EQ(format_message_time(INT64_MIN, false), "");
  EXPECT_EQ(format_message_time(INT64_MAX, true), "");
  Tz sp("America/Sao_Paulo");
  EXPECT_EQ(format_message_time(0, false), "21:00");
}

// The clock choice is cached per thread, so each locale is read on a fresh thread.
TEST(MessageTime, SystemLocalePicksTheClockOncePerThread) {
  Tz utc("UTC");
  // LANGUAGE, LC_ALL and LC_MESSAGES would take precedence over LANG, so they are cleared. The
  // join makes `out` complete before it is returned.
  auto in_fresh_thread = [](const char* lang) {
    ::setenv("LANG", lang, 1);
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    std::string out;
    std::thread([&] { out = format_message_time(0); }).join();
    return out;
  };
  EXPECT_EQ(in_fresh_thread("pt_BR.UTF-8"), "00:00");
  EXPECT_EQ(in_fresh_thread("en_US.UTF-8"), "12:00 AM");
  EXPECT_EQ(in_fresh_thread("de_DE.UTF-8"), "12:00 AM");
}

TEST(LocalDates, MidnightUnderTheLocalZone) {
  Tz sp("America/Sao_Paulo");  // UTC-3
  const int64_t utc_midnight = 1'700'006'400'000;  // 2023-11-15 00:00 UTC
  // Midnight UTC is still 21:00 on the 14th in São Paulo; three hours later the 15th starts there.
  EXPECT_EQ(local_date(utc_midnight), (LocalDate{2023, 11, 14}));
  EXPECT_EQ(local_date(utc_midnight + 3 * 3'600'000), (LocalDate{2023, 11, 15}));
  // An out-of-range time falls back to the epoch's date.
  EXPECT_EQ(local_date(INT64_MAX), (LocalDate{1970, 1, 1}));
  EXPECT_EQ(add_days({2024, 3, 1}, -1), (LocalDate{2024, 2, 29}));
}

TEST(DayLabels, TodayYesterdayAndWrittenDates) {
  const LocalDate today{2026, 3, 7};
  struct Case {
    LocalDate date;
    texts::Lang lang;
    const char* out;
  };
  for (const auto& c : {Case{today, texts::Lang::pt, "Hoje"}, Case{today, texts::Lang::en, "Today"},
                        Case{{2026, 3, 6}, texts::Lang::pt, "Ontem"}, Case{{2026, 3, 6}, texts::Lang::en, "Yesterday"},
                        Case{{2026, 3, 5}, texts::Lang::pt, "5 de março"}, Case{{2026, 3, 5}, texts::Lang::en, "March 5"},
                        Case{{2025, 12, 31}, texts::Lang::en, "December 31"}})
    EXPECT_EQ(day_label(c.date, c.lang, today), c.out);
  // Yesterday is found across a year boundary.
  EXPECT_EQ(day_label({2025, 12, 31}, texts::Lang::pt, {2026, 1, 1}), "Ontem");
}

TEST(Segments, MentionsAndLinks) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
    std::string display;
    size_t runs;
  };
  // A longer name wins even when a shorter prefix is listed first, and matching ignores case while
  // the display keeps the letters as typed.
  const std::vector<Case> cases = {
      {"@ana oi", {"ana"}, kThin + "@ana" + kThin + " oi", 1},
      {"email@ana", {"ana"}, "email@ana", 0},
      {"(@ana)", {"ana"}, "(" + kThin + "@ana" + kThin + ")", 1},
      {"@anabela", {"ana", "anabela"}, kThin + "@anabela" + kThin, 1},
      // A name must end where a letter, digit or "_" does not follow.
      {"@anabela", {"ana"}, "@anabela", 0},
      {"@ana_b", {"ana"}, "@ana_b", 0},
      {"@Everyone", {}, kThin + "@Everyone" + kThin, 1},
      {"@everyones", {}, "@everyones", 0},
      {"oi @José!", {"josé"}, "oi " + kThin + "@José" + kThin + "!", 1},
      // U+0130 lowers to two code points: mentions elsewhere in the text still match.
      {"İ @ana", {"ana"}, "İ " + kThin + "@ana" + kThin, 1},
      {"see https://example.test/a?b=1.", {}, "see example.test/a?b=1.", 1},
      {"https://", {}, "https://", 0},
      {"https:// x", {}, "https:// x", 0},
      {"https://http://", {}, "https://http://", 0},
      {"http://https://", {}, "https://", 1},
      {"abchttps://x.test", {}, "abcx.test", 1},
      {"go to http://x.test)!", {}, "go to x.test)!", 1},
  };
  for (const auto& c : cases) {
    // With an empty reader name, even a matched mention leaves mentions_me false.
    const auto r = segment_message_text(c.text, c.names, "");
    EXPECT_EQ(r.display, c.display) << c.text;
    EXPECT_EQ(r.runs.size(), c.runs) << c.text;
    EXPECT_FALSE(r.mentions_me) << c.text;
  }
  const auto ana = segment_message_text("@ana oi", {"ana"}, "");
  ASSERT_EQ(ana.runs.size(), 1u);
  EXPECT_EQ(ana.runs[0].start, 0u);
  // Lengths count bytes and the run includes its padding: 3 + 4 + 3 = 10.
  EXPECT_EQ(ana.runs[0].length, 10u);
  EXPECT_EQ(ana.runs[0].weight, 500);
  const auto link = segment_message_text("see https://example.test/a?b=1.", {}, "");
  ASSERT_EQ(link.links.size(), 1u);
  EXPECT_EQ(link.links[0].url, "https://example.test/a?b=1");
  // Link offsets index the display text, not the source: here bytes 4 to 22, after the scheme is
  // dropped.
  EXPECT_EQ(link.display.substr(link.links[0].start, link.links[0].end - link.links[0].start), "example.test/a?b=1");
  EXPECT_TRUE(link.runs[0].underline);
  EXPECT_EQ(link_of_run(link, 0), std::optional<size_t>(0));
}

TEST(Segments, MentionsMeNeedsTheWholeWord) {
  struct Case {
    std::string text, me;
    bool out;
  };
  // The names list is empty here, so the reader's mention is found without it. In "@anabela e
  // @ana" the search goes on past the failed first match.
  for (const auto& c : {Case{"oi @ANA", "ana", true}, Case{"@ana, oi", "ana", true}, Case{"@anabela", "ana", false},
                        Case{"@ana_", "ana", false}, Case{"@anabela e @ana", "ana", true}, Case{"@ana", "", false},
                        Case{"İ @ana", "ana", true}, Case{"@joão!", "joão", true}, Case{"@joãozinho", "joão", false}})
    EXPECT_EQ(segment_message_text(c.text, {}, c.me).mentions_me, c.out) << c.text;
}

}  // namespace
}  // namespace zuna::chat
