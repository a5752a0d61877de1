// The creator dashboard over the demo store: the payouts card by state, the subscription switch
// and price chips with the patches they send, the events list and the saturating estimate.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <limits>

#include "zuna-app/src/social/creator_dashboard.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::social {
namespace {

// Hand-built communities and creator states go straight into the demo store, and the tests then
// check the monthly total, what the dashboard draws and which frames each click sends. Fixture
// tests follow one order: make() creates the demo and turns the market on, open() brings up the
// modal, and set() swaps the data under it. Sent frames pile up over a whole test, so the checks
// compare with a count taken earlier or index the next entry.
records::PaidCommunity community(std::string id, bool paid, std::optional<int64_t> price, uint64_t subscribers,
                                 uint64_t members = 10) {
  records::PaidCommunity c;
  c.id = std::move(id);
  c.name = "Comunidade " + c.id;
  c.paid = paid;
  c.price_cents = price;
  c.subscribers = subscribers;
  c.members = members;
  return c;
}

// The mixed case gives 2000 × 3 = 6000: no price adds nothing, and the free community's 5000 × 7
// is left out. kMax / 2 times 3 overflows within one product, while kMax - 5 plus 10 overflows
// only in the sum, so both steps must clamp. The largest uint64_t count does not fit int64_t; a
// plain cast would make it -1 and the result -2.
TEST(MonthlyEstimate, SumsPaidCommunitiesAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* name;
    std::vector<records::PaidCommunity> list;
    int64_t want;
  } cases[] = {
      {"empty", {}, 0},
      {"paid, unpriced and free",
       {community("a", true, 2000, 3), community("b", true, std::nullopt, 10), community("c", false, 5000, 7)},
       6000},
      {"one product past the bound", {community("a", true, kMax / 2, 3)}, kMax},
      {"a sum past the bound", {community("a", true, kMax - 5, 1), community("b", true, 10, 1)}, kMax},
      {"huge subscriber count", {community("a", true, 2, std::numeric_limits<uint64_t>::max())}, kMax},
      {"negative price past the bound", {community("a", true, kMin, 2)}, kMin},
      {"exactly the minimum", {community("a", true, kMin, 1)}, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(monthly_estimate(c.list), c.want);
  }
}

struct CreatorDashboardTest : ::testing::Test {
  // Null until make() runs, and every other helper dereferences it, so make() comes first in each
  // test.
  std::unique_ptr<demo::Demo> d;
  void SetUp() override { install_creator_modal(); }
  void TearDown() override { d.reset(); }
  void make(bool english = false) {
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .size = {1400, 1600}});
    d->update([](Store& s) { s.account_io.market.on = true; });
  }
  // Opening itself sends a creator:dashboard request, so a test that counts those takes its base
  // before or after this call on purpose.
  void open() {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Creator{}, d->window->window(), cx); });
    d->advance(std::chrono::milliseconds(400));
  }
  // Replaces both lists each time: leaving out `events` empties the ones set before.
  void set(store::Creator creator, std::vector<records::PaidCommunity> list,
           std::vector<records::TicketEvent> events = {}) {
    d->update([&](Store& s) {
      s.account_io.market.creator = creator;
      s.creator_dashboard.communities = std::move(list);
      s.creator_dashboard.events = std::move(events);
    });
  }
  // Draws first, since the bounds come from the last drawn frame and would otherwise miss a store
  // change just made.
  bool shows(const std::string& id) {
    d->window->draw();
    return d->window->bounds(id).has_value();
  }
  void click(const std::string& id) {
    d->window->draw();
    d->window->click(id);
    d->pump();
  }
  // The sent messages of type `t`, parsed.
  std::vector<boost::json::object> sent(std::string_view t) {
    std::vector<boost::json::object> out;
    for (const std::string& m : d->sent()) {
      auto v = boost::json::parse(m);
      // as_object() throws on a non-object, hence the is_object() test before it; a frame without
      // "t" gives null and is skipped.
      const auto* type = v.is_object() ? v.as_object().if_contains("t") : nullptr;
      if (type && type->is_string() && type->as_string() == t) out.push_back(v.as_object());
    }
    return out;
  }
};

TEST_F(CreatorDashboardTest, OpeningAsksForTheDashboard) {
  make();
  const size_t before = d->sent_of("creator:dashboard");
  open();
  EXPECT_EQ(d->sent_of("creator:dashboard"), before + 1);
  EXPECT_TRUE(shows("pg-dash-body"));
}

TEST_F(CreatorDashboardTest, PayoutsCardByState) {
  struct Case {
    store::Creator creator;
    const char* line;
    // Whether pg-check shows. It is hidden once payouts are ready, even with state "pending", and
    // for "none"; an unknown state reads like "none" but keeps the button.
    bool check;
    const char* onboard;
  } cases[] = {
      {{"pending", false, true}, "Prontos. Você já pode cobrar.", false, "Ver recebimentos"},
      {{"none", false, false}, "Ainda não configurados.", false, "Configurar recebimentos"},
      {{"pending", false, false}, "Cadastro em análise ou incompleto.", true, "Configurar recebimentos"},
      {{"weird", false, false}, "Ainda não configurados.", true, "Configurar recebimentos"},
  };
  make();
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    set(c.creator, {});
    EXPECT_TRUE(d->shows_text(c.line));
    EXPECT_EQ(shows("pg-check"), c.check);
    EXPECT_TRUE(d->shows_text(c.onboard));
  }
  // The store still holds the last case, "weird", whose pg-check button is clicked below; a last
  // case without that button would break that step.
  const size_t onboards = d->sent_of("creator:onboard");
  click("pg-onboard");
  EXPECT_EQ(d->sent_of("creator:onboard"), onboards + 1);
  EXPECT_EQ(d->store().account_io.market.busy, "creator");
  click("pg-onboard");  // dimmed while busy
  EXPECT_EQ(d->sent_of("creator:onboard"), onboards + 1);
  click("pg-check");
  const auto refresh = sent("entitlements:refresh");
  // Stops the test here, because back() on an empty vector is undefined.
  ASSERT_FALSE(refresh.empty());
  EXPECT_EQ(refresh.back().at("creator"), true);
}

TEST_F(CreatorDashboardTest, SwitchAndChipsSendPatchesThenAskAgain) {
  make(true);
  open();
  set({"none", false, false}, {community("free", false, std::nullopt, 0), community("paid", true, 1500, 1, 1)});
  EXPECT_TRUE(d->shows_text("1 member · 1 subscriber · R$ 15/month") || d->shows_text("1 member · 1 subscriber"));
  EXPECT_TRUE(d->shows_text("To charge, turn on Creator mode and set up payouts in the creator dashboard."));
  // The free community's switch is dimmed while payouts are not ready.
  click("pg-paid-free");
  EXPECT_TRUE(sent("community:update").empty());
  // Six chips, none selected, and a seventh for the odd price.
  for (int64_t a : {1000, 2000, 3000, 5000, 10000, 20000}) EXPECT_TRUE(shows("pg-cp-paid-" + std::to_string(a)));
  EXPECT_TRUE(d->shows_text("R$ 15"));
  // Taken after open(), so only the request that follows the price patch is counted.
  const size_t asks = d->sent_of("creator:dashboard");
  click("pg-cp-paid-2000");
  auto updates = sent("community:update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(boost::json::serialize(updates[0].at("patch")), R"({"price_cents":2000})");
  EXPECT_EQ(d->sent_of("creator:dashboard"), asks + 1);
  click("pg-paid-paid");
  updates = sent("community:update");
  // The list holds the whole test's updates, so this click's patch is at index 1. Switching off
  // sends the access alone, with no price.
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(boost::json::serialize(updates[1].at("patch")), R"({"access":"open"})");

  // Payouts ready: switching on an unpriced community asks for 2000; the selected chip sends nothing.
  set({"ready", false, true}, {community("free", false, std::nullopt, 0), community("paid", true, 3000, 2)});
  click("pg-paid-free");
  updates = sent("community:update");
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(boost::json::serialize(updates[2].at("patch")), R"({"access":"paid","price_cents":2000})");
  // 3000 is already this community's price, so the count stays at 3.
  click("pg-cp-paid-3000");
  EXPECT_EQ(sent("community:update").size(), 3u);
  // 3000 cents × 2 subscribers = 6000, shown as R$ 60 without cents; the free community adds
  // nothing.
  EXPECT_TRUE(d->shows_text("R$ 60"));
}

TEST_F(CreatorDashboardTest, EmptyListsAndEvents) {
  make();
  open();
  set({"none", false, false}, {});
  EXPECT_TRUE(d->shows_text("Você ainda não tem comunidade. Crie uma para começar."));
  EXPECT_TRUE(d->shows_text("Nenhum por vir. Marque um evento e escolha ingresso pago."));
  EXPECT_TRUE(d->shows_text("R$ 0"));
  records::TicketEvent free_event;
  free_event.id = "e1";
  free_event.title = "Forró";
  free_event.holders = 3;
  // The copy keeps the 3 holders, so the two events differ only in id, title and price.
  records::TicketEvent paid_event = free_event;
  paid_event.id = "e2";
  paid_event.title = "Show";
  // 2550 cents has a remainder, so it shows with a decimal comma as R$ 25,50.
  paid_event.price_cents = 2550;
  set({"none", false, false}, {}, {free_event, paid_event});
  EXPECT_TRUE(shows("pg-ev-e1"));
  EXPECT_TRUE(d->shows_text("R$ 25,50"));
  EXPECT_TRUE(d->shows_text("Forró"));
}

TEST_F(CreatorDashboardTest, TheDashboardReplyCarriesTheCreatorState) {
  make();
  d->update([](Store& s) {
    // Feeds the reply to the store directly, with no modal open. set() writes the creator state
    // itself, so this test is the one that covers reading it from a frame.
    s.on_purchase_frame("creator:dashboard",
                        boost::json::parse(R"({"t":"creator:dashboard","creator":{"state":"pending","payouts":true},
                                              "communities":[],"events":[]})"));
  });
  EXPECT_TRUE(d->store().account_io.market.creator.payouts);
  EXPECT_EQ(d->store().account_io.market.creator.state, "pending");
}

}  // namespace
}  // namespace zuna::social
