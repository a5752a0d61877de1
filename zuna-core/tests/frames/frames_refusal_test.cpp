// A refused gateway session: the wait handed to the gateway task, and the spaced notice.
#include <boost/asio/io_context.hpp>

#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Each test feeds a denied frame and reads the wait it leaves in the link's shared state, which is
// where the gateway task would pick it up.
class RefusalTest : public FramesTest {
 protected:
  // A link whose task never runs, so the stored wait stays readable.
  boost::asio::io_context idle;
  // Not part of the setup, because the store must also handle a refusal with no link attached.
  void attach_link() {
    store->frames.gateway_link = GatewayLink::start(idle.get_executor(), "ws://127.0.0.1:9/gateway", {});
  }
  uint64_t stored_wait() { return store->frames.gateway_link->shared()->retry_after_ms.load(); }
};

// One denied frame with the wait in milliseconds and the notice text it must give.
struct RefusalCase {
  std::string frame;
  uint64_t wait_ms;
  std::string body;
};

class RefusalCases : public RefusalTest, public ::testing::WithParamInterface<RefusalCase> {};

// Shared by "limit" and "busy", which pass with time; other reasons, or none, give the account
// text.
constexpr const char* kCrowded = "Too many connections from this network right now. Retrying shortly.";
constexpr const char* kAccount = "Couldn't confirm your account on Tavro Fanu. Try reconnecting later.";

TEST_P(RefusalCases, WaitAndNotice) {
  build_ready();
  attach_link();
  feed(GetParam().frame);
  EXPECT_EQ(store->gateway_state, GatewayState::offline);
  EXPECT_EQ(stored_wait(), GetParam().wait_ms);
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{GetParam().body}));
}

// The server's seconds become milliseconds, so 45 gives 45,000. "limit" waits 300 s by default and
// at most an hour, which cuts 7200 s to 3,600,000 ms. "busy" waits 30 s by default, and a
// retryAfter of 0 counts as missing. Other reasons ignore retryAfter and wait 600 s.
INSTANTIATE_TEST_SUITE_P(Table, RefusalCases,
                         ::testing::Values(RefusalCase{"{'t':'denied','reason':'limit','retryAfter':7200}", 3'600'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'limit','retryAfter':45}", 45'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'limit'}", 300'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'busy'}", 30'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'busy','retryAfter':5}", 5'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'busy','retryAfter':0}", 30'000, kCrowded},
                                           RefusalCase{"{'t':'denied','reason':'banned','retryAfter':5}", 600'000, kAccount},
                                           RefusalCase{"{'t':'denied'}", 600'000, kAccount}));

// The gap must be longer than 120 s: refusals at 60 s and 120 s keep the first instant, and the
// one at 130 s sets a new one.
TEST_F(RefusalTest, NoticeAtMostEveryTwoMinutes) {
  build_ready();
  // The notice queue folds equal notices, so count the notices shown by their instants.
  auto refuse = [&] {
    feed("{'t':'denied','reason':'busy'}");
    return *store->frames.last_refusal_notice;
  };
  const Instant first = refuse();
  clock->advance(60s);
  EXPECT_EQ(refuse(), first);
  clock->advance(60s);  // exactly 120 s after the notice
  EXPECT_EQ(refuse(), first);
  clock->advance(10s);
  EXPECT_EQ(refuse(), clock->now());
}

// The same "banned" frame gives a session notice in the table above. With a signed-in account it
// becomes a restriction instead, so the user isn't told twice.
TEST_F(RefusalTest, AccountModuleMayTakeTheCodeOver) {
  build_ready();
  store->account.session_state = account::SessionState::signed_in;
  feed("{'t':'denied','reason':'banned'}");
  ASSERT_TRUE(store->account.restriction);
  EXPECT_EQ(store->account.restriction->code, "banned");
  EXPECT_FALSE(store->frames.last_refusal_notice);  // not a session refusal
}

TEST_F(RefusalTest, ConnectWithALinkAsksThatLinkForAFreshConnection) {
  build_ready();
  attach_link();
  feed("{'t':'denied','reason':'limit','retryAfter':45}");
  // Held across the connect: an equal pointer afterwards proves the link was reused, and the wait
  // can be read on the same object.
  const auto shared = store->frames.gateway_link->shared();
  store->connect();  // no second task: the same link, its server wait cleared
  EXPECT_EQ(store->frames.gateway_link->shared(), shared);
  // The 45,000 ms from the refusal is gone, so a connect the user asks for doesn't sit out the
  // server's wait.
  EXPECT_EQ(shared->retry_after_ms.load(), 0u);
}

// No link is attached, so there is nowhere to store the wait; the refusal must still set the state
// and show its notice.
TEST_F(RefusalTest, WithoutLinkOnlyStateAndNotice) {
  build_ready();
  feed("{'t':'denied','reason':'limit','retryAfter':10}");
  EXPECT_EQ(store->gateway_state, GatewayState::offline);
  EXPECT_EQ(store->notices.queue().size(), 1u);
}

}  // namespace
}  // namespace zuna::test
