// The ads modal's campaign cards on the demo store: the payment buttons by campaign and payment
// state, the edit rule, withheld counts, the report switch and the offline Pay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/anuncios/report.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

store::AdCampaign campaign(std::string id, std::string state, bool paid, std::string billing,
                           std::optional<store::AdOrder> order = std::nullopt) {
  store::AdCampaign c;
  c.id = std::move(id);
  c.name = "Campanha " + c.id;
  c.state = std::move(state);
  c.paid = paid;
  c.billing = std::move(billing);
  c.order = std::move(order);
  return c;
}

store::AdOrder order(std::string state, bool receipt, bool refundable) {
  store::AdOrder o;
  o.state = std::move(state);
  if (receipt) o.receipt = "https://pay.example/r/1";
  o.refundable = refundable;
  return o;
}

// The demo app made on first use, with the ads modal's list showing `list`.
struct AdsCards : testing_support::DemoView {
  void show(std::vector<store::AdCampaign> list) {
    if (!d) make();
    d->update([&](Store& s) { s.ad_campaigns = std::move(list); });
    d->update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.ads_editor.view = 0;
      sh.open_modal(Modal::Ads{}, w().window(), cx);
    });
    d->advance(1200ms);
  }
};
using AdsReport = AdsCards;

TEST_F(AdsCards, PaymentButtonsEditAndCounts) {
  struct Row {
    store::AdCampaign c;
    const char* pay;  // the Pay label, or none
    bool receipt;
    const char* refund;
    bool edit;
  };
  const std::vector<Row> rows{
      {campaign("a1", "payment", true, ""), "Pagar", false, nullptr, true},
      {campaign("a2", "payment", true, "", order("checkout", false, false)), "Pagar de novo", false, nullptr, true},
      {campaign("a3", "payment", true, "", order("expired", false, false)), "Pagar de novo", false, nullptr, true},
      {campaign("a4", "payment", true, "", order("authorized", false, false)), "Pagar", false, "Cancelar pagamento", true},
      {campaign("a5", "review", true, "", order("authorized", false, false)), nullptr, false, "Cancelar pagamento", false},
      {campaign("a6", "running", true, "", order("captured", true, true)), nullptr, true, "Pedir reembolso", false},
      {campaign("a7", "ended", true, "", order("captured", true, false)), nullptr, true, nullptr, false},
      {campaign("a8", "review", true, "authorized"), nullptr, false, "Cancelar pagamento", false},
      {campaign("a9", "running", false, "authorized", order("authorized", true, true)), nullptr, false, nullptr, true},
      {campaign("a10", "ended", false, ""), nullptr, false, nullptr, false},
  };
  std::vector<store::AdCampaign> list;
  for (const auto& r : rows) list.push_back(r.c);
  show(list);
  for (const auto& r : rows) {
    const std::string id = r.c.id;
    EXPECT_EQ(shows("ads-pay-" + id), r.pay != nullptr) << id;
    EXPECT_EQ(shows("ads-rcpt-" + id), r.receipt) << id;
    EXPECT_EQ(shows("ads-refund-" + id), r.refund != nullptr) << id;
    EXPECT_EQ(shows("ads-edit-" + id), r.edit) << id;
    if (r.pay) { EXPECT_TRUE(d->shows_text(r.pay)) << id; }
    if (r.refund) { EXPECT_TRUE(d->shows_text(r.refund)) << id; }
  }
  // Counts below the threshold read "menos de {min}", never 0; a draft without counts has none.
  auto withheld = campaign("w1", "running", false, "");
  withheld.min = 80;
  auto draft = campaign("w2", "draft", false, "");
  show({withheld, draft});
  EXPECT_TRUE(d->shows_text("Impressões menos de 80 · Cliques menos de 80"));
  EXPECT_FALSE(shows("ads-counts-w2"));
}

TEST_F(AdsCards, PayOpensOnlyItsCardAndOfflineChangesNothing) {
  show({campaign("p1", "payment", true, ""), campaign("p2", "payment", true, "")});
  d->update([](Store& s) { s.on_gateway_closed(); });
  click("ads-pay-p1");
  EXPECT_FALSE(d->store().ad_paying);
  EXPECT_EQ(d->sent_of("ad:pay"), 0u);
  d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
  click("ads-pay-p1");
  EXPECT_EQ(d->store().ad_paying, "p1");
  EXPECT_EQ(d->sent().back(), R"({"t":"ad:pay","id":"p1"})");
  EXPECT_TRUE(d->shows_text("Abrindo"));
  EXPECT_EQ(d->shell_state().ads_editor.view, 0);
  // The report button switches the page and asks for the numbers.
  click("ads-rep-p2");
  EXPECT_EQ(d->shell_state().ads_editor.view, 2);
  EXPECT_EQ(d->shell_state().ads_editor.campaign_id, "p2");
  EXPECT_EQ(d->sent().back(), R"({"t":"ad:report","id":"p2"})");
}

TEST(AdsDateLabels, CampaignDates) {
  const char* old = std::getenv("TZ");
  const std::string keep = old ? old : "";
  ::setenv("TZ", "America/Sao_Paulo", 1);
  ::tzset();
  const int64_t ms = (days_from_civil(2025, 12, 19) * 86'400 + 2 * 3600) * 1000;  // 23:00 on the 18th locally
  EXPECT_EQ(anuncios::date_label(ms, false), "18 de dez de 2025");
  EXPECT_EQ(anuncios::date_label(ms, true), "Dec 18, 2025");
  if (keep.empty()) ::unsetenv("TZ");
  else ::setenv("TZ", keep.c_str(), 1);
  ::tzset();
}

}  // namespace
}  // namespace zuna

namespace zuna {
namespace {

store::AdReport report_of(int days, int64_t charged) {
  store::AdReport r;
  r.impressions = 1200;
  r.charged = charged;
  r.daysLive = -3;
  for (int i = 0; i < days; ++i) {
    records::AdStatRow row;
    row.day = (days_from_civil(2025, 11, 1) + i) * 86'400'000;
    row.impressions = 100u + static_cast<uint64_t>(i);
    r.days.push_back(row);
  }
  r.placements.push_back({"profile", 0, 60, std::nullopt});
  return r;
}

TEST_F(AdsReport, RowsWithheldCountsAndMoney) {
  show({campaign("r1", "running", false, ""), campaign("r2", "payment", true, "", order("checkout", false, false))});
  // The stored reports go in after the demo backend's own answers.
  click("ads-rep-r1");
  d->advance(300ms);
  d->update([](Store& s) { s.ad_reports["r1"] = report_of(45, 700); });
  // 45 days: 30 rows, newest first; withheld counts read "menos de 50"; -3 days live read 0.
  const auto rows = anuncios::day_rows(d->store().ad_reports["r1"].days, false);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].label, "15 de dez de 2025");
  EXPECT_EQ(*rows[0].impressions, 144u);
  EXPECT_TRUE(d->shows_text("menos de 50"));
  EXPECT_TRUE(d->shows_text("Explorar"));  // a placement other than "feed"
  EXPECT_TRUE(d->shows_text("Dias no ar"));
  // Charged above 0 on an unpaid campaign: no "nothing was charged" note.
  EXPECT_FALSE(d->shows_text("Nada foi cobrado. A cobrança está desligada."));
  d->update([](Store& s) { s.ad_reports["r1"].charged = 0; });
  EXPECT_TRUE(d->shows_text("Nada foi cobrado. A cobrança está desligada."));
  // A paid campaign waiting for payment: the not-yet note and Pay again.
  click("ads-rback");
  EXPECT_EQ(d->shell_state().ads_editor.view, 0);
  EXPECT_EQ(d->sent().back(), R"({"t":"ad:list"})");
  show({campaign("r2", "payment", true, "", order("checkout", false, false))});  // after the list's answer
  click("ads-rep-r2");
  d->advance(300ms);
  d->update([](Store& s) { s.ad_reports["r2"] = report_of(0, 0); });
  EXPECT_TRUE(d->shows_text("Nada foi cobrado ainda. A cobrança só acontece quando a equipe aprovar."));
  EXPECT_TRUE(d->shows_text("Ainda sem números."));
  EXPECT_TRUE(shows("ads-pay-r2"));
}

TEST(AdsDateLabels, ReportDaysKeepTheDateAcrossZones) {
  records::AdStatRow row;
  row.day = days_from_civil(2025, 12, 19) * 86'400'000;
  for (const char* zone : {"America/Sao_Paulo", "Asia/Tokyo"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(anuncios::day_rows({row}, true)[0].label, "Dec 19, 2025") << zone;
  }
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace zuna
