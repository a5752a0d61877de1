/*
 * Checks relative times, durations, month names and local dates against fixed inputs in both
 * languages. The relative functions get the current time or the elapsed time as an argument, so
 * their results don't depend on the clock. Local dates depend on TZ, so those tests run in a
 * fixture that sets the zone and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "zuna-core/src/texts/times.hpp"

using namespace zuna::texts;

namespace {

// Sets TZ for one test and puts the previous value back.
class ZoneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer from getenv. The comma
    // keeps both assignments under the if.
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different zones, so the flag decides between setting and
    // unsetting.
    if (had_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // Does not call tzset: the tested functions must pick up the new zone by themselves.
  static void zone(const char* tz) { ::setenv("TZ", tz, 1); }

 private:
  std::string saved_;
  bool had_ = false;
};

// This instant falls on 14 November 2023 in UTC.
constexpr std::int64_t kNow = 1'700'000'000'000;

}  // namespace

// The value is rounded to the nearest unit, but the larger unit starts only at its full length. So
// 90 s is 1.5 and reads 2 min., and 3,599 s reads 60 min. because it is still under an hour.
// Seconds round before minutes take over: 59,500 ms becomes 60 s and so 1 min. The least shown is
// 1 second.
TEST(TextsTimes, RelativeTimeBoundaries) {
  struct Row {
    std::int64_t ago_ms;
    const char* pt;
    const char* en;
  } rows[] = {
      {59'400, "há 59 seg.", "59 sec. ago"},
      {59'500, "há 1 min.", "1 min. ago"},
      {90'000, "há 2 min.", "2 min. ago"},
      {3'599'000, "há 60 min.", "60 min. ago"},
      {3'600'000, "há 1 h", "1 hr. ago"},
      {86'399'000, "há 24 h", "24 hr. ago"},
      {86'400'000, "ontem", "yesterday"},
      {129'599'000, "ontem", "yesterday"},
      {129'600'000, "há 2 dias", "2 days ago"},
      {0, "há 1 seg.", "1 sec. ago"},
      {-5'000, "há 1 seg.", "1 sec. ago"},  // an instant in the future
  };
  for (const Row& r : rows) {
    EXPECT_EQ(relative_time(kNow - r.ago_ms, kNow, Lang::pt), r.pt) << r.ago_ms;
    EXPECT_EQ(relative_time(kNow - r.ago_ms, kNow, Lang::en), r.en) << r.ago_ms;
  }
  // A clock before the epoch counts as no time passed; the widest gap does not overflow.
  EXPECT_EQ(relative_time(0, -1, Lang::en), "1 sec. ago");
  // The true gap doesn't fit in 64 bits, so it stops at the largest value:
  // 9,223,372,036,854,775,807 ms divided by 86,400,000 is about 106,751,991,167.3 days.
  EXPECT_EQ(relative_time(std::numeric_limits<std::int64_t>::min(), kNow, Lang::en), "106751991167 days ago");
}

TEST(TextsTimes, ShortAgoAndDuration) {
  struct Row {
    std::int64_t v;
    const char* pt;
    const char* en;
  };
  // Unlike relative_time, short_ago rounds down: 3,599,999 ms is still 59 minutes, and 900,000,000
  // ms is 10.4 days and reads 10.
  const Row ago[] = {
      {-1, "agora", "now"},         {59'999, "agora", "now"},     {60'000, "1 min", "1m"},
      {3'599'999, "59 min", "59m"}, {3'600'000, "1 h", "1h"},     {86'399'999, "23 h", "23h"},
      {86'400'000, "1 d", "1d"},    {900'000'000, "10 d", "10d"},
  };
  for (const Row& r : ago) {
    EXPECT_EQ(short_ago(r.v, Lang::pt), r.pt) << r.v;
    EXPECT_EQ(short_ago(r.v, Lang::en), r.en) << r.v;
  }
  // These lengths are in seconds. Anything under a minute, negative too, counts as one minute.
  // Minutes after an hour have two digits and vanish when zero: 3,660 gives 1 h 01. Hours don't
  // turn into days, so 90,000 gives 25 h.
  const Row lengths[] = {
      {0, "1 min", "1m"},         {119, "1 min", "1m"},         {120, "2 min", "2m"},
      {3599, "59 min", "59m"},    {3600, "1 h", "1h"},          {3660, "1 h 01", "1h 01m"},
      {5400, "1 h 30", "1h 30m"}, {-30, "1 min", "1m"},         {90000, "25 h", "25h"},
  };
  for (const Row& r : lengths) {
    EXPECT_EQ(duration(r.v, Lang::pt), r.pt) << r.v;
    EXPECT_EQ(duration(r.v, Lang::en), r.en) << r.v;
  }
}

// The time or length arrives already formatted; only the words around it depend on the language.
TEST(TextsTimes, Wrappers) {
  EXPECT_EQ(today_at("15:05", Lang::pt), "Hoje, 15:05");
  EXPECT_EQ(today_at("3:05 PM", Lang::en), "Today, 3:05 PM");
  EXPECT_EQ(tomorrow_at("15:05", Lang::pt), "Amanhã, 15:05");
  EXPECT_EQ(tomorrow_at("3:05 PM", Lang::en), "Tomorrow, 3:05 PM");
  EXPECT_EQ(starts_in("26 min", Lang::pt), "Começa em 26 min");
  EXPECT_EQ(starts_in("26 min", Lang::en), "Starts in 26 min");
}

TEST(TextsTimes, MonthNamesByNumber) {
  EXPECT_EQ(month_name(1, Lang::pt), "janeiro");
  EXPECT_EQ(month_name(3, Lang::pt), "março");
  EXPECT_EQ(month_name(12, Lang::en), "December");
  // Numbers outside 1 to 12 give an empty text, not a failure.
  for (const int outside : {0, 13, -1}) EXPECT_EQ(month_name(outside, Lang::en), "") << outside;
}

TEST(TextsTimes, MonthAbbreviationsByNumber) {
  const char* const pt[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  const char* const en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    // Months count from 1, the array from 0.
    EXPECT_EQ(month_abbrev(m, Lang::pt), pt[m - 1]) << m;
    EXPECT_EQ(month_abbrev(m, Lang::en), en[m - 1]) << m;
  }
  for (const int outside : {0, 13, -1}) EXPECT_EQ(month_abbrev(outside, Lang::pt), "") << outside;
}

using TextsDates = ZoneFixture;

TEST_F(TextsDates, LocalDateInUtc) {
  zone("UTC");
  EXPECT_EQ(local_datetime_from_ms(0, Lang::pt), "1 de janeiro de 1970");
  EXPECT_EQ(local_datetime_from_ms(0, Lang::en), "January 1, 1970");
  EXPECT_EQ(local_datetime_from_ms(1'700'000'000'000, Lang::pt), "14 de novembro de 2023");
  EXPECT_EQ(local_datetime_from_ms(1'700'000'000'000, Lang::en), "November 14, 2023");
  // Read as milliseconds this would be 20 January 1970; a value this small is taken as seconds.
  EXPECT_EQ(local_datetime_from_ms(1'700'000'000, Lang::en), "November 14, 2023");  // seconds
  EXPECT_EQ(local_datetime_from_ms(-1, Lang::en), "December 31, 1969");
  // The seconds guess saturates instead of overflowing at the ends of the range.
  EXPECT_EQ(local_datetime_from_ms(std::numeric_limits<std::int64_t>::min(), Lang::en), "May 16, -292275055");
  EXPECT_EQ(local_datetime_from_ms(std::numeric_limits<std::int64_t>::max(), Lang::en), "August 17, 292278994");
}

TEST_F(TextsDates, MidnightAndDaylightSavingInSaoPaulo) {
  zone("America/Sao_Paulo");
  struct Row {
    std::int64_t secs;
    const char* pt;
    const char* en;
  } rows[] = {
      {1'709'607'599, "4 de março de 2024", "March 4, 2024"},  // 23:59:59 local
      {1'709'607'600, "5 de março de 2024", "March 5, 2024"},  // local midnight
      // Summer time began at midnight on 4 Nov 2018: 03:00 UTC is already 01:00 that day.
      {1'541'300'399, "3 de novembro de 2018", "November 3, 2018"},
      {1'541'300'400, "4 de novembro de 2018", "November 4, 2018"},
      // It ended at midnight on 17 Feb 2019, when clocks went back to 23:00 on the 16th.
      {1'550'370'600, "16 de fevereiro de 2019", "February 16, 2019"},
      {1'550'372'400, "17 de fevereiro de 2019", "February 17, 2019"},
  };
  for (const Row& r : rows) {
    // The rows hold seconds, and the function expects milliseconds.
    EXPECT_EQ(local_datetime_from_ms(r.secs * 1000, Lang::pt), r.pt) << r.secs;
    EXPECT_EQ(local_datetime_from_ms(r.secs * 1000, Lang::en), r.en) << r.secs;
  }
  // A changed TZ takes effect on the next call.
  zone("UTC");
  // This instant is 02:30 on the 17th in UTC, while the row above gave the 16th for it, at 23:30
  // in São Paulo.
  EXPECT_EQ(local_datetime_from_ms(1'550'370'600'000, Lang::en), "February 17, 2019");
}

// A plain date is not shifted: taken as midnight UTC, 2024-03-05 would become 4 March in this
// zone. A date with a time and an offset is converted, so 01:00Z turns into 22:00 the day before.
// Text after a plain date is ignored, and a date that doesn't exist gives an empty text.
TEST_F(TextsDates, FormatDate) {
  zone("America/Sao_Paulo");
  struct Row {
    const char* in;
    const char* pt;
    const char* en;
  } rows[] = {
      {"2024-03-05", "5 de março de 2024", "March 5, 2024"},
      {"2024-03-05 e mais", "5 de março de 2024", "March 5, 2024"},
      {"2024-3-5", "5 de março de 2024", "March 5, 2024"},
      {"2024-03-05T01:00:00Z", "4 de março de 2024", "March 4, 2024"},  // shifted to the local zone
      {"2024-03-05T01:00:00.250-03:00", "5 de março de 2024", "March 5, 2024"},
      {"1990-05-01T12:00:00Z", "1 de maio de 1990", "May 1, 1990"},  // before 2001 too
      {"2024-02-29", "29 de fevereiro de 2024", "February 29, 2024"},
      {"2023-02-29", "", ""},
      {"2024-13-01", "", ""},
      {"amanhã", "", ""},
      {"", "", ""},
      {"2024-03-0\xC3\xA9", "", ""},  // the eleventh byte continues a character
  };
  for (const Row& r : rows) {
    EXPECT_EQ(format_date(r.in, Lang::pt), r.pt) << r.in;
    EXPECT_EQ(format_date(r.in, Lang::en), r.en) << r.in;
  }
}
