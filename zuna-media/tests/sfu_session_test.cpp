// The forwarding-unit session against the loopback unit (tools/fake-sfu): real WebSocket, real
// UDP sockets, ICE and DTLS on 127.0.0.1.
#include "audio_test_support.hpp"
#include "tools/fake-sfu/src/fake_sfu.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-media/src/imp/receive.hpp"
#include "zuna-media/src/imp/sfu_session.hpp"
#include "zuna-media/src/net/signalling.hpp"
#include "zuna-video/src/encoder_handle.hpp"
#include "zuna-video/src/remote.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <fmt/format.h>
#include <boost/asio/ssl/context.hpp>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace zuna::imp {
namespace {

using namespace std::chrono_literals;
using audio::EngineShared;
using audio::SessionCmd;
using audio::VoicePacket;

using audio::testing::b64url;
std::string token_for(std::string_view user) {
  return b64url(R"({"room":"sala","user":")" + std::string(user) + R"("})") + ".sig";
}

// One session run by hand: SfuSession::run on a one-worker runtime, its outcome in a future.
struct SessionRun {
  audio::testing::EventLog log;
  std::optional<video::VideoEngine> video;
  std::shared_ptr<EngineShared> shared;
  Sender<VoicePacket> voice;
  Sender<SessionCmd> cmds;
  Sender<bool> stop;
  std::shared_ptr<Runtime> rt;
  std::future<SessionOutcome> outcome;

  SessionRun(std::string url, std::string token, SessionOptions options = {},
             std::optional<video::VideoEngine> v = std::nullopt)
      : video(v), shared(std::make_shared<EngineShared>(system_clock(), log.callback(), nullptr, v)) {
    auto [vt, vr] = channel<VoicePacket>();
    auto [ct, cr] = channel<SessionCmd>();
    auto [st, sr] = channel<bool>();
    voice = std::move(vt);
    cmds = std::move(ct);
    stop = std::move(st);
    rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "test-rede"});
    auto session = std::make_shared<SfuSession>(
        audio::SessionStart{std::move(url), std::move(token), shared, std::move(vr), std::move(cr),
                            std::move(sr), std::make_shared<std::atomic<uint64_t>>(0), 0},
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
  ~SessionRun() {
    stop.send(true);
    if (outcome.valid()) outcome.wait_for(3s);
    rt->shutdown(500ms);
  }
  std::optional<SessionOutcome> result(std::chrono::milliseconds within = 10s) {
    if (outcome.wait_for(within) != std::future_status::ready) return std::nullopt;
    return outcome.get();
  }
};

template <class F>
bool eventually(F f, std::chrono::milliseconds within = 5s) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return f();
}

struct SfuFixture : ::testing::Test {
  std::unique_ptr<fake::FakeSfu> sfu = *fake::FakeSfu::start();
};

TEST(Signalling, UrlAndRefusals) {
  EXPECT_EQ(net::signalling_url("wss://u/ws?r=1", "T"), "wss://u/ws?r=1&token=T");
  EXPECT_EQ(net::signalling_url("wss://u/ws", "a.b"), "wss://u/ws?token=a.b");
  struct Row {
    const char* url;
    bool ok;
  };
  const Row rows[] = {{"wss://sfu.example/ws", true}, {"ws://127.0.0.1:9/ws", true},
                      {"ws://localhost/ws", true},    {"ws://[::1]:9/", true},
                      {"ws://sfu.example/ws", false}, {"http://sfu.example/", false},
                      {"wss://user@sfu.example/", false}};
  for (const Row& r : rows) {
    auto t = net::parse_ws_url(r.url);
    EXPECT_EQ(t.has_value(), r.ok) << r.url;
    // The token rides in the URL: no error text may repeat it.
    if (!t) {
      EXPECT_EQ(t.error().find("sfu.example"), std::string::npos) << t.error();
    }
  }
  const std::string sdp = "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:s3cr3tpassword\r\nm=audio 9\r\n";
  EXPECT_EQ(net::redact_sdp(sdp), "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:***\r\nm=audio 9\r\n");
}

TEST_F(SfuFixture, OffersFourLinesConnectsAndSendsAudioStateOnChange) {
  SessionRun run(sfu->url(), token_for("ana"));
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  ASSERT_TRUE(eventually([&] { return run.shared->status.lock()->connected; }));
  auto first = sfu->messages("ana");
  ASSERT_GE(first.size(), 1u);
  auto offer = json::parse(first[0]);
  ASSERT_TRUE(offer);
  const auto& o = offer->get_object();
  EXPECT_EQ(o.begin()->key(), "t");
  EXPECT_EQ(o.at("t"), "offer");
  EXPECT_EQ(o.at("lanes"), true);
  const std::string sdp(o.at("sdp").get_string());
  for (const char* mid : {"a=mid:0", "a=mid:1", "a=mid:2", "a=mid:3"})
    EXPECT_NE(sdp.find(mid), std::string::npos) << mid;
  // Neither muted nor deafened: nothing about audio was sent.
  EXPECT_EQ(first.size(), 1u);

  run.shared->muted = true;
  run.cmds.send(SessionCmd{SessionCmd::Sync{}});
  ASSERT_TRUE(sfu->wait_messages("ana", 2, 5s));
  run.shared->deafened = true;
  run.cmds.send(SessionCmd{SessionCmd::Sync{}});
  ASSERT_TRUE(sfu->wait_messages("ana", 3, 5s));
  auto msgs = sfu->messages("ana");
  EXPECT_EQ(msgs[1], R"({"t":"audio","on":false,"listen":true})");
  EXPECT_EQ(msgs[2], R"({"t":"audio","on":false,"listen":false})");
  EXPECT_EQ(run.shared->attempts.load(), 0u);

  // The stop signal: a close frame, and success.
  run.stop.send(true);
  auto out = run.result();
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->has_value());
  ASSERT_TRUE(sfu->wait_ended(1, 5s));
  EXPECT_TRUE(sfu->closed_by_client("ana"));
}

TEST_F(SfuFixture, IncomingMessagesReachTheEngine) {
  SessionRun run(sfu->url(), token_for("ana"));
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  // Junk in "welcome" is skipped element by element.
  sfu->send("ana", R"({"t":"welcome","peers":[{"user":"bia"},7,{"user":3},{"user":"caio"}],"you":"ana"})");
  ASSERT_TRUE(eventually([&] { return run.shared->status.lock()->peers.size() == 2; }));
  EXPECT_EQ(run.shared->status.lock()->peers[1].user, "caio");

  struct Row {
    const char* message;
    uint32_t pct;  // server_loss_pct after it
  };
  const Row rows[] = {
      {R"({"t":"loss","pct":250})", 100},
      {R"({"t":"loss","pct":-3})", 100},
      {R"({"t":"loss","pct":12.5})", 100},
      {R"({"t":"loss","pct":"7"})", 100},
      {R"({"t":"loss","pct":40})", 40},
      {R"({"t":"lo","pct":10})", 40},          // types of under 4 characters are not looked at
      {"not json", 40},
  };
  for (const Row& r : rows) {
    sfu->send("ana", r.message);
    // A marker message that always lands tells the earlier one has been handled.
    sfu->send("ana", R"({"t":"speakers","list":["bia",5,"caio"]})");
    ASSERT_TRUE(eventually([&] { return run.shared->speakers.copy().size() == 2; })) << r.message;
    EXPECT_EQ(run.shared->server_loss_pct.load(), r.pct) << r.message;
    run.shared->speakers.set({});
  }
  EXPECT_NE(run.shared->loss_report_ms.load(), 0u);

  sfu->send("ana", R"({"t":"leave","user":"bia"})");
  ASSERT_TRUE(eventually([&] { return run.shared->status.lock()->peers.size() == 1; }));
}

TEST_F(SfuFixture, EndReasons) {
  struct Row {
    std::function<void(fake::FakeSfu&, const std::string&)> act;
    std::string reason;
  };
  using S = fake::FakeSfu;
  const Row rows[] = {
      {[](S& s, auto& u) { s.send(u, R"({"t":"error","code":"full","message":"cheia"})"); }, "sfu:full"},
      {[](S& s, auto& u) { s.send(u, R"({"t":"error","code":4,"message":null})"); }, "sfu:error"},
      {[](S& s, auto& u) { s.close(u, "bye now"); }, "ws_closed bye now"},
      {[](S& s, auto& u) { s.close(u, std::nullopt); }, "ws_closed "},
      {[](S& s, auto& u) { s.end_stream(u); }, "ws_closed"},
  };
  int i = 0;
  for (const Row& r : rows) {
    // A user of its own per row, so the unit's newest connection of that user is this one.
    const std::string user = "u" + std::to_string(i++);
    SessionRun run(sfu->url(), token_for(user));
    ASSERT_TRUE(sfu->wait_ice(user, 10s));
    r.act(*sfu, user);
    auto out = run.result();
    ASSERT_TRUE(out) << r.reason;
    EXPECT_EQ(out->value_or("<success>"), r.reason);
  }
}

TEST_F(SfuFixture, UnparsableAnswerEndsTheSession) {
  sfu->set_switches({.bad_answer_sdp = true});
  SessionRun run(sfu->url(), token_for("ana"));
  auto out = run.result();
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->has_value());
  EXPECT_TRUE((*out)->starts_with("sdp: ")) << **out;
}

// The unit's offer is bounded in size: one past the bound ends the session before it is read.
// A room of two hundred people, four tracks each, as the unit offers them, fits inside.
TEST_F(SfuFixture, AnOfferPastTheSizeBoundEndsTheSession) {
  auto room = std::move(*rtc::Connection::create());
  for (int i = 0; i < 800; ++i)
    ASSERT_TRUE(room->add_media({i % 2 ? rtc::MediaKind::video : rtc::MediaKind::audio, std::to_string(i),
                                 rtc::Direction::sendonly, {}, false}));
  EXPECT_LT(room->create_offer()->size(), kMaxSfuDescriptionBytes);

  SessionRun run(sfu->url(), token_for("ana"));
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  // "v=0", a padding line and their line ends: a byte past the bound.
  const std::string pad(kMaxSfuDescriptionBytes - 14, 'p');
  sfu->send("ana", R"({"t":"offer","sdp":"v=0\r\na=x-pad:)" + pad + R"(\r\n"})");
  auto out = run.result();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value_or("<success>"), fmt::format("sdp: sdp: a description of {} bytes is past the bound of {}",
                                                    kMaxSfuDescriptionBytes + 1, kMaxSfuDescriptionBytes));
}

TEST_F(SfuFixture, VoiceChannelClosingIsSuccess) {
  SessionRun run(sfu->url(), token_for("ana"));
  ASSERT_TRUE(sfu->wait_messages("ana", 1, 10s));
  run.voice.reset();
  auto out = run.result();
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->has_value());
}

TEST_F(SfuFixture, IceTimesOutAfter15sOnTheSessionClock) {
  sfu->set_switches({.withhold_answer = true});
  auto clock = std::make_shared<FakeWaitClock>();
  SessionRun run(sfu->url(), token_for("ana"), SessionOptions{clock, nullptr});
  ASSERT_TRUE(sfu->wait_messages("ana", 1, 10s));
  // The offer is out; the loop waits on the fake clock.
  ASSERT_TRUE(clock->wait_for_deadline([](Instant) { return true; }, 5000ms));
  for (int i = 0; i < 29; ++i) {
    clock->advance(500ms);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(run.outcome.wait_for(100ms), std::future_status::timeout) << "ended before 15 s";
  clock->advance(600ms);
  for (int i = 0; i < 4; ++i) {
    clock->advance(100ms);
    std::this_thread::sleep_for(5ms);
  }
  auto out = run.result(5s);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value_or("<success>"), "ice_timeout");
}

// The whole task on the session clock: the session, then its back-off. An ended session's
// socket goes at its end; the unit sees no close frame (that is only for a stopped session).
TEST_F(SfuFixture, AnEndedSessionDropsItsSocketAtOnceAndTheNextConnectsAfterTheBackOff) {
  sfu->set_switches({.withhold_answer = true});
  auto clock = std::make_shared<FakeWaitClock>();
  audio::testing::EventLog log;
  auto shared = std::make_shared<EngineShared>(system_clock(), log.callback(), nullptr, std::nullopt);
  shared->in_call = true;
  auto [vt, vr] = channel<VoicePacket>();
  auto [ct, cr] = channel<SessionCmd>();
  auto [st, sr] = channel<bool>();
  auto rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "test-rede"});
  auto session = std::make_shared<SfuSession>(
      audio::SessionStart{sfu->url(), token_for("ana"), shared, std::move(vr), std::move(cr), std::move(sr),
                          std::make_shared<std::atomic<uint64_t>>(0), 0},
      SessionOptions{clock, nullptr});
  auto finished = std::make_shared<std::promise<void>>();
  auto task_done = finished->get_future();
  auto body = [](std::shared_ptr<SfuSession> s, std::shared_ptr<std::promise<void>> p) -> boost::asio::awaitable<void> {
    auto running = s->run_task();
    co_await std::move(running);
    p->set_value();
  };
  rt->spawn(body(std::move(session), std::move(finished)));
  auto resyncs = [&] {
    size_t n = 0;
    for (const auto& e : log.snapshot()) n += std::holds_alternative<audio::MediaEvent::Resync>(e.value);
    return n;
  };

  ASSERT_TRUE(sfu->wait_messages("ana", 1, 10s));  // the offer, never answered
  ASSERT_TRUE(clock->wait_for_deadline([](Instant) { return true; }, 5000ms));
  // Up to the ICE timeout in steps, stopping as soon as the session has ended (the task counts
  // the failure just before its back-off starts).
  const Instant t0 = clock->now();
  while (shared->attempts.load() == 0 && clock->now() < t0 + 20s) {
    clock->advance(100ms);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(shared->attempts.load(), 1u) << "the session did not end";
  const Instant ended_at = clock->now();
  EXPECT_GE(ended_at - t0, 15s);
  // With the clock held there, in the back-off: the unit has seen the socket go already.
  EXPECT_TRUE(sfu->wait_ended(1, 5s)) << "the socket outlived its session";
  EXPECT_FALSE(sfu->closed_by_client("ana"));
  auto wake = clock->wait_for_deadline([ended_at](Instant t) { return t > ended_at; }, 5000ms);
  ASSERT_TRUE(wake);
  EXPECT_GT(*wake - ended_at, 800ms);  // the table's 1000 ms for "ice_timeout", its first failure
  EXPECT_LE(*wake - ended_at, 1000ms);
  clock->advance(*wake - ended_at - 1ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(resyncs(), 0u);
  EXPECT_EQ(sfu->participants().size(), 1u);
  clock->advance(1ms);
  ASSERT_EQ(task_done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(resyncs(), 1u);
  // The owner answers the request with a new session, and only now the unit sees it.
  sfu->set_switches({});
  SessionRun next(sfu->url(), token_for("ana"));
  EXPECT_TRUE(sfu->wait_participants(2, 10s));
  rt->shutdown(500ms);
}

TEST_F(SfuFixture, WsOpeningTimesOutAfter10s) {
  // A listener that never answers the upgrade.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acc(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto port = acc.local_endpoint().port();
  auto clock = std::make_shared<FakeWaitClock>();
  SessionRun run("ws://127.0.0.1:" + std::to_string(port) + "/sfu", token_for("ana"), SessionOptions{clock, nullptr});
  ASSERT_TRUE(clock->wait_for_deadline([](Instant) { return true; }, 5000ms));
  clock->advance(9s);
  EXPECT_EQ(run.outcome.wait_for(100ms), std::future_status::timeout);
  clock->advance(1s);
  auto out = run.result(5s);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value_or("<success>"), "ws_timeout");

  // Stopped while still opening: over at once, as asked.
  SessionRun stopped("ws://127.0.0.1:" + std::to_string(port) + "/sfu", token_for("ana"),
                     SessionOptions{clock, nullptr});
  // The predicate runs under the clock's lock: the instant is read before.
  const Instant now = clock->now();
  ASSERT_TRUE(clock->wait_for_deadline([now](Instant t) { return t > now; }, 5000ms));
  stopped.stop.send(true);
  auto stop_out = stopped.result(5s);
  ASSERT_TRUE(stop_out);
  EXPECT_FALSE(stop_out->has_value());
}

TEST(SfuTls, UnknownCertificateFailsAndTrustedOneOpens) {
  auto sfu = *fake::FakeSfu::start({.tls = true});
  std::string url = sfu->url();
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  {
    SessionRun run(url, token_for("ana"));
    auto out = run.result();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->has_value());
    EXPECT_TRUE((*out)->starts_with("ws: TLS: ")) << **out;
  }
  auto ctx = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  ctx->set_verify_mode(boost::asio::ssl::verify_peer);
  ctx->add_certificate_authority(boost::asio::buffer(sfu->certificate_pem()));
  SessionRun run(url, token_for("ana"), SessionOptions{nullptr, ctx});
  EXPECT_TRUE(sfu->wait_ice("ana", 10s));
}

TEST(SfuSession, PlainWsToAnotherMachineIsRefused) {
  SessionRun run("ws://sfu.example/ws", token_for("ana"));
  auto out = run.result();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value_or(""), "ws: ws:// sem TLS só para este computador");
}

}  // namespace
}  // namespace zuna::imp

namespace zuna::imp {
namespace {

// Decoder threads that only note which (user, source, layer) got frames.
struct SeenFrames {
  std::mutex mu;
  std::vector<std::pair<video::RemoteLayerKey, bool>> frames;  // key, keyframe
  video::VideoEngine engine() {
    video::VideoEngineOptions o;
    o.decoder_loop = [this](video::DecoderThread t) {
      for (;;) {
        auto [f, end] = t.frames.recv_for(std::chrono::milliseconds(50));
        if (f) {
          std::lock_guard l(mu);
          frames.emplace_back(t.key, f->keyframe);
        } else if (end == video::RecvEnd::closed) {
          return;
        }
      }
    };
    return video::VideoEngine::create(std::move(o));
  }
  size_t count() {
    std::lock_guard l(mu);
    return frames.size();
  }
};

TEST_F(SfuFixture, TwoParticipantsHearEachOtherAndAskForLayers) {
  SessionRun ana(sfu->url(), token_for("ana"));
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  SeenFrames seen;
  SessionRun bia(sfu->url(), token_for("bia"), {}, seen.engine());
  ASSERT_TRUE(sfu->wait_ice("bia", 10s));
  // Each side answers the unit's offer of the other's four streams.
  auto answered = [&](const std::string& user) {
    for (const auto& m : sfu->messages(user))
      if (m.starts_with(R"({"t":"answer")")) return true;
    return false;
  };
  ASSERT_TRUE(eventually([&] { return answered("ana") && answered("bia"); }, 10s));
  ASSERT_TRUE(eventually([&] { return bia.shared->peers.lock()->contains("ana"); }));
  {
    auto st = bia.shared->status.copy();
    ASSERT_EQ(st.peers.size(), 1u);
    EXPECT_EQ(st.peers[0].user, "ana");
    EXPECT_TRUE(st.peers[0].listed);
  }
  // Ana's voice reaches Bia's receive state for Ana.
  auto pushed = [&] {
    auto peers = bia.shared->peers.lock();
    auto it = peers->find("ana");
    return it == peers->end() ? uint64_t{0} : it->second.pushed;
  };
  for (uint64_t i = 0; i < 20 && pushed() < 5; ++i) {
    ana.voice.send(VoicePacket{{0xf8, 0xff, 0xfe}, i * 960, true, -20});
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(pushed(), 5u);
  EXPECT_TRUE(sfu->wait_packets("ana", "0", 5, 2s));

  // Ana's camera, layer "l": the unit records it by mid and rid and forwards it to Bia, whose
  // video engine gets it as Ana's camera at that layer.
  for (uint32_t i = 0; i < 10 && seen.count() == 0; ++i) {
    video::EncodedLayer frame;
    frame.payload.assign(1800, uint8_t(0x42));
    frame.payload[0] = 0x10;  // a VP8 key frame's first byte
    frame.rtp_timestamp = i * 3000;
    frame.source = 0;
    frame.keyframe = true;
    frame.layer = 2;
    frame.codec = 1;
    ana.cmds.send(SessionCmd{SessionCmd::Video{frame}});
    std::this_thread::sleep_for(30ms);
  }
  ASSERT_TRUE(eventually([&] { return seen.count() > 0; }));
  {
    std::lock_guard l(seen.mu);
    EXPECT_EQ(seen.frames[0].first, (video::RemoteLayerKey{"ana", video::VideoSource::camera, 2}));
  }
  bool recorded = false;
  for (const auto& p : sfu->packets("ana")) recorded = recorded || (p.video && p.mid == "1" && p.rid == "l");
  EXPECT_TRUE(recorded);

  // Bia wants Ana's camera at "m", then no longer.
  const size_t before = sfu->messages("bia").size();
  bia.shared->video_layers.lock()->insert_or_assign(audio::VideoLayerKey{"ana", 0}, uint8_t{1});
  bia.cmds.send(SessionCmd{SessionCmd::Sync{}});
  ASSERT_TRUE(sfu->wait_messages("bia", before + 1, 5s));
  EXPECT_EQ(sfu->messages("bia").back(), R"({"t":"showing","user":"ana","source":"camera","rid":"m"})");
  // ... with a keyframe request for that stream.
  EXPECT_TRUE(eventually([&] { return !sfu->keyframe_requests("bia").empty(); }));
  bia.shared->video_layers.lock()->clear();
  bia.cmds.send(SessionCmd{SessionCmd::Sync{}});
  ASSERT_TRUE(sfu->wait_messages("bia", before + 2, 5s));
  EXPECT_EQ(sfu->messages("bia").back(), R"({"t":"layer","user":"ana","source":"camera","rid":"off"})");

  // Ana leaves: Bia's unit says so, and Ana's state and level go.
  ana.stop.send(true);
  ASSERT_TRUE(eventually([&] { return !bia.shared->peers.lock()->contains("ana"); }));
  EXPECT_TRUE(bia.shared->status.copy().peers.empty());
}

}  // namespace
}  // namespace zuna::imp

namespace zuna::imp {
namespace {

TEST_F(SfuFixture, KeepaliveThenIceDisconnectedForMoreThan4sEndsTheSession) {
  auto clock = std::make_shared<FakeWaitClock>();
  const Instant opened = clock->now();  // the socket opens before the clock first moves
  SessionRun run(sfu->url(), token_for("ana"), SessionOptions{clock, nullptr});
  ASSERT_TRUE(sfu->wait_messages("ana", 1, 10s));
  for (int i = 0; i < 400 && !run.shared->status.lock()->connected; ++i) {
    clock->advance(10ms);
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(run.shared->status.lock()->connected);
  // The keepalive: its first tick is taken at the start, the next one 15 s later pings.
  auto step_to = [&](std::chrono::milliseconds since) {
    while (clock->now() < opened + since) {
      clock->advance(50ms);
      std::this_thread::sleep_for(2ms);
    }
  };
  step_to(14500ms);
  EXPECT_EQ(sfu->pings("ana"), 0u);
  step_to(15600ms);
  EXPECT_TRUE(eventually([&] { return sfu->pings("ana") == 1; }, 2s));
  // The unit falls silent: consent fails within 2.5 s, and 4 s of disconnection end it.
  sfu->set_switches({.ice_stops_after = 0ms});
  auto step_for = [&](std::chrono::milliseconds d) {
    for (auto t = 0ms; t < d; t += 50ms) {
      clock->advance(50ms);
      std::this_thread::sleep_for(2ms);
    }
  };
  step_for(5200ms);
  EXPECT_EQ(run.outcome.wait_for(50ms), std::future_status::timeout) << "ended within 4 s of silence";
  for (int i = 0; i < 200 && run.outcome.wait_for(0ms) != std::future_status::ready; ++i) step_for(50ms);
  auto out = run.result(1s);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->value_or("<success>"), "ice_disconnected");
}

}  // namespace
}  // namespace zuna::imp

namespace zuna::imp {
namespace {

// A camera whose encoder only keeps its records, so the keyframe flags can be read.
struct RecordedCamera {
  std::optional<video::EncoderParts> parts;
  video::VideoEngine engine() {
    video::VideoEngineOptions o;
    o.spawn_encoder = [this](video::EncoderStart) -> std::expected<video::EncoderHandle, std::string> {
      auto p = video::EncoderParts::make(std::chrono::steady_clock::now());
      parts = p;
      std::thread th([p] {
        std::unique_lock l(p.slot->mu);
        p.slot->cv.wait(l, [&] { return p.stop->load(); });
      });
      return video::EncoderHandle(p, std::move(th));
    };
    o.start_camera_device = [](const std::string&, video::FrameSink) -> video::CaptureResult {
      return std::make_unique<video::LocalCapture>();
    };
    return video::VideoEngine::create(std::move(o));
  }
  std::array<bool, 3> flags() {
    std::array<bool, 3> out{};
    for (size_t i = 0; i < 3; ++i) out[i] = parts->keyframes->layer[i].exchange(false);
    return out;
  }
};

TEST_F(SfuFixture, TheUnitsKeyframeRequestsReachTheCamerasLayers) {
  RecordedCamera camera;
  auto engine = camera.engine();
  ASSERT_TRUE(engine.start_camera("cam"));
  ASSERT_TRUE(camera.parts);
  SessionRun ana(sfu->url(), token_for("ana"), {}, engine);
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  ASSERT_TRUE(eventually([&] { return ana.shared->status.lock()->connected; }));
  // The unit knows the layer's stream once a frame has come on it.
  for (uint32_t i = 0; i < 20 && !sfu->wait_packets("ana", "1", 1, 30ms); ++i) {
    video::EncodedLayer frame;
    frame.payload.assign(900, uint8_t(0x42));
    frame.payload[0] = 0x10;
    frame.rtp_timestamp = i * 3000;
    frame.keyframe = true;
    frame.layer = 2;
    frame.codec = 1;
    ana.cmds.send(SessionCmd{SessionCmd::Video{frame}});
  }
  ASSERT_TRUE(sfu->wait_packets("ana", "1", 1, 2s));
  (void)camera.flags();
  sfu->request_keyframe("ana", "1", "l");
  EXPECT_TRUE(eventually([&] { return camera.parts->keyframes->layer[2].load(); }));
  EXPECT_EQ(camera.flags(), (std::array<bool, 3>{false, false, true}));
}

// A request without a rid is for the whole camera: every layer the unit receives is asked for.
TEST_F(SfuFixture, TheUnitsKeyframeRequestWithoutARidReachesEveryCameraLayer) {
  RecordedCamera camera;
  auto engine = camera.engine();
  ASSERT_TRUE(engine.start_camera("cam"));
  ASSERT_TRUE(camera.parts);
  SessionRun ana(sfu->url(), token_for("ana"), {}, engine);
  ASSERT_TRUE(sfu->wait_ice("ana", 10s));
  ASSERT_TRUE(eventually([&] { return ana.shared->status.lock()->connected; }));
  auto layers_seen = [&] {
    std::set<std::string> rids;
    for (const auto& p : sfu->packets("ana"))
      if (p.mid == "1" && p.rid) rids.insert(*p.rid);
    return rids.size();
  };
  for (uint32_t i = 0; i < 60 && layers_seen() < 3; ++i) {
    video::EncodedLayer frame;
    frame.payload.assign(900, uint8_t(0x42));
    frame.payload[0] = 0x10;
    frame.rtp_timestamp = i / 3 * 3000;
    frame.keyframe = true;
    frame.layer = uint8_t(i % 3);
    frame.codec = 1;
    ana.cmds.send(SessionCmd{SessionCmd::Video{frame}});
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(layers_seen(), 3u);
  (void)camera.flags();
  sfu->request_keyframe("ana", "1", std::nullopt);
  std::array<bool, 3> seen{};
  EXPECT_TRUE(eventually([&] {
    const auto f = camera.flags();
    for (size_t i = 0; i < 3; ++i) seen[i] = seen[i] || f[i];
    return seen == std::array<bool, 3>{true, true, true};
  }));
}

}  // namespace
}  // namespace zuna::imp
