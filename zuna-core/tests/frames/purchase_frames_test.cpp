// Purchase and creator replies: browser pages, refusals, refunds, the dashboard, and the
// addresses a reply may open.
#include "zuna-core/src/store/browser_url.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

TEST(BrowserUrl, OnlyHttpsOrLoopbackHttp) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://pay.example/x", true},  {"https://", false},
      {"https:///path", false},         {"http://localhost:8080/pay", true},
      {"http://localhost", true},       {"http://127.0.0.1:9/a?b", true},
      {"http://localhost.evil.example/", false}, {"http://127.0.0.1.evil/", false},
      {"http://localhost:80x/", false}, {"http://localhost@evil/", false},
      {"http://evil.example/pay", false}, {"ftp://x", false},
      {"https://a b", false},           {"HTTPS://pay.example", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(store::browser_url_ok(c.url), c.ok) << c.url;
}

// Gives the tests a ready store with no sounds recorded so far. They check notices, sounds and
// store state rather than sent frames, so the frames left by build_ready are not cleared.
class PurchaseFramesTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    played.clear();
  }
  // Returns a reference to the store's own state, so a test can set `busy` through it and then see
  // whether a frame clears it.
  store::Market& market() { return store->account_io.market; }
};

// A checkout reply ends the busy state whether or not its address can be used. The pending
// purchase, the pending return and the browser request are recorded only for an address that
// passes the check.
TEST_F(PurchaseFramesTest, CheckoutOpensOnlyUsablePages) {
  market().busy = "community_sub:c1";
  feed("{'t':'fanu:checkout','url':'http://evil.example/pay','kind':'community_sub','ref':'c1'}");
  EXPECT_FALSE(market().busy);
  EXPECT_TRUE(store->desktop_requests.empty());
  EXPECT_FALSE(market().pending_checkout);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Couldn't open checkout"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Checkout didn't respond. Try again in a bit."}));

  store->notices = {};
  feed("{'t':'fanu:checkout','url':'http://localhost:8080/pay','kind':'community_sub','ref':'c1'}");
  EXPECT_EQ(store->desktop_requests.back(), (DesktopRequest{3, "http://localhost:8080/pay"}));
  // The kind and ref are kept while the user is in the browser, and the return is stamped with the
  // current clock time.
  EXPECT_EQ(market().pending_checkout, (std::pair<std::string, std::string>{"community_sub", "c1"}));
  ASSERT_TRUE(store->purchases.pending_return);
  EXPECT_EQ(store->purchases.pending_return->at, clock->now());
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Opened in your browser"}));
  EXPECT_EQ(store->notices.queue().back().duration_class, 0);

  feed("{'t':'creator:onboard','url':'https://connect.example/x'}");
  // An onboarding reply has no ref, so the pair becomes "creator" with an empty string and
  // replaces the checkout that was pending.
  EXPECT_EQ(market().pending_checkout, (std::pair<std::string, std::string>{"creator", ""}));
  feed("{'t':'fanu:portal','url':'https://portal.example/'}");
  // There is one pending return, not one per page: the portal takes the place of the return left
  // by onboarding.
  EXPECT_EQ(store->purchases.pending_return->kind, "portal");
  store->notices = {};
  // A url that is not a string is treated like an unusable one, and the title follows the type of
  // the reply, here the portal's.
  feed("{'t':'fanu:portal','url':7}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Couldn't open your purchases"}));
}

// The title is chosen by the operation that failed and the body by the reason. A null operation
// falls back to the checkout title, and "zzz" checks that the body is whatever purchase_error
// returns for that reason.
TEST_F(PurchaseFramesTest, FailureTitlesByOperation) {
  struct Case {
    const char* op;
    const char* title;
  } cases[] = {{"'creator:onboard'", "Couldn't open the sign-up"},
               {"'fanu:refund'", "Couldn't refund"},
               {"'fanu:manage'", "Couldn't open your purchases"},
               {"'fanu:checkout'", "Couldn't open checkout"},
               {"null", "Couldn't open checkout"}};
  for (const auto& c : cases) {
    store->notices = {};
    played.clear();
    // Sounds that follow each other too closely are dropped, so time moves on between cases to let
    // each one play its own 17.
    clock->advance(std::chrono::seconds(5));
    // The operation is spliced in as raw JSON, which is why the string cases carry their own
    // quotes and "null" does not.
    feed(std::string("{'t':'fanu:failed','reason':'zzz','op':") + c.op + "}");
    EXPECT_EQ(notice_titles(), (std::vector<std::string>{c.title})) << c.op;
    EXPECT_EQ(notice_bodies(), (std::vector<std::string>{std::string(texts::purchase_error("zzz", texts::Lang::en))}));
    EXPECT_EQ(played, (std::vector<uint8_t>{17}));
  }
}

// A denied community subscription marks that community's id; a denied event ticket raises its own
// notice and adds no mark.
TEST_F(PurchaseFramesTest, DeniedRoomsAndTheSubscriptionThatOpensThem) {
  feed("{'t':'fanu:denied','kind':'community_sub','ref':'c1'}");
  feed("{'t':'fanu:denied','kind':'community_sub','ref':'c1'}");
  EXPECT_EQ(store->subscription_required, (std::set<std::string>{"c1"}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Subscribers' room"}));  // shown once while up
  feed("{'t':'fanu:denied','kind':'event_ticket','ref':'e1'}");
  EXPECT_EQ(store->subscription_required.size(), 1u);
  EXPECT_EQ(notice_titles().back(), "Ticketed room right now");

  // Once a subscription covers the community, its rooms are no longer marked.
  feed("{'t':'fanu:state','on':true,'entitlements':[{'kind':'community_sub','ref':'c1','until':1}]}");
  EXPECT_TRUE(store->subscription_required.empty());
}

// Entitlements match on kind and ref together, and duplicates go as well: both "e1" tickets are
// removed, which takes the list from three to one.
TEST_F(PurchaseFramesTest, RefundRemovesTheMatchingPurchase) {
  feed("{'t':'fanu:state','on':true,'entitlements':[{'kind':'event_ticket','ref':'e1'},{'kind':'community_sub','ref':'c1'},{'kind':'event_ticket','ref':'e1'}]}");
  market().busy = "refund";
  feed("{'t':'fanu:refunded','kind':'event_ticket','ref':'e1'}");
  ASSERT_EQ(market().entitlements.size(), 1u);
  EXPECT_EQ(market().entitlements[0].ref, "c1");
  EXPECT_FALSE(market().busy);
  store->notices = {};
  // A refund that matches nothing held still gives the notice, so the message does not depend on a
  // purchase being removed.
  feed("{'t':'fanu:refunded','kind':'x','ref':'y'}");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Refund requested"}));
}

TEST_F(PurchaseFramesTest, DashboardAndTheSnapshotReset) {
  feed("{'t':'creator:dashboard','creator':{'on':true,'payouts':true,'state':'active'},'communities':[{'id':'c1','name':'C'}]}");
  EXPECT_TRUE(store->creator_dashboard.creator.payouts);
  ASSERT_EQ(store->creator_dashboard.communities.size(), 1u);
  EXPECT_EQ(store->creator_dashboard.communities[0].name, "C");
  // The frame has no "events" field, and that reads as an empty list.
  EXPECT_TRUE(store->creator_dashboard.events.empty());

  feed("{'t':'fanu:state','on':true,'entitlements':[{'kind':'community_sub','ref':'c1'}]}");
  EXPECT_TRUE(market().on);
  feed("{'t':'welcome','you':{'id':'u-me'}}");  // no purchase state: the marketplace is empty
  EXPECT_FALSE(market().on);
  EXPECT_TRUE(market().entitlements.empty());
  // When the welcome does carry purchase state, it is applied, so "on" becomes true again after
  // the reset above.
  feed("{'t':'welcome','you':{'id':'u-me'},'fanu':{'on':true}}");
  EXPECT_TRUE(market().on);
}

// The result says whether the type belongs to this handler, not whether the frame was usable: a
// checkout with a null body is still taken.
TEST_F(PurchaseFramesTest, OtherTypesAreNotTaken) {
  EXPECT_FALSE(store->on_purchase_frame("fanu:other", boost::json::value()));
  EXPECT_TRUE(store->on_purchase_frame("fanu:checkout", boost::json::value()));
}

}  // namespace
}  // namespace zuna::test
