/*
 * Checks the short Portuguese and English texts shown to the user, along with the small parsers
 * and formatters behind them. Most tests are tables that run one function over boundary values, so
 * a row usually marks the last value of one range or the first of the next. Helpers that turn an
 * instant into local time depend on the process's time zone, so their tests use ZoneTest, which
 * fixes the zone before each test and restores it after. Those tests count from kNow, an instant
 * in milliseconds, instead of the real clock.
 */
#include "zuna-core/src/store/helpers.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "zuna-base/src/json/write.hpp"
#include "zuna-base/tests/env_var.hpp"

namespace zuna::texts {
namespace {

using test_support::EnvVar;

constexpr Lang pt = Lang::pt;
constexpr Lang en = Lang::en;

// Runs a test body in a fixed time zone and puts the process zone back afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  // Can be called again within a test: the earlier override ends before the next begins. The C
  // library keeps its own copy of the zone rules, so without tzset a changed TZ might not reach
  // the local time functions.
  void use_zone(const char* tz) {
    zone_.reset();
    zone_.emplace("TZ", tz);
    ::tzset();
  }
  // In POSIX notation the number counts hours west of Greenwich, so 3 means UTC-3, and <-03> is
  // merely the zone's name. No daylight saving rule follows, so the offset stays at -180 minutes
  // all year.
  void SetUp() override { use_zone("<-03>3"); }
  // The variable has to be put back before tzset runs; the other way round, the library would
  // reread the test's zone and carry it into later tests.
  void TearDown() override {
    zone_.reset();
    ::tzset();
  }

  // 2024-05-03 (a Friday) 14:05 at UTC-3.
  static constexpr int64_t kNow = 1714755900000;

 private:
  // Optional, so that an override can be ended and replaced while the fixture lives.
  std::optional<EnvVar> zone_;
};

TEST(HelpersTest, CountLabelsAndSentences) {
  using Fn = std::function<std::string(uint64_t, Lang)>;
  struct Case {
    Fn fn;
    uint64_t n;
    Lang lang;
    std::string want;
  };
  // Only 1 takes the singular; 0 is plural in both languages. The drop hint names a number from 2
  // upwards, and thousands get no separator.
  const Case cases[] = {
      {friends_online, 0, pt, "0 amigos online"},     {friends_online, 0, en, "0 friends online"},
      {friends_online, 1, pt, "1 amigo online"},      {friends_online, 2, en, "2 friends online"},
      {in_voice_count, 1, en, "1 person in voice"},   {in_voice_count, 12, pt, "12 pessoas em voz"},
      {in_voice_count, 1000, en, "1000 people in voice"},
      {friends_in_room, 1, en, "1 friend in the room"}, {friends_in_room, 3, pt, "3 amigos na sala"},
      {drop_hint, 0, pt, "Solte para anexar. Dá para escrever antes de enviar."},
      {drop_hint, 1, en, "Drop to attach. You can add a message before sending."},
      {drop_hint, 2, pt, "Solte para anexar 2 arquivos. Dá para escrever antes de enviar."},
      {drop_hint, 5, en, "Drop to attach 5 files. You can add a message before sending."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.n, c.lang), c.want);

  EXPECT_EQ(send_error("limit", en), "You're sending too fast. Wait a moment.");
  EXPECT_EQ(send_error("dm_limit", pt),
            "Você já começou muitas conversas novas hoje. Tente de novo amanhã.");
  EXPECT_EQ(send_error("ai_off", pt), "O @Tavro está desligado nesta comunidade.");
  // Codes match by exact case. An unknown or empty code falls back to the sentence about the
  // person not taking messages.
  EXPECT_EQ(send_error("Limit", pt), "Essa pessoa não recebe mensagens suas.");
  EXPECT_EQ(send_error("", en), "This person doesn't take messages from you.");

  EXPECT_EQ(format_pt_en("Ana", pt), "Chamada de vídeo de Ana");
  EXPECT_EQ(format_pt_en("Ana", en), "Video call from Ana");
  EXPECT_EQ(format_pair_a("Ana", "Lousa", pt), "Ana abriu a Lousa");
  EXPECT_EQ(format_pair_a("Ana", "Lousa", en), "Ana opened Lousa");
  EXPECT_EQ(format_pair_b("Ana", "lobby", pt), "Ana chamou você pra lobby");
  EXPECT_EQ(format_pair_b("Ana", "lobby", en), "Ana is calling you to lobby");
}

TEST(HelpersTest, Greeting) {
  struct Case {
    std::string_view name;
    int hour;
    Lang lang;
    std::string want;
  };
  // Morning covers hours 5 to 11, afternoon 12 to 17 and evening the rest, including the small
  // hours up to 4. Only the first word of the name is used, and a blank name drops the comma too.
  const Case cases[] = {
      {"Ana Maria", 4, pt, "Boa noite, Ana."},   {"Ana", 5, pt, "Bom dia, Ana."},
      {"Ana", 11, en, "Good morning, Ana."},     {"Ana", 12, pt, "Boa tarde, Ana."},
      {"Ana", 17, en, "Good afternoon, Ana."},   {"Ana", 18, en, "Good evening, Ana."},
      {"   ", 9, pt, "Bom dia."},                {"", 23, en, "Good evening."},
      {"\t Zé\u00A0Silva", 13, pt, "Boa tarde, Zé."},  // no-break space ends the word
  };
  for (const Case& c : cases) EXPECT_EQ(greeting(c.name, c.hour, c.lang), c.want) << c.name;
}

TEST(HelpersTest, NumbersSizesAndBadges) {
  // Rounding comes before the zero is dropped: 2.96 becomes 3.0 and prints as 3. A half goes away
  // from zero, so -1.25 gives -1.3.
  EXPECT_EQ(one_decimal(2.96, ','), "3");
  EXPECT_EQ(one_decimal(2.94, ','), "2,9");
  EXPECT_EQ(one_decimal(-1.25, '.'), "-1.3");

  struct Size {
    uint64_t bytes;
    // These hold the expected texts; in the loop below a bare pt or en is still the language
    // constant.
    std::string pt, en;
  };
  // The unit is chosen from the byte count before rounding, so one byte under 1 MB prints as 1024
  // KB. Zero bytes show as 1 KB, and GB is the largest unit, which makes 5 TB 5120 GB.
  const Size sizes[] = {
      {0, "1 KB", "1 KB"},
      {1536, "1,5 KB", "1.5 KB"},
      {12 * 1024, "12 KB", "12 KB"},
      {1'048'575, "1024 KB", "1024 KB"},
      {1'048'576, "1 MB", "1 MB"},
      {3'670'016, "3,5 MB", "3.5 MB"},
      {3'103'784, "3 MB", "3 MB"},  // 2.96 MB
      {1'288'490'189, "1,2 GB", "1.2 GB"},
      {5ull << 40, "5120 GB", "5120 GB"},
  };
  for (const Size& s : sizes) {
    EXPECT_EQ(file_size(s.bytes, pt), s.pt) << s.bytes;
    EXPECT_EQ(file_size(s.bytes, en), s.en) << s.bytes;
  }

  struct Badge {
    uint64_t n;
    std::string_view want;
  };
  // From 1000 the thousands are cut, not rounded, so 1999 gives 1K+, and they stop at 9.
  for (const Badge b : {Badge{0, "0"}, Badge{99, "99"}, Badge{100, "99+"}, Badge{999, "99+"},
                        Badge{1000, "1K+"}, Badge{1999, "1K+"}, Badge{25'000, "9K+"},
                        Badge{UINT64_MAX, "9K+"}}) {
    EXPECT_EQ(count_badge(b.n), b.want) << b.n;
  }

  EXPECT_EQ(user_code("ABCD1234"), "ABCD-1234");
  // Length counts characters, not bytes: this code is nine bytes in UTF-8 but still splits after
  // its fourth letter. Codes of any other length come back unchanged.
  EXPECT_EQ(user_code("ÁBCDEFGH"), "ÁBCD-EFGH");
  EXPECT_EQ(user_code("ABCDEFGHI"), "ABCDEFGHI");
  EXPECT_EQ(user_code(""), "");
}

TEST(HelpersTest, UsernameCheck) {
  struct Case {
    std::string name;
    std::optional<std::string_view> want;
  };
  // Length is tested first and in characters, so çã is short although it also has letters that are
  // not allowed, while ção is long enough and fails on its letters. A name over 32 is reported as
  // invalid, as there is no separate code for it.
  const Case cases[] = {
      {"", "short"},           {"ab", "short"},          {"çã", "short"},
      {"Abc", "invalid"},      {"a..b", "invalid"},      {".abc", "invalid"},
      {"abc.", "invalid"},     {"ab c", "invalid"},      {"ção", "invalid"},
      {"a-bc", "invalid"},     {std::string(33, 'a'), "invalid"},
      {"a_b.c9", std::nullopt}, {std::string(32, 'a'), std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(username_error(c.name), c.want) << c.name;
}

TEST(HelpersTest, NewerVersion) {
  // The table below is built around this version, so a new release number means revising its rows
  // and the client_info text further down.
  EXPECT_EQ(kClientVersion, "0.3.20");
  struct Case {
    std::string_view v;
    bool newer;
  };
  // Three parts are compared as numbers. Missing parts count as 0, so 0.4 is 0.4.0, and so do
  // unreadable or overflowing ones, which makes 0.3.x older than 0.3.20. A fourth part is ignored,
  // and any run of small v at the front is skipped.
  for (const Case c : {Case{"0.3.21", true}, Case{"v0.3.21", true}, Case{"vv0.3.21", true},
                       Case{"0.4", true}, Case{"1", true}, Case{"+0.+3.+21", true},
                       Case{"0.3.20", false}, Case{"v0.3.20", false}, Case{"0.3.x", false},
                       Case{"0.3.20.9", false}, Case{"0.3.99999999999999999999", false},
                       Case{"", false}, Case{"0.3.-21", false}, Case{"V1.0.0", false},
                       Case{"V0.3.21", true} /* "V0" reads as 0 */}) {
    EXPECT_EQ(is_newer_version(c.v), c.newer) << c.v;
  }
}

TEST(HelpersTest, KeyNames) {
  struct Case {
    std::string_view id;
    Lang lang;
    std::string want;
  };
  // Upper-casing can lengthen a name: ß becomes SS, so the result may have more characters than
  // the id.
  const Case cases[] = {
      {"", pt, ""},           {"a", pt, "A"},           {"tab", en, "Tab"},
      {"space", pt, "Espaço"}, {"space", en, "Space"},   {"enter", pt, "Enter"},
      {"capslock", en, "Caps Lock"}, {"backspace", pt, "Backspace"},
      {"f5", en, "F5"},       {"escape", pt, "Escape"}, {"é", pt, "É"},
      {"ß", en, "SS"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_name(c.id, c.lang), c.want) << c.id;
}

TEST(HelpersTest, GmtLabel) {
  struct Case {
    int32_t minutes;
    std::string_view want;
  };
  // The sign has to be handled apart from the hours: -30 has 0 whole hours, which would lose the
  // minus. 845 is 14 × 60 + 5, and the minutes keep two digits.
  for (const Case c : {Case{0, "GMT"}, Case{-180, "GMT-3"}, Case{330, "GMT+5:30"},
                       Case{-330, "GMT-5:30"}, Case{60, "GMT+1"}, Case{-30, "GMT-0:30"},
                       Case{845, "GMT+14:05"}}) {
    EXPECT_EQ(gmt_label(c.minutes), c.want) << c.minutes;
  }
}

TEST_F(ZoneTest, TimesOfDay) {
  EXPECT_EQ(time_hm(kNow, pt), "14:05");
  EXPECT_EQ(time_hm(kNow, en), "2:05 PM");
  EXPECT_EQ(time_hm(1714705200000, en), "12:00 AM");  // local midnight
  EXPECT_EQ(time_hm(1714737600000, en), "9:00 AM");
  EXPECT_EQ(utc_offset_minutes(kNow), -180);

  // clock_time uses the offset it is given instead of the process zone: 17:05 UTC plus 330 minutes
  // is 22:35.
  EXPECT_EQ(clock_time(kNow, 330, en), "10:35 PM");
  EXPECT_EQ(clock_time(kNow, 0, pt), "17:05");
  EXPECT_EQ(clock_time(kNow, -1439, pt), "17:06");
  // A full day is the first offset refused, in either direction; 1439 minutes still works.
  EXPECT_EQ(clock_time(kNow, 1440, pt), "");
  EXPECT_EQ(clock_time(kNow, -1440, en), "");
  // An instant beyond the calendar's range gives an empty text, and an offset of 0 below, instead
  // of a wrapped date.
  EXPECT_EQ(clock_time(INT64_MAX, 0, en), "");
  EXPECT_EQ(time_hm(INT64_MAX, en), "");
  EXPECT_EQ(utc_offset_minutes(INT64_MAX), 0);
  EXPECT_EQ(time_hm(INT64_MIN, pt), "");
  // Year 262143 is the last one in range.
  EXPECT_EQ(clock_time(8'210'298'412'799'000, 0, pt), "23:59");
  EXPECT_EQ(clock_time(8'210'298'412'800'000, 0, pt), "");
}

TEST_F(ZoneTest, OffsetFollowsDaylightSaving) {
  // Named zones need the system's time zone data. The offset belongs to the instant passed in, so
  // the same zone answers 60 in January and 120 in July.
  use_zone("Europe/Berlin");
  EXPECT_EQ(utc_offset_minutes(1705320000000), 60);   // 2024-01-15
  EXPECT_EQ(utc_offset_minutes(1721044800000), 120);  // 2024-07-15
  EXPECT_EQ(time_zone_name(), "Europe/Berlin");
  // A leading colon and the zoneinfo directory are both legal in TZ and are stripped to leave the
  // bare zone name.
  use_zone(":America/Sao_Paulo");
  EXPECT_EQ(time_zone_name(), "America/Sao_Paulo");
  use_zone("/usr/share/zoneinfo/Asia/Tokyo");
  EXPECT_EQ(time_zone_name(), "Asia/Tokyo");
}

TEST_F(ZoneTest, DateLabels) {
  struct Case {
    int64_t ts;
    std::string pt, en;
  };
  // Today and tomorrow go by the local calendar day, not by 24 hours. Other days get weekday and
  // date, yesterday included, and the year appears only when it differs from that of kNow.
  const Case cases[] = {
      {1714705200000, "Hoje, 00:00", "Today, 12:00 AM"},
      {1714791540000, "Hoje, 23:59", "Today, 11:59 PM"},  // already the next day in UTC
      {1714791600000, "Amanhã, 00:00", "Tomorrow, 12:00 AM"},
      {1714912200000, "Dom, 5 de mai, 09:30", "Sun, May 5, 9:30 AM"},
      {1736521200000, "Sex, 10 de jan 2025, 12:00", "Fri, Jan 10 2025, 12:00 PM"},
      {1714705200000 - 60'000, "Qui, 2 de mai, 23:59", "Thu, May 2, 11:59 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_time(c.ts, kNow, pt), c.pt) << c.ts;
    EXPECT_EQ(date_time(c.ts, kNow, en), c.en) << c.ts;
  }
}

TEST_F(ZoneTest, EventStatus) {
  constexpr int64_t s = 1000, m = 60 * s, h = 60 * m;
  struct Case {
    int64_t wait;
    std::string want;
  };
  // Under 10 minutes the seconds are cut, so 1 ms shows 00:00. From 10 minutes up to an hour,
  // minutes round up: 1 ms more gives 11, and 59:30 gives 60 min, not 1 h. From an hour on,
  // minutes are cut again, and at 24 hours the date label takes over.
  const Case cases[] = {
      {9 * m + 5 * s, "Começa em 09:05"},
      {9 * m + 5 * s + 999, "Começa em 09:05"},
      {1, "Começa em 00:00"},
      {10 * m, "Começa em 10 min"},
      {10 * m + 1, "Começa em 11 min"},
      {59 * m + 30 * s, "Começa em 60 min"},
      {h, "Começa em 1 h"},
      {2 * h, "Começa em 2 h"},
      {2 * h + 5 * m + 30 * s, "Começa em 2 h 5 min"},
      {24 * h - 1, "Começa em 23 h 59 min"},
      {24 * h, "Amanhã, 14:05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(event_status(kNow + c.wait, kNow + c.wait + h, kNow, pt), c.want) << c.wait;
  }
  EXPECT_EQ(event_status(kNow + 9 * m + 5 * s, kNow + h, kNow, en), "Starts in 09:05");
  // The start instant already counts as live and the end instant as ended.
  EXPECT_EQ(event_status(kNow, kNow + h, kNow, pt), "Ao vivo agora");
  EXPECT_EQ(event_status(kNow - h, kNow + 1, kNow, en), "Live now");
  EXPECT_EQ(event_status(kNow - h, kNow, kNow, pt), "Terminou");
  EXPECT_EQ(event_status(kNow - h, kNow - 1, kNow, en), "Ended");
}

TEST_F(ZoneTest, BirthDateIsARealPastLocalDate) {
  // 02:59 UTC on 4 May is still 3 May here: the 4th lies in the future.
  const int64_t now = 1714791540000;
  struct Case {
    int d, mo, y;
    std::optional<std::string> want;
  };
  // Today is accepted and tomorrow is not, and the earliest year is 1900. That year is divisible
  // by 100 but not by 400, so it has no 29 February.
  const Case cases[] = {
      {5, 3, 1999, "1999-03-05"}, {3, 5, 2024, "2024-05-03"}, {4, 5, 2024, std::nullopt},
      {29, 2, 2023, std::nullopt}, {29, 2, 2024, "2024-02-29"}, {29, 2, 1900, std::nullopt},
      {1, 1, 1900, "1900-01-01"}, {31, 12, 1899, std::nullopt}, {31, 4, 2000, std::nullopt},
      {0, 1, 2000, std::nullopt}, {1, 13, 2000, std::nullopt}, {1, 0, 2000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso_birth_date(c.d, c.mo, c.y, now), c.want) << c.d << "/" << c.mo << "/" << c.y;
  }
}

TEST(HelpersTest, RankingTitlesAndClientInfo) {
  const auto en_boards = ranking_titles(en);
  // Keys stay the same in both languages; only title and unit are translated.
  EXPECT_EQ(en_boards[0].key, "projetos");
  EXPECT_EQ(en_boards[0].title, "Most live projects");
  EXPECT_EQ(en_boards[0].unit, "projects");
  EXPECT_EQ(en_boards[1].key, "publicados");
  EXPECT_EQ(en_boards[1].title, "Most sites published");
  EXPECT_EQ(en_boards[2].unit, "people");
  const auto pt_boards = ranking_titles(pt);
  EXPECT_EQ(pt_boards[2].key, "visitas");
  EXPECT_EQ(pt_boards[2].title, "Sites mais visitados");
  EXPECT_EQ(pt_boards[2].unit, "pessoas");
  EXPECT_EQ(pt_boards[0].unit, "projetos");

  // Comparing the compact text also fixes the order of the members.
  EXPECT_EQ(json::to_compact(client_info()),
            R"({"name":"vimo","version":"0.3.20","platform":"linux"})");
}

}  // namespace
}  // namespace zuna::texts
