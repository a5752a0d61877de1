// The moderation notice dialog over the demo store: appealability, the appeal flow, offline
// acknowledgements and appeals, and a new notice ending a composed appeal.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <algorithm>

#include "zuna-app/src/conta/notice_dialog.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

TEST(NoticeDialogRules, TimesInSecondsOrMillisecondsAndTheWindowEnd) {
  EXPECT_EQ(conta::notice_time_ms(1'700'000'000), 1'700'000'000'000);
  EXPECT_EQ(conta::notice_time_ms(1'700'000'000'000), 1'700'000'000'000);
  EXPECT_EQ(conta::notice_time_ms(999'999'999'999), 999'999'999'999'000);  // the last value read as seconds
  EXPECT_EQ(conta::notice_time_ms(1'000'000'000'000), 1'000'000'000'000);
  // A server's number of any size: seconds that would overflow as milliseconds stop at the end.
  EXPECT_EQ(conta::notice_time_ms(INT64_MIN), INT64_MIN / 1000 * 1000);
  EXPECT_EQ(conta::notice_time_ms(INT64_MAX), INT64_MAX);
  struct Case {
    const char* reason;
    int64_t until, now;
    bool appealable;
  };
  for (const Case& c : {Case{"spam", 1'700'000'000, 1'699'999'999'999, true},
                        Case{"spam", 1'700'000'000'000, 1'700'000'000'000, false},  // at the instant: closed
                        Case{"csam", 1'700'000'000'000, 0, false}, Case{"spam", 5, -10, true}}) {
    EXPECT_EQ(conta::notice_appealable(c.reason, c.until, c.now), c.appealable) << c.reason << " " << c.now;
  }
}

struct NoticeDialog : testing_support::DemoView {
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // A notice whose review window ends `days` days after the store's wall clock.
  void add_notice(std::string id, std::string reason, int days) {
    const int64_t until = st().clock().wall_ms() + int64_t(days) * 86'400'000;
    d->update([&](Store& s) {
      s.frames.mod_notices.push_back(boost::json::parse(
          R"({"id":")" + id + R"(","reason":")" + reason + R"(","action":"removed","target":{"kind":"post","label":"Meu post"},)" +
          R"("created_at":0,"appeal_until":)" + std::to_string(until) + "}"));
    });
    d->advance(400ms);
  }
  void type_appeal(std::string_view text) {
    sh().account_forms.appeal_input.read(d->app).focus_handle().focus(w().window());
    w().type(text);
    d->pump();
  }
  std::string appeal_text() { return sh().account_forms.appeal_input.read(d->app).text(); }
};

TEST_F(NoticeDialog, AppealFlowCancelKeepsTheTextAndSendAcknowledges) {
  make(true);
  add_notice("n1", "spam", 3);
  ASSERT_TRUE(shows("notice-dialog-card"));
  EXPECT_TRUE(d->shows_text("Notice from the Tavro team"));
  EXPECT_TRUE(shows("nt-appeal"));
  EXPECT_FALSE(shows("nt-legal"));

  click("nt-appeal");
  ASSERT_TRUE(shows("nt-box"));
  // Only white space: Send stays inert.
  type_appeal("  \n ");
  const size_t before = d->sent_of("appeal");
  click("nt-send");
  EXPECT_EQ(d->sent_of("appeal"), before);
  EXPECT_TRUE(shows("nt-box"));
  // Cancel keeps the text for the next try.
  type_appeal("Foi engano");
  click("nt-cancel");
  EXPECT_FALSE(shows("nt-box"));
  click("nt-appeal");
  EXPECT_NE(appeal_text().find("Foi engano"), std::string::npos);
  click("nt-send");
  EXPECT_EQ(d->sent_of("appeal"), before + 1);
  EXPECT_TRUE(std::any_of(d->sent().begin(), d->sent().end(), [](const std::string& f) {
    return f.find(R"("t":"appeal")") != std::string::npos && f.find("Foi engano") != std::string::npos;
  }));
  EXPECT_TRUE(st().frames.mod_notices.empty());
  EXPECT_EQ(appeal_text(), "");
  EXPECT_FALSE(shows("notice-dialog"));
}

// The review window ends while the dialog stays open, with nothing else happening: its button
// goes at that instant.
TEST_F(NoticeDialog, TheReviewButtonGoesWhenTheWindowEndsWhileItShows) {
  make(true);
  const int64_t until = st().clock().wall_ms() + 5'000;
  d->update([&](Store& s) {
    s.frames.mod_notices.push_back(boost::json::parse(
        R"({"id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},)"
        R"("created_at":0,"appeal_until":)" + std::to_string(until) + "}"));
  });
  d->advance(400ms);
  ASSERT_TRUE(shows("nt-appeal"));
  d->advance(4500ms);
  EXPECT_TRUE(shows("nt-appeal"));
  d->advance(200ms);
  EXPECT_FALSE(shows("nt-appeal")) << "the button stayed past the review window";
  EXPECT_TRUE(shows("nt-ok"));
}

TEST_F(NoticeDialog, OfflineKeepsTheNoticeAndTheAppealAndANewNoticeEndsComposing) {
  make();
  add_notice("n1", "spam", 3);
  click("nt-appeal");
  type_appeal("Texto do recurso");
  d->update([](Store& s) { s.gateway_state = GatewayState::offline; });
  click("nt-send");
  EXPECT_EQ(st().frames.mod_notices.size(), 1u);
  EXPECT_TRUE(shows("nt-box"));
  EXPECT_EQ(appeal_text(), "Texto do recurso");
  click("nt-cancel");
  click("nt-ok");
  EXPECT_EQ(st().frames.mod_notices.size(), 1u);  // offline: the notice stays
  click("notice-dialog-x");
  EXPECT_EQ(st().frames.mod_notices.size(), 1u);
  // A click outside the card leaves it open.
  w().click(gui::Point{5, 5});
  d->pump();
  EXPECT_TRUE(shows("notice-dialog-card"));

  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  click("nt-appeal");
  // The notice is replaced by another id: composing ends and the input empties.
  d->update([](Store& s) { s.frames.mod_notices.clear(); });
  add_notice("n2", "csam", 3);
  EXPECT_FALSE(shows("nt-box"));
  EXPECT_EQ(appeal_text(), "");
  EXPECT_TRUE(shows("nt-legal"));
  EXPECT_FALSE(shows("nt-appeal"));  // not reviewable
  click("nt-ok");
  EXPECT_TRUE(st().frames.mod_notices.empty());
}

}  // namespace
}  // namespace zuna
