// The gateway task against the loopback backend over real sockets, with its waits on a fake
// clock so the 12 s, 20 s, 45 s and backoff rules are driven, not waited for.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/json.hpp>

#include <deque>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/frame_parse.hpp"
#include "zuna-core/src/gateway.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using fake::FakeBackend;

// Hands out chosen values, so a delay can be checked against the formula by hand.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::vector<uint64_t> v) : values_(v.begin(), v.end()) {}
  uint64_t next_u64() override {
    uint64_t v = values_.front();
    values_.pop_front();
    return v;
  }

 private:
  std::deque<uint64_t> values_;
};

TEST(ReconnectDelay, FollowsTheBackoffFormula) {
  constexpr uint64_t kHalf = uint64_t{1} << 63;  // fraction 0.5
  struct Case {
    uint32_t attempts;
    std::vector<uint64_t> draws;
    uint64_t expected;
  };
  const Case cases[] = {
      {0, {0, 0}, 300},                // 600 * 0.5, no spread
      {0, {0, 2999}, 3299},            // the spread tops out at 2999
      {0, {kHalf, 3000}, 600},         // factor 1.0; 3000 wraps to a spread of 0
      {0, {~uint64_t{0}, 5999}, 3898}, // 600 * (1.5 - 2^-52) truncates to 899, + 2999
      {1, {kHalf}, 1200},              // no spread after the first attempt
      {2, {0}, 1200},
      {3, {~uint64_t{0}}, 7199},
      {4, {kHalf}, 8000},              // 600 << 4 = 9600 is capped at 8000
      {5, {0}, 4000},                  // the shift stops at 4
  };
  for (const auto& c : cases) {
    ScriptedRandom r(c.draws);
    EXPECT_EQ(gateway::reconnect_delay_ms(c.attempts, r), c.expected) << "attempts " << c.attempts;
  }
}

TEST(GatewayUrl, Parses) {
  auto u = gateway::parse_url("wss://example.org/gateway?v=1");
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->tls);
  EXPECT_EQ(u->host, "example.org");
  EXPECT_EQ(u->port, "443");
  EXPECT_EQ(u->target, "/gateway?v=1");
  u = gateway::parse_url("ws://[::1]:8080");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host, "::1");
  EXPECT_EQ(u->port, "8080");
  EXPECT_EQ(u->target, "/");
  for (auto bad : {"", "http://x/gateway", "ws://:80/", "ws://host:99999/", "ws://user:pw@host/",
                   "wss://host:12a/",
                   // Plain ws only inside this machine: tokens travel on the gateway.
                   "ws://example.org/gateway", "ws://10.0.0.1:80/", "ws://127.0.0.1.evil.example/"})
    EXPECT_FALSE(gateway::parse_url(bad)) << bad;
  for (auto good : {"ws://127.0.0.1:9/gateway", "ws://LocalHost:9/", "WSS://example.org/"})
    EXPECT_TRUE(gateway::parse_url(good)) << good;
}

// The fixture captures standard output to read the log; failures go to standard error as well
// so they are not swallowed with it.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (r.failed())
      std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                   r.message());
  }
};
const bool kFailuresToStderr = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresToStderr);
  return true;
}();

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = *Runtime::create({.workers = 2, .blocking_threads = 1, .name = "gw-test"});
    clock_ = std::make_shared<gateway::FakeWaitClock>();
    auto [tx, rx] = store_event_channel();
    events_tx_ = std::move(tx);
    events_ = std::move(rx);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    link_.reset();
    rt_->shutdown(5s);
    rt_.reset();
    (void)::testing::internal::GetCapturedStdout();
  }

  void serve(fake::Options o = {}) { fake_ = std::move(*FakeBackend::start(o)); }
  void serve_tls() {
    fake::Options o;
    o.tls = true;
    o.cert_names = {"localhost"};
    serve(o);
  }

  GatewayOptions options(uint64_t seed = 7) {
    GatewayOptions o;
    o.clock = clock_;
    o.random = std::make_shared<SeededRandom>(seed);
    o.tls = tls_;
    return o;
  }
  void start(std::string url, uint64_t seed = 7) {
    link_.emplace(GatewayLink::start(rt_->executor(), std::move(url), forward_gateway_event(events_tx_),
                                     options(seed)));
  }

  std::optional<GatewayEvent> next(std::chrono::milliseconds timeout = 10s) {
    auto e = events_.recv_for(timeout);
    if (!e) return std::nullopt;
    return std::get<StoreEvent::Gateway>(e->kind).event;
  }
  void expect_opened() {
    auto e = next();
    ASSERT_TRUE(e && e->is_opened());
  }
  void expect_closed() {
    auto e = next();
    ASSERT_TRUE(e && e->is_closed());
  }
  // Blocks until the task waits for exactly `at` on the fake clock.
  void expect_wait_until(Instant at) {
    auto found = clock_->wait_for_deadline([&](Instant t) { return t == at; }, 10s);
    ASSERT_TRUE(found) << "no wait armed for the expected instant; next is "
                       << (clock_->next_deadline() ? (*clock_->next_deadline() - clock_->now()).count() : -1);
  }
  // Everything logged so far.
  std::string logs() {
    log::flush();
    captured_ += ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    return captured_;
  }
  bool logged(std::string_view text) { return logs().find(text) != std::string::npos; }

  std::shared_ptr<Runtime> rt_;
  std::shared_ptr<gateway::FakeWaitClock> clock_;
  std::shared_ptr<boost::asio::ssl::context> tls_;
  StoreEventSender events_tx_;
  StoreEventReceiver events_;
  std::unique_ptr<FakeBackend> fake_;
  std::optional<GatewayLink> link_;
  std::string captured_;
};

TEST_F(GatewayTest, FramesFlowBothWaysInOrderAndBadJsonIsIgnored) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  EXPECT_TRUE(link_->is_open());

  fake_->send(R"({"t":"msg","z":1,"a":{"y":2,"b":3}})");
  fake_->send("not json {");
  fake_->send(R"({"t":"after"})");
  auto first = next();
  ASSERT_TRUE(first && first->frame());
  const auto& obj = first->frame()->as_object();
  std::vector<std::string> keys;
  for (auto& kv : obj) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "z", "a"}));
  EXPECT_EQ(obj.at("a").as_object().begin()->key(), "y");
  auto second = next();
  ASSERT_TRUE(second && second->frame());
  EXPECT_EQ(second->frame()->at("t"), "after");

  link_->send(boost::json::parse(R"({"t":"hello","k":"é"})"));
  link_->send(boost::json::parse(R"({"t":"one"})"));
  link_->send(boost::json::parse(R"({"t":"two","n":[1,2]})"));
  ASSERT_TRUE(fake_->wait_frames(3, 10s));
  EXPECT_EQ(fake_->frames(), (std::vector<std::string>{R"({"t":"hello","k":"é"})", R"({"t":"one"})",
                                                       R"({"t":"two","n":[1,2]})"}));
  EXPECT_EQ(fake_->gateway_opened(), 1u);
}

// A frame as large as the protocol allows arrives; one a byte longer ends the connection as a
// read error, and the link connects again after its back-off.
TEST_F(GatewayTest, AMessagePastTheSizeBoundEndsTheConnection) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  // {"t":"big","p":"ppp..."} of exactly `size` bytes.
  auto frame = [](size_t size) { return R"({"t":"big","p":")" + std::string(size - 18, 'p') + R"("})"; };
  ASSERT_EQ(frame(gateway::kMessageMax).size(), gateway::kMessageMax);
  fake_->send(frame(gateway::kMessageMax));
  auto at_bound = next(30s);
  ASSERT_TRUE(at_bound && at_bound->frame());
  EXPECT_EQ(at_bound->frame()->at("p").as_string().size(), gateway::kMessageMax - 18);

  fake_->send(frame(gateway::kMessageMax + 1));
  expect_closed();
  EXPECT_TRUE(logged("erro de leitura")) << logs();
  auto again = clock_->wait_for_deadline([](Instant) { return true; }, 10s);
  ASSERT_TRUE(again);
  clock_->advance(*again - clock_->now());
  expect_opened();
}

struct ServerEnd {
  const char* name;
  void (*act)(FakeBackend&);
};

void PrintTo(const ServerEnd& e, std::ostream* os) { *os << e.name; }

class GatewayServerEnd : public GatewayTest, public ::testing::WithParamInterface<ServerEnd> {};

TEST_P(GatewayServerEnd, ReportsClosedAndWaitsToReconnect) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  GetParam().act(*fake_);
  expect_closed();
  EXPECT_FALSE(link_->is_open());
  EXPECT_TRUE(logged("gateway fechou")) << logs();
  EXPECT_TRUE(logged("servidor fechou")) << logs();
  // The first delay lies in [300, 3900] ms; nothing connects before the clock gets there.
  auto at = clock_->wait_for_deadline([](Instant) { return true; }, 10s);
  ASSERT_TRUE(at);
  auto delay = *at - clock_->now();
  EXPECT_GE(delay, 300ms);
  EXPECT_LE(delay, 3900ms);
  clock_->advance(delay);
  expect_opened();
  EXPECT_TRUE(fake_->wait_opened(2, 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GatewayServerEnd,
    ::testing::Values(ServerEnd{"CloseFrame", [](FakeBackend& f) { f.close_gateway(4003); }},
                      ServerEnd{"EndOfStream", [](FakeBackend& f) { f.drop_gateway(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, SilentServerIsDroppedAtTheFirstTickPast45Seconds) {
  serve();
  fake_->set_switches({.silent = true});
  start(fake_->gateway_url());
  expect_opened();
  Instant t0 = clock_->now();
  expect_wait_until(t0 + 20s);
  clock_->advance(20s);  // first ping: 20 s of silence
  expect_wait_until(t0 + 40s);
  clock_->advance(20s);  // 40 s: still within the limit, another ping
  expect_wait_until(t0 + 60s);
  EXPECT_TRUE(events_.empty());
  clock_->advance(20s);  // 60 s without a frame
  expect_closed();
  EXPECT_TRUE(logged("sem resposta")) << logs();
}

TEST_F(GatewayTest, AnsweredPingsKeepTheConnection) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  Instant t0 = clock_->now();
  for (int tick = 1; tick <= 4; ++tick) {
    expect_wait_until(t0 + tick * 20s);
    // The pong for the previous ping must be in before the clock jumps again.
    fake_->send(R"({"t":"tick"})");
    ASSERT_TRUE(next() && true);
    clock_->advance(20s);
  }
  expect_wait_until(t0 + 100s);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(logged("gateway fechou"));
}

TEST_F(GatewayTest, HandshakeThatNeverAnswersHitsTheOpenDeadline) {
  serve();
  fake_->set_switches({.stall_handshake = true});
  Instant t0 = clock_->now();
  start(fake_->gateway_url());
  ASSERT_TRUE(fake_->wait_tcp(1, 10s));
  expect_wait_until(t0 + 12s);
  clock_->advance(11999ms);
  EXPECT_FALSE(events_.recv_for(50ms));
  clock_->advance(1ms);
  expect_closed();
  EXPECT_TRUE(logged("gateway demorou para abrir")) << logs();
  EXPECT_FALSE(logged("gateway não abriu"));
}

TEST_F(GatewayTest, FailedOpeningsAreReportedAsClosed) {
  // A refused upgrade, a port nobody listens on, and an address that is no WebSocket URL.
  serve();
  fake_->set_switches({.reject_handshakes = 1});
  start(fake_->gateway_url());
  expect_closed();
  EXPECT_TRUE(logged("gateway não abriu")) << logs();
  link_.reset();

  auto dead = std::move(*FakeBackend::start());
  std::string url = dead->gateway_url();
  dead.reset();
  start(url);
  expect_closed();
  EXPECT_TRUE(logged("conexão TCP")) << logs();
  link_.reset();

  start("https://127.0.0.1/gateway", 9);
  expect_closed();
  EXPECT_TRUE(logged("esquema não suportado")) << logs();
  // Still a failed attempt like any other: the task waits out the backoff and tries again.
  SeededRandom mirror(9);
  auto delay = std::chrono::milliseconds(gateway::reconnect_delay_ms(0, mirror));
  expect_wait_until(clock_->now() + delay);
  clock_->advance(delay);
  expect_closed();
}

TEST_F(GatewayTest, UnknownCertificateFailsWithTheBuiltInRoots) {
  serve_tls();
  start("wss://localhost:" + std::to_string(fake_->port()) + "/gateway");
  expect_closed();
  EXPECT_TRUE(logged("gateway não abriu")) << logs();
  EXPECT_TRUE(logged("certificate verify failed")) << logs();
  EXPECT_EQ(fake_->gateway_opened(), 0u);
}

TEST_F(GatewayTest, TrustedCertificateMustAlsoNameTheServer) {
  serve_tls();
  tls_ = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  tls_->set_verify_mode(boost::asio::ssl::verify_peer);
  tls_->add_certificate_authority(boost::asio::buffer(fake_->certificate_pem()));
  std::string port = std::to_string(fake_->port());
  // "localhost" may resolve to ::1 first, where nothing listens: the next address is tried.
  start("wss://localhost:" + port + "/gateway");
  expect_opened();
  link_->send(boost::json::parse(R"({"t":"secure"})"));
  ASSERT_TRUE(fake_->wait_frames(1, 10s));
  link_.reset();
  expect_closed();

  start("wss://127.0.0.1:" + port + "/gateway");
  expect_closed();
  EXPECT_TRUE(logged("gateway não abriu")) << logs();
  EXPECT_EQ(fake_->gateway_opened(), 1u);
}

class LastingConnection : public GatewayTest,
                          public ::testing::WithParamInterface<std::pair<std::chrono::milliseconds, bool>> {};

TEST_P(LastingConnection, ResetsTheAttemptsOnlyWhenOpenLongerThan10Seconds) {
  auto [open_for, resets] = GetParam();
  serve();
  fake_->set_switches({.reject_handshakes = 1});
  SeededRandom mirror(42);
  start(fake_->gateway_url(), 42);
  expect_closed();  // attempt 0 failed
  auto d0 = std::chrono::milliseconds(gateway::reconnect_delay_ms(0, mirror));
  expect_wait_until(clock_->now() + d0);
  clock_->advance(d0);
  expect_opened();
  clock_->advance(open_for);
  fake_->close_gateway();
  expect_closed();
  auto d1 = std::chrono::milliseconds(gateway::reconnect_delay_ms(resets ? 0 : 1, mirror));
  expect_wait_until(clock_->now() + d1);
}

INSTANTIATE_TEST_SUITE_P(Bounds, LastingConnection,
                         ::testing::Values(std::pair{10000ms, false}, std::pair{10001ms, true}));

TEST_F(GatewayTest, ServerWaitIsHonouredAndRestartedByAReconnectRequest) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  link_->request_reconnect(60000);
  expect_closed();
  EXPECT_TRUE(logged("reconnect")) << logs();
  expect_wait_until(clock_->now() + 60s);

  clock_->advance(5s);
  link_->request_reconnect(30000);  // the wait now ends 30 s from here
  expect_wait_until(clock_->now() + 30s);
  clock_->advance(29999ms);
  EXPECT_FALSE(events_.recv_for(50ms));
  EXPECT_EQ(fake_->gateway_opened(), 1u);

  link_->reconnect();  // no server wait: connect at once
  expect_opened();
  EXPECT_TRUE(fake_->wait_opened(2, 10s));
}

TEST_F(GatewayTest, ReconnectWhileOpenClosesAndConnectsAtOnce) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  link_->reconnect();
  expect_closed();
  expect_opened();
  EXPECT_TRUE(fake_->wait_ended(1, 10s));
  EXPECT_TRUE(logged("reconnect"));
}

TEST_F(GatewayTest, DroppingTheLinkEndsTheTask) {
  serve();
  start(fake_->gateway_url());
  expect_opened();
  std::weak_ptr<GatewayShared> shared = link_->shared();
  link_.reset();
  expect_closed();
  EXPECT_TRUE(logged("fim")) << logs();
  ASSERT_TRUE(fake_->wait_ended(1, 10s));
  // The task lets go of the shared record once it has ended.
  for (test_support::HangGuard guard; !shared.expired() && guard;) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(shared.expired());
}

TEST_F(GatewayTest, ItemsQueuedBeforeTheSocketOpensAreDiscarded) {
  serve();
  auto [tx, rx] = channel<GatewayOutbound>();
  auto shared = std::make_shared<GatewayShared>();
  tx.send(GatewayOutbound{GatewayOutbound::Text{R"({"t":"early"})"}});
  tx.send(GatewayOutbound{GatewayOutbound::Reconnect{}});
  boost::asio::co_spawn(rt_->executor(),
                        gateway::run(fake_->gateway_url(), std::move(rx), shared,
                                     forward_gateway_event(events_tx_), options()),
                        boost::asio::detached);
  expect_opened();
  tx.send(GatewayOutbound{GatewayOutbound::Text{R"({"t":"late"})"}});
  ASSERT_TRUE(fake_->wait_frames(1, 10s));
  EXPECT_EQ(fake_->frames(), std::vector<std::string>{R"({"t":"late"})"});
  EXPECT_EQ(fake_->gateway_opened(), 1u);  // the early reconnect request did not act
  tx.reset();
  expect_closed();
}

TEST_F(GatewayTest, SendBeforeOpeningQueuesNothing) {
  serve();
  fake_->set_switches({.reject_handshakes = 1});
  start(fake_->gateway_url());
  link_->send(boost::json::parse(R"({"t":"too-soon"})"));
  expect_closed();
  link_->reconnect();
  expect_opened();
  link_->send(boost::json::parse(R"({"t":"now"})"));
  ASSERT_TRUE(fake_->wait_frames(1, 10s));
  EXPECT_EQ(fake_->frames(), std::vector<std::string>{R"({"t":"now"})"});
}

TEST(ForwardGatewayEvent, WrapsEventsAndDropsThemWhenNoOneListens) {
  auto [tx, rx] = store_event_channel();
  auto report = forward_gateway_event(tx);
  report(GatewayEvent{GatewayEvent::Opened{}});
  report(GatewayEvent{GatewayEvent::Closed{}});
  auto a = rx.try_recv();
  auto b = rx.try_recv();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::get<StoreEvent::Gateway>(a->kind).event.is_opened());
  EXPECT_TRUE(std::get<StoreEvent::Gateway>(b->kind).event.is_closed());
  rx.close();
  report(GatewayEvent{GatewayEvent::Opened{}});  // receiver gone: dropped, no failure
  forward_gateway_event(std::nullopt)(GatewayEvent{GatewayEvent::Closed{}});
}

}  // namespace
}  // namespace zuna
