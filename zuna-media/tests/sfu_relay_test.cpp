// The forwarding-unit session over the TURN relay: a unit that ignores UDP from anywhere but
// coturn's relay ports is reached through TURN over TLS, and voice gets through.
#include "audio_test_support.hpp"
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-media/src/imp/sfu_session.hpp"
#include "zuna-media/tests/coturn_fixture.hpp"
#include "zuna-media/tests/throttling_proxy.hpp"

#include <atomic>
#include <future>
#include <thread>

namespace zuna::imp {
namespace {

using namespace std::chrono_literals;
using audio::EngineShared;
using audio::SessionCmd;
using audio::VoicePacket;

using audio::testing::b64url;

// One session on a one-worker runtime, with the engine's ICE servers set before it starts.
struct RelayRun {
  audio::testing::EventLog log;
  std::shared_ptr<EngineShared> shared = std::make_shared<EngineShared>(system_clock(), log.callback());
  Sender<VoicePacket> voice;
  Sender<SessionCmd> cmds;
  Sender<bool> stop;
  std::shared_ptr<Runtime> rt;
  std::future<SessionOutcome> outcome;

  RelayRun(std::string url, std::vector<audio::IceServer> ice, SessionOptions options) {
    *shared->ice_servers.lock() = std::move(ice);
    auto [vt, vr] = channel<VoicePacket>();
    auto [ct, cr] = channel<SessionCmd>();
    auto [st, sr] = channel<bool>();
    voice = std::move(vt);
    cmds = std::move(ct);
    stop = std::move(st);
    rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "test-rede"});
    std::string token = b64url(R"({"room":"sala","user":"ana"})") + ".sig";
    auto session = std::make_shared<SfuSession>(
        audio::SessionStart{std::move(url), std::move(token), shared, std::move(vr), std::move(cr), std::move(sr),
                            std::make_shared<std::atomic<uint64_t>>(0), 0},
        std::move(options));
    auto promise = std::make_shared<std::promise<SessionOutcome>>();
    outcome = promise->get_future();
    auto body = [](std::shared_ptr<SfuSession> s,
                   std::shared_ptr<std::promise<SessionOutcome>> p) -> boost::asio::awaitable<void> {
      auto running = s->run();
      p->set_value(co_await std::move(running));
    };
    rt->spawn(body(std::move(session), std::move(promise)));
  }
  ~RelayRun() {
    stop.send(true);
    if (outcome.valid()) outcome.wait_for(3s);
    rt->shutdown(500ms);
  }
};

class SessionRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = turn::testing::Coturn::missing()) {
      if (std::getenv("CI")) FAIL() << *why;
      GTEST_SKIP() << *why;
    }
    dir_ = turn::testing::make_temp_dir("zuna-relay-pki-");
    pki_.emplace(dir_);
    coturn_.emplace(*pki_);
    ASSERT_TRUE(coturn_->ready()) << coturn_->log();
    sfu_ = *fake::FakeSfu::start();
    fake::SfuSwitches sw;
    sw.udp_ports = std::pair{coturn_->relay_min(), coturn_->relay_max()};
    sfu_->set_switches(sw);
  }
  void TearDown() override {
    sfu_.reset();
    coturn_.reset();
    pki_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    ::unsetenv("ZUNA_FORCE_TURN");
    ::unsetenv("ZUNA_DIRECT_CUT");
  }
  std::vector<audio::IceServer> ice() const {
    return {{{"stun:127.0.0.1:" + std::to_string(coturn_->plain_port())}, std::nullopt, std::nullopt},
            {{"turn:127.0.0.1:" + std::to_string(coturn_->plain_port()),
              "turns:127.0.0.1:" + std::to_string(coturn_->tls_port()) + "?transport=tcp"},
             turn::testing::Coturn::kUser,
             turn::testing::Coturn::kPassword}};
  }
  SessionOptions options() const {
    SessionOptions o;
    o.turn_tls = pki_->client_context();
    return o;
  }
  std::filesystem::path dir_;
  std::optional<turn::testing::TestPki> pki_;
  std::optional<turn::testing::Coturn> coturn_;
  std::unique_ptr<fake::FakeSfu> sfu_;
};

TEST_F(SessionRelay, WithoutUdpTheSessionGoesThroughTurnAfterThreeSeconds) {
  turn::testing::CapturedLog captured("zuna_media::net=info");
  auto started = std::chrono::steady_clock::now();
  RelayRun run(sfu_->url(), ice(), options());
  ASSERT_TRUE(sfu_->wait_ice("ana", 20s));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GT(took, 3s);
  EXPECT_LT(took, 20s);
  for (uint64_t i = 0; i < 20; ++i) run.voice.send(VoicePacket{{0xf8, 0xff, 0xfe}, i * 960, true, -20});
  EXPECT_TRUE(sfu_->wait_packets("ana", "0", 5, 3s));
  std::string out = captured.take();
  auto tried = out.find("sem UDP até o SFU: tentando TURN/TLS");
  auto opened = out.find("relay TURN aberto");
  EXPECT_NE(tried, std::string::npos) << out;
  EXPECT_NE(opened, std::string::npos) << out;
  EXPECT_LT(tried, opened);
  EXPECT_EQ(out.find(turn::testing::Coturn::kPassword), std::string::npos);
}

TEST_F(SessionRelay, ForceTurnStartsAtOnce) {
  struct Case {
    const char* value;
    bool at_once;
  } cases[] = {{"0", false}, {"1", true}, {"", true}};
  for (const auto& c : cases) {
    ::setenv("ZUNA_FORCE_TURN", c.value, 1);
    auto started = std::chrono::steady_clock::now();
    RelayRun run(sfu_->url(), ice(), options());
    ASSERT_TRUE(sfu_->wait_ice("ana", 20s)) << c.value;
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(took < 3s, c.at_once) << "'" << c.value << "' took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  }
}

TEST_F(SessionRelay, APendingRelayStretchesTheIceLimitTo20sAndEndsWithTheSession) {
  // The unit takes no UDP at all, and the TURN server accepts TCP but never speaks TLS.
  fake::SfuSwitches deaf;
  deaf.udp_ports = std::pair<uint16_t, uint16_t>{1, 1};
  sfu_->set_switches(deaf);
  auto stalled = std::make_unique<turn::testing::ScriptedServer>(*pki_, nullptr, false);
  std::vector<audio::IceServer> servers = {
      {{"turns:127.0.0.1:" + std::to_string(stalled->port())}, "ana", "senha"}};
  auto clock = std::make_shared<FakeWaitClock>();
  SessionOptions o = options();
  o.clock = clock;
  RelayRun run(sfu_->url(), servers, o);
  ASSERT_TRUE(sfu_->wait_messages("ana", 1, 10s));
  ASSERT_TRUE(clock->wait_for_deadline([](Instant) { return true; }, 5000ms));
  auto step = [&](std::chrono::milliseconds total) {
    for (auto done = 0ms; done < total; done += 100ms) {
      clock->advance(100ms);
      std::this_thread::sleep_for(3ms);
    }
  };
  step(15500ms);
  EXPECT_EQ(run.outcome.wait_for(100ms), std::future_status::timeout) << "ended at the 15 s limit";
  step(5000ms);
  ASSERT_EQ(run.outcome.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(run.outcome.get().value_or("<success>"), "ice_timeout");
  // The stalled handshake did not outlive the session.
  auto end = std::chrono::steady_clock::now() + 5s;
  while (!stalled->client_left() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(stalled->client_left());
}

TEST_F(SessionRelay, WithoutATurnsServerNoRelayIsTried) {
  turn::testing::CapturedLog captured("zuna_media::net=info");
  auto servers = ice();
  servers[1].urls = {"turn:127.0.0.1:" + std::to_string(coturn_->plain_port())};
  ::setenv("ZUNA_FORCE_TURN", "1", 1);
  RelayRun run(sfu_->url(), servers, options());
  EXPECT_FALSE(sfu_->wait_ice("ana", 4s));
  EXPECT_EQ(captured.take().find("tentando TURN/TLS"), std::string::npos);
}

// Camera video at about 3 Mb/s through a relay whose TCP path carries 800 kb/s: the pacer
// parks the top layer, then switches it off when it fails again, and voice keeps flowing. The
// middle and low layers together take about 550 kb/s: at 780 kb/s, as they once did, they
// filled the path once the top layer was parked, the middle layer was parked in its turn on a
// slower machine, and the top layer's retry waited behind it past the test's end.
TEST_F(SessionRelay, BehindAThrottledTcpPathTheTopLayerIsParkedThenSwitchedOff) {
  turn::testing::ThrottlingProxy proxy(coturn_->tls_port(), 100'000);
  std::vector<audio::IceServer> servers = {
      {{"turns:127.0.0.1:" + std::to_string(proxy.port())}, turn::testing::Coturn::kUser,
       turn::testing::Coturn::kPassword}};
  ::setenv("ZUNA_FORCE_TURN", "1", 1);
  turn::testing::CapturedLog captured("zuna_media::net=info");
  RelayRun run(sfu_->url(), servers, options());
  ASSERT_TRUE(sfu_->wait_ice("ana", 20s));
  const auto began = std::chrono::steady_clock::now();
  // Voice every 20 ms; camera frames on three layers about every 33 ms, a keyframe each second.
  uint64_t tick = 0;
  auto camera = [&](uint8_t layer, size_t key_size, size_t delta_size) {
    const bool key = tick % 50 == 0;
    audio::EncodedVideoFrame f;
    f.payload.assign(key ? key_size : delta_size, uint8_t(0x40 + layer));
    f.rtp_timestamp = uint32_t(tick * 1800);
    f.keyframe = key;
    f.layer = layer;
    f.codec = 1;
    run.cmds.send(SessionCmd{SessionCmd::Video{std::move(f)}});
  };
  for (auto next = began; next - began < 25s; ++tick) {
    run.voice.send(VoicePacket{{0xf8, 0xff, 0xfe}, tick * 960, true, -20});
    if (tick % 5 != 4 && tick % 5 != 2) {
      camera(0, 60'000, 8'000);
      camera(1, 10'000, 1'200);
      camera(2, 4'000, 600);
    }
    next += 20ms;
    std::this_thread::sleep_until(next);
  }
  // The top layer: parked with a retry after 8 s, then parked again, which switches it off.
  std::string out = captured.take();
  std::vector<std::string> top_parks;
  for (size_t at = out.find("nova tentativa depois"); at != std::string::npos;
       at = out.find("nova tentativa depois", at + 1)) {
    const std::string line = out.substr(at, out.find('\n', at) - at);
    if (line.find("rid=h ") != std::string::npos) top_parks.push_back(line);
  }
  ASSERT_GE(top_parks.size(), 2u) << out;
  EXPECT_NE(top_parks[0].find("secs=8 "), std::string::npos) << top_parks[0];
  EXPECT_NE(top_parks[1].find("secs=16 "), std::string::npos) << top_parks[1];
  // Voice at the unit never stalls. The writer hands video to the kernel at the pacer's rate,
  // half a batch at a time, so what waits in front of voice grows gradually; but the rate starts
  // above this path's and the proxy is a thread on a busy machine, so a gap may now and then
  // pass 200 ms, never for long. The bound leaves room for a machine busy with other tests
  // (the worst gap alone was 101-148 ms on a loaded machine, 211-409 ms before the writer
  // paced video); voice starved behind video takes whole seconds.
  std::vector<std::chrono::steady_clock::time_point> voice_at;
  for (const auto& p : sfu_->packets("ana"))
    if (p.mid == "0" && p.at >= began) voice_at.push_back(p.at);
  ASSERT_GT(voice_at.size(), 1000u);
  std::chrono::steady_clock::duration worst{};
  size_t over_200 = 0;
  for (size_t i = 1; i < voice_at.size(); ++i) {
    worst = std::max(worst, voice_at[i] - voice_at[i - 1]);
    over_200 += voice_at[i] - voice_at[i - 1] > 200ms;
  }
  const auto worst_ms = std::chrono::duration_cast<std::chrono::milliseconds>(worst).count();
  RecordProperty("worst_voice_gap_ms", std::to_string(worst_ms));
  RecordProperty("voice_gaps_over_200ms", std::to_string(over_200));
  EXPECT_LE(worst, 1000ms) << worst_ms << " ms";
  // 1% alone, 1.3% seen beside the whole suite: a starved voice path is far past 4%.
  EXPECT_LE(over_200, voice_at.size() / 25) << over_200 << " gaps above 200 ms";
}

// Two sessions in a call between two people, their direct-call signals passed between the
// engines as the store would (MediaEvent::DirectSignal to the other's SessionCmd::Signal).
struct CallRun {
  struct Side {
    std::shared_ptr<EngineShared> shared;
    Sender<VoicePacket> voice;
    Sender<SessionCmd> cmds;
    Sender<bool> stop;
    std::shared_ptr<Runtime> rt;
  };
  Side ana, bia;
  std::mutex mu;
  std::vector<std::string> sent_kinds;  // every signal kind, both ways

  CallRun(const std::string& url, const std::vector<audio::IceServer>& ice) {
    start(ana, "ana", bia, url, ice);
    start(bia, "bia", ana, url, ice);
  }
  void start(Side& me, const std::string& user, Side& /*other*/, const std::string& url,
             const std::vector<audio::IceServer>& ice) {
    auto [vt, vr] = channel<VoicePacket>();
    auto [ct, cr] = channel<SessionCmd>();
    auto [st, sr] = channel<bool>();
    auto relay_to = std::make_shared<Sender<SessionCmd>>();
    other_cmds_.push_back(relay_to);
    auto cb = [this, relay_to, user](const audio::MediaEvent& e) {
      auto* sig = std::get_if<audio::MediaEvent::DirectSignal>(&e.value);
      if (!sig) return;
      {
        std::lock_guard l(mu);
        sent_kinds.emplace_back(sig->data.at("k").as_string());
      }
      std::lock_guard l(mu);
      if (*relay_to) relay_to->send(SessionCmd{SessionCmd::Signal{user, "call:ana|bia", sig->data}});
    };
    me.shared = std::make_shared<EngineShared>(system_clock(), cb);
    *me.shared->ice_servers.lock() = ice;
    me.shared->direct_requested = true;
    me.voice = std::move(vt);
    me.cmds = std::move(ct);
    me.stop = std::move(st);
    me.rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "test-" + user});
    std::string token = b64url(R"({"room":"call:ana|bia","user":")" + user + R"("})") + ".sig";
    auto session = std::make_shared<SfuSession>(
        audio::SessionStart{url, std::move(token), me.shared, std::move(vr), std::move(cr), std::move(sr),
                            std::make_shared<std::atomic<uint64_t>>(0), 0},
        SessionOptions{});
    auto body = [](std::shared_ptr<SfuSession> s) -> boost::asio::awaitable<void> {
      auto running = s->run();
      co_await std::move(running);
    };
    me.rt->spawn(body(std::move(session)));
    if (&me == &bia) {
      std::lock_guard l(mu);
      *other_cmds_[0] = bia.cmds;  // ana's signals go to bia
      *other_cmds_[1] = ana.cmds;  // bia's to ana
    }
  }
  ~CallRun() {
    for (Side* s : {&ana, &bia}) s->stop.send(true);
    {
      std::lock_guard l(mu);
      for (auto& c : other_cmds_) c->reset();
    }
    for (Side* s : {&ana, &bia}) s->rt->shutdown(1s);
  }
  std::vector<std::string> kinds() {
    std::lock_guard l(mu);
    return sent_kinds;
  }
  static bool direct(const Side& s) { return s.shared->status.lock()->direct; }
  // What Bia's receive state for Ana has taken in.
  uint64_t bia_heard_ana() {
    auto peers = bia.shared->peers.lock();
    auto it = peers->find("ana");
    return it == peers->end() ? uint64_t{0} : it->second.pushed;
  }
  size_t ana_mic_at_unit(fake::FakeSfu& sfu) {
    size_t n = 0;
    for (const auto& p : sfu.packets("ana")) n += p.mid == "0";
    return n;
  }

 private:
  std::vector<std::shared_ptr<Sender<SessionCmd>>> other_cmds_;
};

TEST_F(SessionRelay, DirectCallBetweenTwoEngines) {
  fake::SfuSwitches open;
  sfu_->set_switches(open);  // plain UDP to the unit here
  turn::testing::CapturedLog captured("zuna_media::direct=info");
  CallRun call(sfu_->url(), ice());
  auto direct = [](const std::shared_ptr<EngineShared>& s) { return s->status.lock()->direct; };
  auto end = std::chrono::steady_clock::now() + 15s;
  while (!(direct(call.ana.shared) && direct(call.bia.shared)) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(direct(call.ana.shared) && direct(call.bia.shared));
  // The srflx candidate from discovery may come after the connection.
  auto has = [&](const char* k) { auto v = call.kinds(); return std::find(v.begin(), v.end(), k) != v.end(); };
  end = std::chrono::steady_clock::now() + 3s;
  while (!has("ice") && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  auto kinds = call.kinds();
  for (const char* k : {"hello", "offer", "answer", "ice"})
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
  // Ana's voice goes direct: counted there, and the unit stops getting it.
  size_t at_unit = 0;
  for (const auto& p : sfu_->packets("ana")) at_unit += p.mid == "0";
  for (uint64_t i = 0; i < 25; ++i) {
    call.ana.voice.send(VoicePacket{{0xf8, 0xff, 0xfe}, i * 960, true, -20});
    std::this_thread::sleep_for(5ms);
  }
  end = std::chrono::steady_clock::now() + 3s;
  while (call.ana.shared->direct_audio_frames.load() < 10 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(10ms);
  EXPECT_GE(call.ana.shared->direct_audio_frames.load(), 10u);
  size_t after = 0;
  for (const auto& p : sfu_->packets("ana")) after += p.mid == "0";
  EXPECT_LE(after, at_unit + 2);
  // Bia's receive state for Ana takes them in from her own link.
  end = std::chrono::steady_clock::now() + 3s;
  while (call.bia_heard_ana() < 10 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_GE(call.bia_heard_ana(), 10u);
  std::string out = captured.take();
  EXPECT_NE(out.find("chamada direta conectada"), std::string::npos) << out;
}

// ZUNA_DIRECT_CUT "5": the link carries the call for 5 s, then goes silent; after 4 s of
// silence both sides are back on the unit and Bia hears Ana through it.
TEST_F(SessionRelay, ADirectCutAfterFiveSecondsFallsBackToTheUnit) {
  fake::SfuSwitches open;
  sfu_->set_switches(open);
  ::setenv("ZUNA_DIRECT_CUT", "5", 1);
  turn::testing::CapturedLog captured("zuna_media::direct=info");
  CallRun call(sfu_->url(), ice());
  auto until = [](auto pred, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    return pred();
  };
  ASSERT_TRUE(until([&] { return CallRun::direct(call.ana) && CallRun::direct(call.bia); }, 15000ms));
  auto connected = std::chrono::steady_clock::now();
  // Voice every 20 ms from here on, as a speaking user sends it.
  std::atomic<bool> talking{true};
  std::thread voice([&] {
    for (uint64_t i = 0; talking.load(); ++i) {
      call.ana.voice.send(VoicePacket{{0xf8, 0xff, 0xfe}, i * 960, true, -20});
      std::this_thread::sleep_for(20ms);
    }
  });
  struct Stop {
    std::atomic<bool>& flag;
    std::thread& t;
    ~Stop() {
      flag = false;
      t.join();
    }
  } stopping{talking, voice};
  // Over the link: Bia hears Ana while the unit gets nothing of Ana's mic.
  ASSERT_TRUE(until([&] { return call.bia_heard_ana() >= 10; }, 3000ms));
  const size_t unit_before = call.ana_mic_at_unit(*sfu_);
  const uint64_t heard_direct = call.bia_heard_ana();
  std::this_thread::sleep_for(1s);
  EXPECT_LE(call.ana_mic_at_unit(*sfu_), unit_before + 2);
  EXPECT_GT(call.bia_heard_ana(), heard_direct + 20);
  EXPECT_GT(call.ana.shared->direct_audio_frames.load(), 30u);
  // The cut, then the fall back on both sides.
  ASSERT_TRUE(until([&] { return !CallRun::direct(call.ana) && !CallRun::direct(call.bia); }, 12000ms));
  EXPECT_GT(std::chrono::steady_clock::now() - connected, 8s);  // 5 s of link, more than 4 s of silence
  auto kinds = call.kinds();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "sfu"), kinds.end());
  // Through the unit again: it gets Ana's mic and Bia hears her.
  const size_t unit_back = call.ana_mic_at_unit(*sfu_);
  const uint64_t heard_back = call.bia_heard_ana();
  EXPECT_TRUE(until([&] { return call.ana_mic_at_unit(*sfu_) >= unit_back + 20; }, 3000ms));
  EXPECT_TRUE(until([&] { return call.bia_heard_ana() >= heard_back + 20; }, 3000ms));
  std::string out = captured.take();
  EXPECT_NE(out.find("chamada direta sem pacotes há 4 s: volta ao servidor"), std::string::npos) << out;
}

}  // namespace
}  // namespace zuna::imp
