// The ads draft: budget texts, the schedule's day instants across zone rules, the campaign
// object in both layouts, creative removal and the markers of a save waiting for its id.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "zuna-app/src/anuncios/dates.hpp"
#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-base/src/civil_date.hpp"

namespace zuna::anuncios {
namespace {

// The zone is process-wide state, so two of these must not overlap: AdSchedule ends each block's
// zone before setting the next. tzset makes the C library reread TZ after each change.
struct Tz {
  std::string old;
  explicit Tz(const char* zone) {
    // Copied into a string because setenv below may invalidate the pointer getenv returned.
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

// Counts from the calendar fields alone and never reads TZ, so expected instants stay independent
// of the zone conversion being tested.
int64_t utc_ms(int64_t y, unsigned mo, unsigned d, int h, int mi) {
  return (days_from_civil(y, mo, d) * 86'400 + h * 3600 + mi * 60) * 1000;
}

TEST(AdBudget, Texts) {
  struct C {
    const char* text;
    std::optional<int64_t> cents;
  };
  // A lone separator before exactly three digits groups thousands: "1.234" is 1234 reais, 123400
  // cents, and "10,999" is 1099900. With both separators present, the later one marks the
  // decimals. Text without digits counts as 0, while a bad decimal part or an overflowing number
  // gives no value, which callers must tell apart from 0.
  for (const C& c : {C{"R$ 50", 5000}, C{"12,5", 1250}, C{"12,", 1200}, C{"1.234,56", 123456}, C{"1,234.56", 123456},
                     C{"1.234", 123400}, C{"10,999", 1099900}, C{"R$R$ 3", 300}, C{"", 0}, C{"abc", 0},
                     C{"5,x", std::nullopt}, C{"5,-3", std::nullopt}, C{"5,+3", std::nullopt},
                     C{"99999999999999999999", std::nullopt}}) {
    EXPECT_EQ(budget_cents(c.text), c.cents) << c.text;
  }
}

TEST(AdSchedule, DayInstantsAndDaysFromToday) {
  {
    Tz t("America/Sao_Paulo");
    const int64_t now = utc_ms(2026, 3, 10, 18, 0);  // 15:00 local
    // São Paulo is at UTC-3, so local midnight on the 12th is 03:00 UTC. With the end flag, day 7
    // is the 17th at 23:59 local, 02:59 UTC on the 18th.
    EXPECT_EQ(day_start_ms(2, false, now), utc_ms(2026, 3, 12, 3, 0));
    EXPECT_EQ(day_start_ms(7, true, now), utc_ms(2026, 3, 18, 2, 59));
    EXPECT_EQ(days_from_today(now, now), 0);
    EXPECT_EQ(days_from_today(utc_ms(2026, 3, 10, 2, 59), now), -1);  // 23:59 yesterday
    EXPECT_EQ(days_from_today(utc_ms(2026, 3, 12, 3, 0), now), 2);
    EXPECT_EQ(days_from_today(std::numeric_limits<int64_t>::min(), now), 0);  // before the calendar's range
  }
  {
    Tz t("Asia/Kolkata");
    const int64_t now = utc_ms(2026, 3, 10, 20, 0);  // 01:30 on the 11th
    // Day 0 is the local date, already the 11th at UTC+5:30, and its midnight falls at 18:30 UTC
    // on the 10th.
    EXPECT_EQ(day_start_ms(0, false, now), utc_ms(2026, 3, 10, 18, 30));
  }
  // Midnight skipped by a daylight-saving change: the first instant after the gap, not 0.
  Tz t("America/Santiago");  // 2026-09-06 00:00 does not exist there (clocks go to 01:00)
  const int64_t now = utc_ms(2026, 9, 4, 16, 0);
  const int64_t start = day_start_ms(2, false, now);
  EXPECT_EQ(start, utc_ms(2026, 9, 6, 4, 0));
  // Only 36 hours lie between the two instants, so the count must compare local dates; whole
  // elapsed days would give 1.
  EXPECT_EQ(days_from_today(start, now), 2);
}

// The padding checks trimming, and the blank entries stand for unfilled input slots.
DraftTexts texts_of(std::string budget) {
  DraftTexts in;
  in.name = "  Forró ";
  in.url = " https://x.example ";
  in.budget = std::move(budget);
  in.titles = {" Título ", "Dois", ""};
  in.texts = {" Texto ", "", ""};
  return in;
}

TEST(AdCampaignObject, OrdinaryAndBoostLayouts) {
  Tz t("America/Sao_Paulo");
  const int64_t now = utc_ms(2026, 3, 10, 18, 0);
  AdDraft d;
  d.dest = "c-1";
  // The second creative has neither id nor image, so it is left out of the object even though its
  // slot holds the title "Dois".
  d.creatives = {AdCreativeDraft{"cr-1", "file:aa", "join", 1600, 900, 1}, AdCreativeDraft{"", "", "learn", 0, 0, 2}};
  const auto o = campaign_object(d, texts_of("R$ 12,50"), now);
  ASSERT_TRUE(o);
  // Comparing the serialized text pins the key order as well as the values.
  EXPECT_EQ(boost::json::serialize(*o),
            R"({"name":"Forró","objective":"reach","destKind":"community","dest":"c-1","placements":["explore"],)"
            R"("topics":[],"countries":[],"startAt":)" +
                std::to_string(now) + R"(,"endAt":)" + std::to_string(utc_ms(2026, 3, 18, 2, 59)) +
                R"(,"budgetDaily":1250,"freqCap":3,"creatives":[{"id":"cr-1","image":"file:aa","w":1600,"h":900,)"
                R"("title":"Título","text":"Texto","cta":"join"}]})");
  EXPECT_FALSE(campaign_object(d, texts_of("5,x"), now));
  // A boost reads no budget, sends days of at least 1 and its region.
  d.paid = true;
  d.days = 0;
  // With an address as destination, dest comes from the trimmed url text and the "c-1" still in
  // the draft is ignored.
  d.destKind = "url";
  const auto b = campaign_object(d, texts_of("not money"), now);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->contains("placements"));
  EXPECT_FALSE(b->contains("endAt"));
  EXPECT_FALSE(b->contains("budgetDaily"));
  EXPECT_EQ(b->at("days").as_int64(), 1);
  EXPECT_EQ(b->at("region").as_string(), "pt");
  EXPECT_EQ(b->at("dest").as_string(), "https://x.example");
}

TEST(AdCampaignObject, StartKeepsAnUntouchedSavedDay) {
  Tz t("America/Sao_Paulo");
  const int64_t now = utc_ms(2026, 3, 10, 18, 0);
  AdDraft d;
  d.savedStartAt = utc_ms(2026, 3, 10, 18, 0) + 3'600'000;  // today 16:00
  EXPECT_EQ(campaign_object(d, texts_of(""), now)->at("startAt").as_int64(), *d.savedStartAt);
  // Picking another day drops the saved time of day: the start becomes local midnight of that day.
  d.startDay = 2;
  EXPECT_EQ(campaign_object(d, texts_of(""), now)->at("startAt").as_int64(), utc_ms(2026, 3, 12, 3, 0));
  d.startDay = 0;
  // A saved start already past is replaced by now.
  d.savedStartAt = utc_ms(2026, 3, 9, 18, 0);  // started yesterday
  EXPECT_EQ(campaign_object(d, texts_of(""), now)->at("startAt").as_int64(), now);
}

TEST(AdCreatives, RemovalMovesTextsAndKeepsKeys) {
  AdDraft d;
  // Three input slots hold the texts of the first three creatives; a fourth keeps its own in title
  // and text until a removal moves it into a slot.
  d.creatives = {AdCreativeDraft{.key = 1}, AdCreativeDraft{.key = 2}, AdCreativeDraft{.key = 3},
                 AdCreativeDraft{.id = "cr-4", .image = "file:44", .key = 4, .title = "Quarto", .text = "Texto 4"}};
  std::array<std::string, 3> titles{"a", "b", "c"}, texts{"x", "y", "z"};
  remove_creative(d, 0, titles, texts);
  EXPECT_EQ(titles, (std::array<std::string, 3>{"b", "c", "Quarto"}));
  EXPECT_EQ(texts, (std::array<std::string, 3>{"y", "z", "Texto 4"}));
  ASSERT_EQ(d.creatives.size(), 3u);
  // Keys travel with their creative instead of being renumbered, so a key held elsewhere still
  // finds the same creative after a removal.
  EXPECT_EQ(d.creatives[0].key, 2u);
  EXPECT_EQ(d.creatives[2].key, 4u);
  EXPECT_FALSE(d.creatives[2].title);  // its text now lives in the slot
  // No fourth creative is left to move up, so the freed slot must be emptied or "Quarto" would
  // stay behind.
  remove_creative(d, 2, titles, texts);
  EXPECT_EQ(titles, (std::array<std::string, 3>{"b", "c", ""}));
  // A fourth creative's stored texts go out unchanged.
  AdDraft e;
  e.creatives = {AdCreativeDraft{.image = "file:1"}, AdCreativeDraft{}, AdCreativeDraft{},
                 AdCreativeDraft{.image = "file:4", .title = "Quarto", .text = "T4"}};
  const auto o = campaign_object(e, texts_of(""), 0);
  ASSERT_TRUE(o);
  const auto& cr = o->at("creatives").as_array();
  // The two middle creatives have no picture and drop out, so index 1 here is the draft's fourth.
  ASSERT_EQ(cr.size(), 2u);
  EXPECT_EQ(cr[1].at("title").as_string(), "Quarto");
  EXPECT_EQ(cr[1].at("text").as_string(), "T4");
}

TEST(AdSaveMarkers, ASecondReviewBeforeTheIdIsHeld) {
  SaveMarkers m;
  ASSERT_TRUE(begin_new_save(m, true));
  new_save_sent(m, true);
  EXPECT_FALSE(begin_new_save(m, true));  // held: one campaign, not two
  EXPECT_TRUE(save_answered(m, true));    // one "ad:submit" for the id
  EXPECT_FALSE(m.submit_pending);
  // An unsent save leaves no marker; a plain save after a review clears it.
  SaveMarkers n;
  ASSERT_TRUE(begin_new_save(n, true));
  // Only new_save_sent records the wish for a review; begin_new_save just says whether a save may
  // go out.
  EXPECT_FALSE(n.submit_pending);
  new_save_sent(n, true);
  save_answered(n, false);  // "ad:failed"
  new_save_sent(n, false);
  // The id answers the plain save, so the review wanted by the failed one must not be sent now.
  EXPECT_FALSE(save_answered(n, true));
}

}  // namespace
}  // namespace zuna::anuncios
