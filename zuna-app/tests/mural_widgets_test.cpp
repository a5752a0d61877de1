// The wall's pure rules: the time label in two zones, the long-text rule, the attachment
// partition, sizes and tile heights, and the highlight banner's action table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "zuna-app/src/mural/mural.hpp"

namespace zuna {
namespace {

// Switches the process-wide time zone for one scope and puts the former one back on exit. The
// setting is shared by the whole process, so code running beside it on another thread would see
// the change too.
class Zone {
 public:
  explicit Zone(const char* tz) {
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // setenv replaces TZ.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // Runs even when an ASSERT leaves the test early, so the zone can't leak into later tests. A TZ
  // that was absent is removed again, and tzset makes the C library reread the variable.
  ~Zone() {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// 2025-12-19 12:00 UTC, and the UTC instants of local midnights that day.
constexpr int64_t kNow = 1'766'145'600'000;
constexpr int64_t kSaoPauloMidnight = 1'766'113'200'000;  // 2025-12-19 00:00 -03:00
constexpr int64_t kTokyoMidnight = 1'766'070'000'000;     // 2025-12-19 00:00 +09:00

TEST(MuralTimeLabel, TodayYesterdayAndYearsInSaoPaulo) {
  // The guard needs a name: an unnamed temporary would restore the old zone at the end of this
  // statement, before any label is computed.
  Zone z("America/Sao_Paulo");
  struct Case {
    int64_t at;
    bool en;
    const char* want;
  };
  // The first four rows sit one second on each side of local midnight, where the label changes
  // from a clock time to a date. The last instant is 1969-12-31 00:00 UTC, which is 21:00 on the
  // 30th at -03:00.
  const Case cases[] = {
      {kSaoPauloMidnight + 1000, false, "hoje, 00:00"},
      {kSaoPauloMidnight + 1000, true, "today, 12:00 AM"},
      {kSaoPauloMidnight - 1000, false, "18 dez"},
      {kSaoPauloMidnight - 1000, true, "Dec 18"},
      {1'678'028'400'000, false, "5 mar 2023"},  // 2023-03-05 12:00 -03:00: no leading zero
      {1'678'028'400'000, true, "Mar 5 2023"},
      {-86'400'000, false, "30 dez 1969"},  // before 1970, in the local zone
  };
  for (const auto& k : cases) EXPECT_EQ(mural::post_time_label(k.at, k.en, kNow), k.want) << k.at;
}

TEST(MuralTimeLabel, NewYearAndUnrepresentable) {
  Zone z("America/Sao_Paulo");
  const int64_t jan1 = 1'767'236'400'000 + 3'600'000;  // 2026-01-01 01:00 -03:00
  // Two hours before 01:00 is 23:00 on 31 December. The year appears because it differs from the
  // year of the third argument, though only two hours separate them.
  EXPECT_EQ(mural::post_time_label(jan1 - 7'200'000, false, jan1), "31 dez 2025");
  EXPECT_EQ(mural::post_time_label(std::numeric_limits<int64_t>::max(), false, kNow), "");
  EXPECT_EQ(mural::post_time_label(std::numeric_limits<int64_t>::min(), true, kNow), "");
}

TEST(MuralTimeLabel, TheSameInstantIsTodayOnlyInOneZone) {
  // 2025-12-19 02:00 Tokyo is still the 18th in São Paulo.
  const int64_t at = kTokyoMidnight + 2 * 3'600'000;
  {
    // The inner braces end this zone before the next begins. Here kNow is 21:00 on the 19th, the
    // same local day as the post.
    Zone z("Asia/Tokyo");
    EXPECT_EQ(mural::post_time_label(at, false, kNow), "hoje, 02:00");
  }
  {
    // The post falls at 14:00 on the 18th here, while kNow is 09:00 on the 19th.
    Zone z("America/Sao_Paulo");
    EXPECT_EQ(mural::post_time_label(at, false, kNow), "18 dez");
  }
}

TEST(MuralPostView, LongTextRule) {
  const std::string six_breaks = "a\nb\nc\nd\ne\nf\ng";
  struct Case {
    std::string text;
    bool want;
  };
  // Text is long above 420 characters or above six line breaks; either is enough. The row with "ç"
  // has 421 bytes in UTF-8 but 420 characters, so it stays short.
  const Case cases[] = {
      {std::string(420, 'x'), false},
      {std::string(421, 'x'), true},
      {std::string(419, 'x') + "ç", false},  // characters, not bytes
      {six_breaks, false},
      {six_breaks + "\n", true},  // a trailing line break counts
      {six_breaks + "\nh", true},
  };
  for (const auto& k : cases) EXPECT_EQ(mural::is_long_text(k.text), k.want) << k.text.size();
}

TEST(MuralAttachmentView, SizesAndTileHeights) {
  // The unit is picked from the byte count before rounding, which is why 999'999 reads "1000 KB"
  // and not "1.0 MB". Kilobytes round to whole numbers with a floor of 1.
  const std::pair<uint64_t, const char*> sizes[] = {
      {0, "1 KB"},        {1499, "1 KB"},          {1500, "2 KB"},          {999'999, "1000 KB"},
      {1'000'000, "1.0 MB"}, {1'260'000, "1.3 MB"}, {999'999'999, "1000.0 MB"}, {1'000'000'000, "1.0 GB"},
  };
  for (auto [bytes, want] : sizes) EXPECT_EQ(mural::file_size_text(bytes), want) << bytes;
  using Size = std::optional<std::pair<uint32_t, uint32_t>>;
  // A lone picture keeps its proportions within limits of 160 and 380: 600/1200 of a width of 594
  // gives 297, while 100/1000 would give 59.4 and is raised to 160.
  EXPECT_FLOAT_EQ(mural::tile_height(1, Size{{1200, 600}}), 297);
  EXPECT_FLOAT_EQ(mural::tile_height(1, Size{{100, 1000}}), 380);
  EXPECT_FLOAT_EQ(mural::tile_height(1, Size{{1000, 100}}), 160);
  EXPECT_FLOAT_EQ(mural::tile_height(1, Size{{0, 200}}), 380);  // a width of 0 counts as 1
  EXPECT_FLOAT_EQ(mural::tile_height(1, std::nullopt), 300);
  // With 2 the height is 200, even for a shape that reaches 380 with 1.
  EXPECT_FLOAT_EQ(mural::tile_height(2, Size{{100, 1000}}), 200);
}

TEST(MuralAttachmentView, EachAttachmentIsAPictureOrAFileByItsOwnTest) {
  auto file = [](std::string type, uint64_t size, bool url) {
    records::FileInfo f;
    f.type = std::move(type);
    f.size = size;
    if (url) f.url = "https://cdn.example/x";
    return f;
  };
  // The size limit is inclusive at 40 MiB (40 * 1'048'576 bytes). A picture also needs a URL and a
  // lower-case image type.
  EXPECT_TRUE(mural::is_picture(file("image/png", 41'943'040, true)));
  EXPECT_FALSE(mural::is_picture(file("image/png", 41'943'041, true)));
  EXPECT_FALSE(mural::is_picture(file("image/png", 10, false)));
  EXPECT_FALSE(mural::is_picture(file("IMAGE/PNG", 10, true)));
  EXPECT_FALSE(mural::is_picture(file("application/pdf", 10, true)));
}

TEST(MuralHighlightBanner, ActionTable) {
  using A = mural::HighlightAction;
  // One text channel and one voice channel, so the "live" rows can show that only the voice one
  // leads to join_room.
  store::Community c;
  c.id = "c-1";
  store::Category cat;
  cat.channels.push_back(store::Channel{.id = "c-1/geral", .name = "geral"});
  cat.channels.push_back(store::Channel{.id = "c-1/sala", .name = "Sala", .voice = true});
  c.categories.push_back(cat);
  struct Case {
    const char* kind;
    const char* target;
    bool preview;
    A want;
  };
  // Targets are judged by kind. An offer opens only https links, while a project treats any other
  // non-empty target as a project to open. A community pointing at itself does nothing outside
  // preview, and in preview an empty target counts as itself.
  const Case cases[] = {
      {"live", "c-1/sala", false, A::join_room},   {"live", "c-1/geral", false, A::none},
      {"live", "c-1/geral", true, A::join_this},   {"live", "", false, A::none},
      {"offer", "https://x.example", false, A::open_link}, {"offer", "", false, A::none},
      {"offer", "http://x.example", false, A::none}, {"event", "ev-1", false, A::open_event},
      {"event", "ev-1", true, A::none},            {"event", "", false, A::none},
      {"project", "https://x.example", true, A::open_link}, {"project", "http://x.example", false, A::open_project},
      {"project", "pj-1", false, A::open_project}, {"project", "", false, A::none},
      {"community", "c-2", false, A::open_community}, {"community", "c-2", true, A::open_community},
      {"community", "c-1", false, A::none},        {"community", "c-1", true, A::join_this},
      {"community", "", false, A::none},           {"community", "", true, A::join_this},
      {"other", "c-2", false, A::none},
  };
  for (const auto& k : cases) {
    store::FeedHighlight h{.kind = k.kind, .target = k.target};
    EXPECT_EQ(mural::highlight_action(c, h, k.preview), k.want) << k.kind << " " << k.target << " " << k.preview;
  }
}

}  // namespace
}  // namespace zuna
