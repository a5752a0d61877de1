// The ads modal's list over the demo store, for each kind of account before and after the ads
// state arrives: which introduction, button, notices and empty state show, in which order.
#include <gtest/gtest.h>

#include <chrono>

#include "zuna-app/src/modals/ads_list.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// Draws the ads modal for one made-up account at a time and reads what appears on screen. open()
// rebuilds the demo app, writes the ads fields straight into the store, opens the modal on its
// list and draws, so a test only looks at a finished frame. One test walks a table of accounts
// through it; the other clicks the new-campaign button and reads the editor state kept in the
// Shell. Tests must call open() first, since it creates the app they query.
struct AdsList : testing_support::DemoView {
  void open(bool received, bool staff, bool self_serve, bool serving, bool audience, bool campaign) {
    d.reset();  // one app at a time
    make(true);
    // Every ads field is written, the false ones too, and the campaigns are cleared, so nothing
    // the demo store starts with can decide a result.
    d->update([&](Store& s) {
      s.ads_loaded = received;
      s.ads_staff = staff;
      s.ads_self_serve = self_serve;
      s.ads_serving = serving;
      s.ads_weekly = audience ? std::optional(std::pair<uint64_t, uint64_t>{120, 500}) : std::nullopt;
      s.ad_campaigns.clear();
      if (campaign) {
        store::AdCampaign c;
        c.id = "cmp-1";
        c.name = "Feira";
        c.state = "draft";
        s.ad_campaigns.push_back(c);
      }
    });
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      // View 0 is the list and 1 the editor; it is set before the modal opens so that the first
      // frame is already the list.
      s.ads_editor.view = 0;
      s.open_modal(Modal::Ads{}, w().window(), cx);
    });
    d->advance(400ms);
    w().draw();
  }
  float top(const std::string& id) { return w().bounds_of(id).origin.y; }
};

TEST_F(AdsList, WhatEachAccountSees) {
  struct Case {
    const char* name;
    bool received, staff, self_serve, serving, audience, campaign;
    bool staff_intro, button, not_on_sale, loading, serving_off, audience_notice, empty;
    const char* button_label;
  };
  // The introduction follows staff or not yet arrived, which is why "plain, waiting" expects the
  // staff text. In "staff, waiting, held" the campaign's card shows beside the loading row, while
  // the audience figures stay hidden until the state arrives.
  const Case cases[] = {
      {"plain, arrived", true, false, false, false, false, false, false, false, true, false, false, false, true, ""},
      {"plain, waiting", false, false, false, false, false, false, true, false, false, true, false, false, false, ""},
      {"self-serve", true, false, true, false, true, false, false, true, false, false, false, false, true, "New boost"},
      {"staff, off, audience", true, true, false, false, true, false, true, true, false, false, true, true, true, "New campaign"},
      {"staff, serving", true, true, false, true, false, true, true, true, false, false, false, false, false, "New campaign"},
      {"staff, waiting, held", false, true, false, false, true, true, true, true, false, true, false, false, false, "New campaign"},
  };
  for (const Case& c : cases) {
    open(c.received, c.staff, c.self_serve, c.serving, c.audience, c.campaign);
    EXPECT_TRUE(d->shows_text("Ads.")) << c.name;
    EXPECT_EQ(d->shows_text("Tavro campaigns in Explore"), c.staff_intro) << c.name;
    EXPECT_EQ(d->shows_text("Explore boost:"), !c.staff_intro) << c.name;
    EXPECT_EQ(shows("ads-new"), c.button) << c.name;
    if (c.button) { EXPECT_TRUE(d->shows_text(c.button_label)) << c.name; }
    EXPECT_EQ(shows("ads-not-on-sale"), c.not_on_sale) << c.name;
    EXPECT_EQ(shows("ads-loading"), c.loading) << c.name;
    EXPECT_EQ(shows("ads-serving-off"), c.serving_off) << c.name;
    EXPECT_EQ(shows("ads-audience"), c.audience_notice) << c.name;
    EXPECT_EQ(shows("ads-empty"), c.empty) << c.name;
    EXPECT_EQ(shows("ads-card-cmp-1"), c.campaign) << c.name;
    // Positions mean something only when all the notices are drawn; the "staff, off, audience" row
    // is the one that gets here.
    if (c.serving_off && c.audience_notice) {
      EXPECT_LT(top("ads-new"), top("ads-serving-off"));
      EXPECT_LT(top("ads-serving-off"), top("ads-audience"));
      EXPECT_LT(top("ads-audience"), top("ads-empty"));
    }
  }
}

TEST_F(AdsList, NewOpensTheEditorForANewCampaign) {
  open(true, false, true, false, false, false);
  // Plants what an earlier edit would leave behind, so the checks below fail if the button merely
  // switches the view.
  d->update_shell([](Shell& s, gui::Context<Shell>&) {
    s.ads_editor.campaign_id = "old";
    s.ads_editor.draft.destName = "Campanha antiga";
  });
  w().draw();
  click("ads-new");
  EXPECT_EQ(sh().ads_editor.view, 1);
  EXPECT_FALSE(sh().ads_editor.campaign_id);
  EXPECT_EQ(sh().ads_editor.draft.destName, "") << "a new campaign starts from the defaults";
  EXPECT_TRUE(sh().ads_editor.draft.paid) << "a self-serve account's new campaign is a boost";
}

}  // namespace
}  // namespace zuna
