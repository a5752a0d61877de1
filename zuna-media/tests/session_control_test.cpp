#include "audio_fake_host.hpp"
#include "audio_test_support.hpp"
#include "zuna-media/src/imp/session_task.hpp"
#include "zuna-media/src/net/claims.hpp"
#include "zuna-media/src/net/local_ip.hpp"
#include "zuna-media/src/net/loss_sim.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <future>

namespace zuna::audio {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::FakeHost;

using testing::b64url;
std::string token(std::string_view json) { return b64url(json) + ".sig"; }

TEST(Claims, TokenForms) {
  struct Row {
    std::string token;
    std::optional<std::string> room;
  };
  const std::string payload = R"({"room":"sala-1","user":"u1"})";
  std::string std_alphabet = b64url(R"({"room":"s??>"})");
  std::replace(std_alphabet.begin(), std_alphabet.end(), '-', '+');
  std::replace(std_alphabet.begin(), std_alphabet.end(), '_', '/');
  const Row rows[] = {
      {token(payload), "sala-1"},
      {b64url(payload), "sala-1"},                   // no dot: the whole token
      {b64url(payload) + "==.x.y", "sala-1"},        // padding is skipped
      {std_alphabet + ".sig", "s?" "?>"},            // the standard alphabet too
      {token(R"({"room":7})"), std::nullopt},        // a number is no room
      {token(R"({"user":"u"})"), std::nullopt},
      {token(R"(["room"])"), std::nullopt},
      {token("not json"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(net::token_room(r.token), r.room) << r.token;
  // A payload that is not an object is still returned as it parsed.
  auto v = net::decode_jwt_payload(token("[1,2]"));
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->is_array());
}

TEST(Claims, PublishRights) {
  struct Row {
    const char* claims;
    std::optional<net::PublishRights> want;
  };
  const Row rows[] = {
      {R"({"room":"r","user":"u"})", net::PublishRights{true, true, true}},
      {R"({"room":"r","user":"u","pub":null})", net::PublishRights{true, true, true}},
      {R"({"room":"r","user":"u","pub":{"cam":true}})", net::PublishRights{true, false, true}},
      {R"({"room":"r","user":"u","pub":{"cam":1,"screen":true}})", net::PublishRights{false, true, true}},
      {R"({"room":"r","user":"u","pub":"all"})", net::PublishRights{false, false, true}},
      {R"({"room":"r","user":"u","vin":false})", net::PublishRights{true, true, false}},
      {R"({"room":"r","user":"u","vin":0})", net::PublishRights{true, true, true}},
      {R"({"room":"r"})", std::nullopt},
      {R"({"room":1,"user":"u"})", std::nullopt},
  };
  for (const Row& r : rows) {
    auto claims = net::decode_jwt_payload(token(r.claims));
    ASSERT_TRUE(claims.has_value()) << r.claims;
    EXPECT_EQ(net::publish_rights(*claims), r.want) << r.claims;
  }
}

TEST(LossSimTest, ZeroNeverDropsOrAdvancesAndDropsComeInShortBursts) {
  net::LossSim sim;
  const uint64_t start = sim.state();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(sim.should_drop(0.0f));
  EXPECT_FALSE(sim.should_drop(-1.0f));
  EXPECT_EQ(sim.state(), start);
  size_t dropped = 0;
  for (int i = 0; i < 20000; ++i) dropped += sim.should_drop(0.2f);
  // bursts start at p/2 = 10 % of free decisions and last 2 packets on average: about 18 %
  EXPECT_GT(dropped, 3000u);
  EXPECT_LT(dropped, 4300u);
  net::LossSim always;
  EXPECT_TRUE(always.should_drop(2.0f));
}

TEST(LocalIp, AnIPv4AddressEvenWithoutARoute) {
  auto a = net::local_ip();
  EXPECT_TRUE(a.is_v4());
  EXPECT_FALSE(a.is_unspecified());
}

TEST(Backoff, DelayTable) {
  struct Row {
    const char* reason;
    std::array<int64_t, 7> want;  // n = 0..6
  };
  const Row rows[] = {
      {"sfu:full", {5000, 10000, 20000, 30000, 30000, 30000, 30000}},
      {"sfu:overload", {5000, 10000, 20000, 30000, 30000, 30000, 30000}},
      {"sfu:moved", {250, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"sfu:kicked", {250, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"sfu:draining", {250, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"sfu:token_used", {250, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"ws_closed going away", {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"ice_timeout", {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"sfu:fulll", {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
  };
  for (const Row& r : rows)
    for (uint32_t n = 0; n < 7; ++n)
      EXPECT_EQ(imp::backoff_delay(r.reason, n).count(), r.want[n]) << r.reason << " n=" << n;
}

// The task on a real one-worker runtime with a fake wait clock.
class SessionTaskTest : public ::testing::Test {
 protected:
  struct Result {
    size_t resyncs = 0;
    uint64_t version = 0;
  };
  // Runs a task whose session ends with `outcome`; `during` runs once the back-off is armed
  // (or right away when none is), then the clock moves by `advance`.
  Result run(imp::SessionOutcome outcome, std::chrono::milliseconds advance,
             std::function<void()> during = {}) {
    auto rt = Runtime::create({.workers = 1, .blocking_threads = 1}).value();
    std::promise<void> ended;
    auto done = ended.get_future();
    imp::TaskLinks links{shared, seq, seq->load(), clock};
    auto body = [outcome]() -> boost::asio::awaitable<imp::SessionOutcome> { co_return outcome; };
    auto task = [links, body, &ended]() -> boost::asio::awaitable<void> {
      co_await imp::run_task(links, body);
      ended.set_value();
    };
    rt->spawn(task());
    armed = clock->wait_for_deadline([](Instant) { return true; }, 300ms);
    if (during) during();
    clock->advance(advance);
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
    rt->shutdown(1s);
    Result r;
    for (const auto& e : events.snapshot())
      r.resyncs += std::holds_alternative<MediaEvent::Resync>(e.value);
    r.version = shared->status.copy().version;
    return r;
  }

  EventLog events;
  std::shared_ptr<FakeWaitClock> clock = std::make_shared<FakeWaitClock>();
  std::shared_ptr<EngineShared> shared =
      std::make_shared<EngineShared>(std::make_shared<FakeClock>(), events.callback());
  std::shared_ptr<std::atomic<uint64_t>> seq = std::make_shared<std::atomic<uint64_t>>(3);
  std::optional<Instant> armed;
};

TEST_F(SessionTaskTest, AFailureReportsWaitsAndAsksForANewSession) {
  shared->in_call = true;
  shared->status.lock()->connecting = true;
  const Instant t0 = clock->now();
  auto r = run("sfu:kicked", 250ms);
  ASSERT_TRUE(armed.has_value());
  EXPECT_EQ(*armed - t0, 250ms);
  EXPECT_EQ(r.resyncs, 1u);
  EXPECT_EQ(r.version, 1u);
  EXPECT_FALSE(shared->status.copy().connecting);
  EXPECT_EQ(shared->attempts.load(), 1u);
  const Instant t1 = clock->now();
  run("sfu:kicked", 2000ms);
  EXPECT_EQ(*armed - t1, 2000ms);  // the second failure before ICE connected backs off further
}

TEST_F(SessionTaskTest, EndingsThatAskForNothing) {
  shared->in_call = true;
  auto ok = run(std::nullopt, 0ms);  // stopped, or the voice input closed
  EXPECT_EQ(ok.resyncs + ok.version, 0u);
  auto replaced = run("sfu:replaced", 0ms);
  EXPECT_EQ(replaced.resyncs, 0u);
  EXPECT_EQ(replaced.version, 1u);  // the flags are still cleared
  EXPECT_FALSE(armed.has_value());
  auto left = run("ws_closed", 1000ms, [&] { shared->in_call = false; });
  EXPECT_EQ(left.resyncs, 0u);
  shared->in_call = true;
  auto stale = run("ws_closed", 2000ms, [&] { seq->fetch_add(1); });
  EXPECT_EQ(stale.resyncs, 0u);
}

TEST_F(SessionTaskTest, AStaleSessionTouchesNothing) {
  shared->in_call = true;
  auto stale = seq->load();
  seq->fetch_add(1);
  auto rt = Runtime::create({.workers = 1, .blocking_threads = 1}).value();
  std::promise<void> ended;
  auto done = ended.get_future();
  imp::TaskLinks links{shared, seq, stale, clock};
  auto body = []() -> boost::asio::awaitable<imp::SessionOutcome> { co_return "ice_timeout"; };
  auto task = [links, body, &ended]() -> boost::asio::awaitable<void> {
    co_await imp::run_task(links, body);
    ended.set_value();
  };
  rt->spawn(task());
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(shared->status.copy().version, 0u);
  EXPECT_EQ(shared->attempts.load(), 0u);
  EXPECT_TRUE(events.snapshot().empty());
}

// 10.103 on an engine without threads; the session starter records what it was given.
class SessionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions o;
    o.clock = std::make_shared<FakeClock>();
    o.host = std::make_shared<FakeHost>();
    o.start_thread = [](const std::string&, std::function<void()>) { return std::nullopt; };
    o.start_session = [this](Runtime&, SessionStart s) { started.push_back(std::move(s)); };
    engine.emplace(MediaEngine::create(events.callback(), std::nullopt, std::move(o)));
  }
  MediaSnapshot snap() { return engine->snapshot(); }
  EngineShared& shared() { return *engine->shared(); }

  EventLog events;
  std::vector<SessionStart> started;
  std::optional<MediaEngine> engine;
};

TEST_F(SessionControlTest, ConnectStopsTheOldSessionAndStartsANewGeneration) {
  engine->connect_sfu("wss://sfu.example/ws", token(R"({"room":"sala"})"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].generation, 1u);  // connect stops first: 0 -> 1
  EXPECT_EQ(started[0].url, "wss://sfu.example/ws");
  auto s = snap();
  EXPECT_TRUE(s.connecting);
  EXPECT_EQ(s.room, "sala");
  EXPECT_EQ(s.session_seq, 1u);
  EXPECT_TRUE(shared().in_call.load());
  const uint64_t v = s.version;

  shared().status.lock()->screen_watching = true;
  shared().peers.lock()->emplace("ana", testing::receive_buffer());
  engine->connect_sfu("wss://sfu.example/ws", token(R"({"room":5})"));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(started[0].stop.is_finished() || !started[0].stop.drain().empty());
  EXPECT_EQ(started[1].generation, 2u);
  EXPECT_EQ(snap().version, v + 2);  // screen watching cleared, then connecting
  EXPECT_EQ(snap().room, std::nullopt);
  EXPECT_TRUE(shared().peers.lock()->empty());

  // the new session's channels are the live ones
  shared().send_voice(VoicePacket{});
  engine->notify_session();
  engine->forward_rtc_signal("bia", "call:a:b", boost::json::value(nullptr));
  EXPECT_EQ(started[1].voice.drain().size(), 1u);
  auto cmds = started[1].cmds.drain();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<SessionCmd::Sync>(cmds[0].value));
  const auto& sig = std::get<SessionCmd::Signal>(cmds[1].value);
  EXPECT_EQ(std::tie(sig.from, sig.room), std::tie("bia", "call:a:b"));
  EXPECT_TRUE(started[0].cmds.drain().empty());
}

TEST_F(SessionControlTest, LeaveTwiceRaisesTheCounterAndVersionOnceEach) {
  engine->set_muted(true);
  set_audio_error(shared(), "busy");
  engine->connect_sfu("wss://sfu.example/ws", token(R"({"room":"sala"})"));
  for (uint64_t i = 0; i < 2; ++i) {
    const uint64_t v = snap().version;
    const size_t changes = events.status_changes();
    engine->leave();
    EXPECT_EQ(snap().version, v + 1);
    EXPECT_EQ(events.status_changes(), changes + 1);
    EXPECT_EQ(engine->session_seq()->load(), 2 + i);
    EXPECT_EQ(snap().session_seq, 2 + i);
  }
  auto s = snap();
  EXPECT_FALSE(s.connecting || s.connected || shared().in_call.load());
  EXPECT_EQ(s.room, std::nullopt);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.audio_error, "busy");
  EXPECT_TRUE(started[0].stop.is_finished() || !started[0].stop.drain().empty());
}

TEST_F(SessionControlTest, WithoutASessionCommandsAreDroppedAndStopIsQuiet) {
  engine->notify_session();
  engine->forward_rtc_signal("bia", "r", boost::json::value(1));
  const uint64_t v = snap().version;
  engine->stop_session();
  EXPECT_EQ(snap().version, v);
  EXPECT_EQ(events.status_changes(), 0u);
  engine->set_ice_servers({IceServer{{"stun:a"}, std::nullopt, std::nullopt}});
  EXPECT_EQ(shared().ice_servers.copy().size(), 1u);
  engine->set_ice_servers({});
  EXPECT_TRUE(shared().ice_servers.copy().empty());
}

TEST(SessionControlNoRuntime, ConnectShowsConnectingAndStartsNothing) {
  EventLog events;
  size_t starts = 0;
  EngineOptions o;
  o.host = std::make_shared<FakeHost>();
  o.start_thread = [](const std::string&, std::function<void()>) { return std::nullopt; };
  o.make_runtime = [] { return std::shared_ptr<Runtime>(); };
  o.start_session = [&](Runtime&, SessionStart) { ++starts; };
  auto engine = MediaEngine::create(events.callback(), std::nullopt, std::move(o));
  engine.connect_sfu("wss://x/ws", "t");
  EXPECT_EQ(starts, 0u);
  EXPECT_TRUE(engine.snapshot().connecting);
  EXPECT_TRUE(engine.shared()->in_call.load());
}

}  // namespace
}  // namespace zuna::audio
