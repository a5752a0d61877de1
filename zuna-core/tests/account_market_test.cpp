/*
 * Drives the store's marketplace functions and checks what they leave behind: messages on the
 * link, the market state read through m(), and queued notices. Marketplace state comes in as JSON
 * through apply_purchases, which also decides whether a pending checkout has finished. Order
 * matters: requests made before a state with "on" set to true send nothing, and a purchase counts
 * as new by comparing the entitlements held before with those just applied.
 */
#include <boost/json/parse.hpp>

#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

namespace json = boost::json;

class AccountMarket : public StoreTest {
 protected:
  store::Market& m() { return store->account_io.market; }
  // Call order is part of the test, because the expected messages are compared as one ordered
  // vector. Adding or moving a call here means changing that list too.
  void all_requests() {
    store::checkout(*store, "event_ticket", "e1");
    store::request_refund(*store, "event_ticket", "e1");
    store::manage_purchases(*store);
    store::set_creator_mode(*store, true);
    store::start_creator_onboarding(*store);
    store::request_creator_dashboard(*store);
    store::refresh_entitlements(*store);
  }
};

TEST_F(AccountMarket, RequestsNeedTheMarketplace) {
  build_ready();
  all_requests();
  EXPECT_TRUE(link->sent.empty());
  // A refused request must leave no busy label either, or the marketplace would look occupied by
  // something that was never sent.
  EXPECT_EQ(m().busy, std::nullopt);
  EXPECT_FALSE(m().creator.on);

  store::apply_purchases(*store, json::parse(R"({"on":true,"entitlements":[
      {"kind":"event_ticket","ref":"e1","until":0}],"locked":["c9"]})"));
  EXPECT_EQ(m().locked, std::set<std::string>{"c9"});
  store::request_refund(*store, "event_ticket", "e2");  // not owned: nothing at all
  EXPECT_TRUE(link->sent.empty());
  all_requests();
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"fanu:checkout","kind":"event_ticket","ref":"e1"})",
                            R"({"t":"fanu:refund","kind":"event_ticket","ref":"e1"})",
                            R"({"t":"fanu:manage"})",
                            R"({"t":"creator:set","on":true})",
                            R"({"t":"creator:onboard"})",
                            R"({"t":"creator:dashboard"})",
                            R"({"t":"entitlements:refresh","creator":true})"}));
  // busy is one label rather than a list. A checkout sets it to kind:ref, as with community_sub:c1
  // below, and a later creator call in the same run has replaced that.
  EXPECT_EQ(m().busy, "creator");
  EXPECT_TRUE(m().creator.on);

  // Offline the label is still set; the message is dropped.
  store->gateway_state = GatewayState::offline;
  store::checkout(*store, "community_sub", "c1");
  EXPECT_EQ(m().busy, "community_sub:c1");
  EXPECT_EQ(link->sent.size(), 7u);
  // A state without "on" closes the marketplace and clears the label.
  store::apply_purchases(*store, json::object());
  EXPECT_FALSE(m().on);
  EXPECT_EQ(m().busy, std::nullopt);
}

TEST_F(AccountMarket, FinishedCheckoutIsConfirmedOnce) {
  build_ready();
  auto joins = [&] {
    // The match is on the whole serialized text, so a change of key order in the message would
    // make this count zero.
    return std::count(link->sent.begin(), link->sent.end(), std::string(R"({"t":"community:join","id":"c1"})"));
  };
  const char* with_sub = R"({"on":true,"entitlements":[{"kind":"community_sub","ref":"c1"}]})";

  m().pending_checkout = {"community_sub", "c1"};
  store::apply_purchases(*store, json::parse(R"({"on":true})"));
  EXPECT_TRUE(m().pending_checkout);  // not finished yet
  store::apply_purchases(*store, json::parse(with_sub));
  EXPECT_FALSE(m().pending_checkout);
  EXPECT_EQ(joins(), 1);  // the subscription bought from outside the community joins it
  EXPECT_EQ(played, std::vector<uint8_t>{7});
  ASSERT_EQ(store->notices.queue().size(), 1u);
  EXPECT_EQ(store->notices.queue()[0].title, "Subscription active");

  // Held before and after: nothing new was bought.
  m().pending_checkout = {"community_sub", "c1"};
  store::apply_purchases(*store, json::parse(with_sub));
  // The subscription was already in the applied state, so the same JSON finishes nothing and the
  // pending checkout stays open.
  EXPECT_TRUE(m().pending_checkout);
  EXPECT_EQ(store->notices.queue().size(), 1u);

  // A creator sign-up ends when payouts are on, without a notice.
  m().pending_checkout = {"creator", ""};
  store::apply_purchases(*store, json::parse(R"({"on":true,"creator":{"payouts":false}})"));
  EXPECT_TRUE(m().pending_checkout);
  store::apply_purchases(*store, json::parse(R"({"on":true,"creator":{"payouts":true,"state":"ok"}})"));
  EXPECT_FALSE(m().pending_checkout);
  EXPECT_EQ(m().creator, (store::Creator{"ok", false, true}));
  EXPECT_EQ(store->notices.queue().size(), 1u);
}

TEST_F(AccountMarket, TicketNoticeNamesTheEvent) {
  build_ready();
  // The title must be known before the purchase is applied: the entitlement carries just the ref
  // e7, and the notice body takes "Show" from known_events.
  store->known_events["e7"].title = "Show";
  m().pending_checkout = {"event_ticket", "e7"};
  store::apply_purchases(*store, json::parse(R"({"on":true,"entitlements":[{"kind":"event_ticket","ref":"e7"}]})"));
  ASSERT_EQ(store->notices.queue().size(), 1u);
  EXPECT_EQ(store->notices.queue()[0].title, "Ticket confirmed");
  EXPECT_EQ(store->notices.queue()[0].body, "You can join the room for Show when it opens.");
}

}  // namespace
}  // namespace zuna::test
