// Direct calls: the controller's rules on their own, then two calls connecting over loopback
// with coturn as their STUN server.
#include "zuna-media/src/direct/direct.hpp"

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-media/tests/coturn_fixture.hpp"

#include <boost/asio/io_context.hpp>

namespace zuna::direct {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

struct Calls {
  asio::io_context io;
  std::shared_ptr<WaitClock> clock = system_wait_clock();
  std::unique_ptr<DirectCall> make(std::string room, std::string_view user, std::vector<std::string> stun = {"127.0.0.1:9"},
                                   std::optional<std::chrono::seconds> cut = std::nullopt,
                                   net::PublishRights rights = {}) {
    return DirectCall::create(std::move(room), user, rights, std::move(stun), io.get_executor(), clock, cut);
  }
};

std::vector<std::string> kinds(std::vector<json::Object> out) {
  std::vector<std::string> k;
  for (const auto& o : out) k.emplace_back(o.at("k").get_string());
  return k;
}

json::Value signal(std::string_view k, std::string_view s, json::Object extra = {}) {
  json::Object o{{"k", k}};
  for (auto& kv : extra) o[kv.key()] = kv.value();
  o["s"] = s;
  return o;
}

TEST(DirectCallRules, WhoCallsAndWhoOffers) {
  Calls c;
  struct Case {
    const char* room;
    const char* user;
    std::optional<std::string> peer;
    bool offerer;
  } cases[] = {
      {"call:ana|bia", "bia", "ana", false}, {"call:ana|bia", "ana", "bia", true},
      {"call:anab|ana", "ana", "anab", true}, {"call:ana|anab", "anab", "ana", false},
      {"call:ana", "ana", std::nullopt, false}, {"ana|bia", "ana", std::nullopt, false},
  };
  for (const auto& k : cases) {
    auto call = c.make(k.room, k.user);
    ASSERT_EQ(call != nullptr, k.peer.has_value()) << k.room << " " << k.user;
    if (!call) continue;
    EXPECT_EQ(call->peer(), *k.peer);
    EXPECT_EQ(call->offerer(), k.offerer) << k.room << " " << k.user;
    EXPECT_EQ(call->session_id().size(), 24u);
    EXPECT_EQ(call->camera_rid(), "m");
    EXPECT_EQ(call->screen_rid(), "off");
  }
  auto a = c.make("call:ana|bia", "ana");
  auto b = c.make("call:ana|bia", "ana");
  EXPECT_NE(a->session_id(), b->session_id());
  EXPECT_EQ(DirectCall::accepts(a.get(), "call:ana|bia", "bia"), a.get());
  EXPECT_EQ(DirectCall::accepts(a.get(), "call:ana|cid", "bia"), nullptr);
  EXPECT_EQ(DirectCall::accepts(a.get(), "call:ana|bia", "cid"), nullptr);
}

TEST(DirectCallRules, CutAndStunSettings) {
  struct Cut {
    const char* value;
    std::optional<std::chrono::seconds> want;
  } cuts[] = {{nullptr, std::nullopt}, {"start", 0s}, {"5", 5s}, {"+5", 5s}, {"-5", std::nullopt},
              {"5s", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
              {"99999999999999999999", std::nullopt}};
  for (const auto& c : cuts) EXPECT_EQ(parse_cut(c.value), c.want) << (c.value ? c.value : "(unset)");
  EXPECT_EQ(stun_servers({"turns:t:443", "stun:s.example:3478?transport=udp", "stun:x:1", "STUN:y:2"}),
            (std::vector<std::string>{"s.example:3478", "x:1"}));
  EXPECT_TRUE(stun_servers({"turn:t:3478"}).empty());
}

TEST(DirectCallRules, HelloOfferAndFallBack) {
  Calls c;
  auto bia = c.make("call:ana|bia", "bia");  // answers
  auto ana = c.make("call:ana|bia", "ana");  // offers
  // No channel yet: a layer wish is neither sent nor remembered.
  bia->send_layer_request(VideoSource::camera, "m");
  EXPECT_TRUE(bia->sent_layers().empty());
  // Presence: one hello each, again only after the peer left.
  bia->queue_hello(true);
  bia->queue_hello(true);
  EXPECT_EQ(kinds(bia->take_outbox()), (std::vector<std::string>{"hello"}));
  // The answering side replies one hello per new peer session, not to a repeat.
  bia->handle_signal(signal("hello", "s1"));
  bia->handle_signal(signal("hello", "s1"));
  EXPECT_EQ(kinds(bia->take_outbox()), (std::vector<std::string>{"hello"}));
  // An offer for another session id changes nothing.
  bia->handle_signal(signal("offer", "s1", {{"to", "not-me"}, {"sdp", "v=0"}}));
  EXPECT_TRUE(bia->take_outbox().empty());
  EXPECT_FALSE(bia->link());
  // The offerer replies nothing to a hello but offers, once per peer session.
  ana->handle_signal(signal("hello", "p1"));
  auto out = ana->take_outbox();
  ASSERT_EQ(kinds(out), (std::vector<std::string>{"offer"}));
  EXPECT_EQ(out[0].at("to").as_string(), "p1");
  EXPECT_EQ(out[0].at("s").as_string(), ana->session_id());
  ana->handle_signal(signal("hello", "p1"));
  EXPECT_TRUE(ana->take_outbox().empty());
  // An offer reaching the offerer is ignored.
  ana->handle_signal(signal("offer", "p1", {{"to", ana->session_id()}, {"sdp", "v=0"}}));
  EXPECT_TRUE(ana->take_outbox().empty());
  // A malformed answer: "resposta inválida" and the fall back with notice.
  ana->handle_signal(signal("answer", "p1", {{"sdp", "nonsense"}}));
  EXPECT_EQ(kinds(ana->take_outbox()), (std::vector<std::string>{"sfu"}));
  EXPECT_FALSE(ana->link());
  EXPECT_EQ(ana->attempted_session(), "p1");
  // The same peer session never gets a new attempt; a new one does.
  ana->handle_signal(signal("hello", "p1"));
  EXPECT_TRUE(ana->take_outbox().empty());
  ana->handle_signal(signal("hello", "p2"));
  EXPECT_EQ(kinds(ana->take_outbox()), (std::vector<std::string>{"offer"}));
  // Signals without a string "s", or of another session, are dropped.
  ana->handle_signal(json::Object{{"k", "sfu"}});
  ana->handle_signal(signal("sfu", "p1"));
  EXPECT_TRUE(ana->link());
  ana->handle_signal(signal("sfu", "p2"));
  EXPECT_FALSE(ana->link());
  EXPECT_TRUE(ana->take_outbox().empty());  // the peer's own give-up is not answered
  // The peer leaving and coming back gives a new hello.
  ana->queue_hello(true);
  ana->queue_hello(false);
  EXPECT_FALSE(ana->remote_session());
  ana->queue_hello(true);
  EXPECT_EQ(kinds(ana->take_outbox()), (std::vector<std::string>{"hello", "hello"}));
}

// A peer's candidates are held as the ICE agent holds its own: a flood of them, before the
// answer arrives, keeps at most a hundred, and the first ones.
TEST(DirectCallRules, ThePeersCandidatesAreCapped) {
  Calls c;
  auto ana = c.make("call:ana|bia", "ana");  // offers
  ana->handle_signal(signal("hello", "p1"));
  ASSERT_EQ(kinds(ana->take_outbox()), (std::vector<std::string>{"offer"}));
  ASSERT_TRUE(ana->link());
  for (int i = 0; i < 5000; ++i) {
    const std::string cand = "candidate:" + std::to_string(i) + " 1 udp 2122260223 10." + std::to_string(i / 250) + "." +
                             std::to_string(i % 250) + ".1 " + std::to_string(20000 + i % 30000) + " typ host";
    ana->handle_signal(signal("ice", "p1", {{"c", json::Object{{"candidate", cand}, {"sdpMid", "0"}}}}));
  }
  ASSERT_TRUE(ana->link());
  EXPECT_EQ(ana->link()->pending_candidates.size(), 100u);
  EXPECT_EQ(ana->candidate_kind_count(), 100u);
  EXPECT_EQ(ana->link()->pending_candidates.front().address, SocketAddr::v4(10, 0, 0, 1, 20000));
}

// A peer's description past a few media lines, or a few SSRCs on one line, is refused whole:
// the call falls back to the forwarding unit rather than keep receive streams for each. One
// past 64 KiB is refused before it is read.
TEST(DirectCallRules, APeersDescriptionIsBoundedInSizeLinesAndSsrcs) {
  Calls c;
  auto offerer = c.make("call:ana|bia", "ana");
  offerer->handle_signal(signal("hello", "p1"));
  auto sent = offerer->take_outbox();
  ASSERT_EQ(kinds(sent), (std::vector<std::string>{"offer"}));
  const auto offer = rtc::SessionDescription::parse(std::string(sent[0].at("sdp").get_string()));
  ASSERT_TRUE(offer);
  ASSERT_EQ(offer->media.size(), 5u);  // four media lines and the data channel
  // Copies of the camera line, under new mids or its own.
  auto lines = [](rtc::SessionDescription sd, size_t n, bool new_mids) {
    const rtc::MediaSection camera = sd.media.at(1);
    for (size_t i = 0; sd.media.size() < n; ++i) {
      sd.media.push_back(camera);
      if (!new_mids) continue;
      sd.media.back().mid = "x" + std::to_string(i);
      sd.bundle_groups.at(0).push_back(sd.media.back().mid);
    }
    return sd;
  };
  // The camera line lists `n` SSRCs, each with the attributes a peer gives them.
  auto ssrcs = [](rtc::SessionDescription sd, uint32_t n) {
    auto& list = sd.media.at(1).ssrcs;
    list.clear();
    for (uint32_t i = 0; i < n; ++i)
      for (const char* a : {"cname", "msid"}) list.push_back({5000 + i, a, "peer"});
    list.push_back({5000, "label", "again"});  // a second look at one SSRC is not another
    return sd;
  };
  // Padded with a session-level line to `bytes` in all.
  auto sized = [](rtc::SessionDescription sd, size_t bytes) {
    const size_t written = sd.to_string().size() + std::string_view("a=x-pad:\r\n").size();
    sd.other.push_back("x-pad:" + std::string(bytes - written, 'p'));
    EXPECT_EQ(sd.to_string().size(), bytes);
    return sd;
  };
  struct Case {
    const char* what;
    rtc::SessionDescription sd;
    bool taken;
  };
  const Case offers[] = {
      {"as offered", *offer, true},
      {"8 lines", lines(*offer, 8, true), true},
      {"9 lines", lines(*offer, 9, true), false},
      {"8 SSRCs on a line", ssrcs(*offer, 8), true},
      {"9 SSRCs on a line", ssrcs(*offer, 9), false},
      {"64 KiB", sized(*offer, direct::kMaxPeerDescriptionBytes), true},
      {"a byte past 64 KiB", sized(*offer, direct::kMaxPeerDescriptionBytes + 1), false},
      {"a megabyte", sized(*offer, 1 << 20), false},
  };
  std::optional<std::string> answer;
  for (const auto& k : offers) {
    auto answerer = c.make("call:ana|bia", "bia");
    answerer->handle_signal(signal("offer", "p1", {{"to", answerer->session_id()}, {"sdp", k.sd.to_string()}}));
    auto out = answerer->take_outbox();
    EXPECT_EQ(kinds(out), (std::vector<std::string>{k.taken ? "answer" : "sfu"})) << k.what;
    EXPECT_EQ(answerer->link() != nullptr, k.taken) << k.what;
    if (!answer && k.taken) answer = std::string(out.at(0).at("sdp").get_string());
  }
  ASSERT_TRUE(answer);
  const auto parsed = rtc::SessionDescription::parse(*answer);
  ASSERT_TRUE(parsed);
  const Case answers[] = {
      {"8 SSRCs on a line", ssrcs(*parsed, 8), true},
      {"9 SSRCs on a line", ssrcs(*parsed, 9), false},
      {"9 lines", lines(*parsed, 9, false), false},
      {"64 KiB", sized(*parsed, direct::kMaxPeerDescriptionBytes), true},
      {"a megabyte", sized(*parsed, 1 << 20), false},
  };
  for (const auto& k : answers) {
    auto call = c.make("call:ana|bia", "ana");
    call->handle_signal(signal("hello", "p1"));
    ASSERT_EQ(kinds(call->take_outbox()), (std::vector<std::string>{"offer"}));
    call->handle_signal(signal("answer", "p1", {{"sdp", k.sd.to_string()}}));
    EXPECT_EQ(kinds(call->take_outbox()), k.taken ? std::vector<std::string>{} : std::vector<std::string>{"sfu"}) << k.what;
    ASSERT_EQ(call->link() != nullptr, k.taken) << k.what;
    if (k.taken) {
      EXPECT_TRUE(call->link()->remote_applied) << k.what;
    }
  }
}

// Two calls on loopback, their signals passed as JSON text, their sockets read on each pass.
struct Pair {
  Calls c;
  std::unique_ptr<DirectCall> ana, bia;
  std::vector<DirectItem> ana_items, bia_items;
  std::vector<std::string> ana_sent, bia_sent;  // signal kinds

  Pair(std::vector<std::string> stun, std::optional<std::chrono::seconds> cut = std::nullopt,
       net::PublishRights bia_rights = {}) {
    ana = c.make("call:ana|bia", "ana", stun, cut);
    bia = c.make("call:ana|bia", "bia", stun, cut, bia_rights);
  }
  static void relay(DirectCall& from, DirectCall& to, std::vector<std::string>& kinds_out) {
    for (const auto& o : from.take_outbox()) {
      kinds_out.emplace_back(o.at("k").get_string());
      auto v = json::parse(json::to_compact(o));
      to.handle_signal(*v);
    }
  }
  void step() {
    c.io.poll();
    c.io.restart();
    ana->read_socket();
    bia->read_socket();
    ana->poll(ana_items);
    bia->poll(bia_items);
    relay(*ana, *bia, ana_sent);
    relay(*bia, *ana, bia_sent);
  }
  template <class P>
  bool run_until(P p, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
      if (std::chrono::steady_clock::now() > end) return false;
      step();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void start() {
    // Wait for the resolver so that discovery has its server from the first poll.
    run_until([&] { return !ana->stun_addresses()->copy().empty() && !bia->stun_addresses()->copy().empty(); }, 2s);
    ana->queue_hello(true);
    bia->queue_hello(true);
  }
};

class DirectCallLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = turn::testing::Coturn::missing()) {
      if (std::getenv("CI")) FAIL() << *why;
      GTEST_SKIP() << *why;
    }
    dir_ = turn::testing::make_temp_dir("zuna-direct-pki-");
    pki_.emplace(dir_);
    coturn_.emplace(*pki_);
    ASSERT_TRUE(coturn_->ready()) << coturn_->log();
  }
  void TearDown() override {
    coturn_.reset();
    pki_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> stun() const { return {"127.0.0.1:" + std::to_string(coturn_->plain_port())}; }
  std::filesystem::path dir_;
  std::optional<turn::testing::TestPki> pki_;
  std::optional<turn::testing::Coturn> coturn_;
};

TEST_F(DirectCallLive, ConnectsCarriesAudioAndLayerRequests) {
  turn::testing::CapturedLog captured("zuna_media::direct=info");
  Pair p(stun());
  p.start();
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.run_until([&] { return p.ana->is_active() && p.bia->is_active(); }, 4s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  // Discovery through coturn's STUN gives a server-reflexive candidate signal.
  // Its retries go out at 0.5 s and 1.5 s; a loaded machine answers later still, so the wait
  // is generous and ends at the first signal.
  EXPECT_TRUE(p.run_until([&] { return std::find(p.ana_sent.begin(), p.ana_sent.end(), "ice") != p.ana_sent.end(); }, 8s));

  // Voice from ana reaches bia on the direct path.
  uint32_t ts = 0;
  ASSERT_TRUE(p.run_until([&] {
    p.ana->send_audio(0, Bytes{0xF8, 0xFF, 0xFE}, ts += 960, rtc::AudioLevel{true, 30});
    for (const auto& it : p.bia_items)
      if (it.kind == DirectItem::Kind::mic_audio) return true;
    return false;
  }, 2s));
  EXPECT_FALSE(p.ana->send_audio(1, Bytes{1}, 0, std::nullopt));

  // Layer wishes: sent once per change, and only over an open channel.
  ASSERT_TRUE(p.run_until([&] { return p.bia->link()->channel_open && p.ana->link()->channel_open; }, 3s));
  p.bia->send_layer_request(VideoSource::camera, "l");
  EXPECT_EQ(p.bia->sent_layers().at(VideoSource::camera), "l");
  ASSERT_TRUE(p.run_until([&] { return p.ana->camera_rid() == "l"; }, 2s));
  size_t wanted = 0;
  for (const auto& it : p.ana_items) wanted += it.kind == DirectItem::Kind::keyframe_wanted;
  EXPECT_EQ(wanted, 1u);
  p.bia->send_layer_request(VideoSource::camera, "l");  // no change: nothing sent
  p.bia->send_layer_request(VideoSource::screen, "off");
  for (int i = 0; i < 50; ++i) p.step();
  wanted = 0;
  for (const auto& it : p.ana_items) wanted += it.kind == DirectItem::Kind::keyframe_wanted;
  EXPECT_EQ(wanted, 2u);
  EXPECT_EQ(p.ana->screen_rid(), "off");

  std::string out = captured.take();
  EXPECT_NE(out.find("chamada direta conectada"), std::string::npos) << out;
  EXPECT_NE(out.find("chamada direta: par ICE com candidato"), std::string::npos) << out;
}

TEST_F(DirectCallLive, CutAtStartFallsBackAfterFourSeconds) {
  turn::testing::CapturedLog captured("zuna_media::direct=info");
  Pair p(stun(), 0s);
  p.start();
  ASSERT_TRUE(p.run_until([&] {
    return std::find(p.ana_sent.begin(), p.ana_sent.end(), "sfu") != p.ana_sent.end();
  }, 6s));
  EXPECT_FALSE(p.ana->is_active());
  EXPECT_FALSE(p.ana->link());
  std::string out = captured.take();
  EXPECT_NE(out.find("chamada direta não conectou em 4 s: fica no servidor"), std::string::npos) << out;
  // That peer session is not tried again.
  for (int i = 0; i < 20; ++i) p.step();
  EXPECT_FALSE(p.ana->link());
}

TEST_F(DirectCallLive, VideoReachesThePeerOnlyWithItsVideoRight) {
  for (bool vin : {true, false}) {
    net::PublishRights rights;
    rights.vin = vin;
    Pair p(stun(), std::nullopt, rights);
    p.start();
    ASSERT_TRUE(p.run_until([&] { return p.ana->is_active() && p.bia->is_active(); }, 4s));
    Bytes frame(3000, 0x11);
    frame[0] = 0x10;
    uint32_t ts = 0;
    auto videos = [&] {
      size_t n = 0;
      for (const auto& it : p.bia_items) n += it.kind == DirectItem::Kind::video;
      return n;
    };
    // The peer's wish is "m" for the camera by default: only layer 1 goes out.
    p.run_until([&] {
      p.ana->send_video(VideoSource::camera, 0, "VP8", ts += 3000, frame);
      p.ana->send_video(VideoSource::camera, 1, "VP8", ts, frame);
      return videos() >= 5;
    }, 1500ms);
    if (vin) {
      EXPECT_GE(videos(), 5u);
    } else {
      EXPECT_EQ(videos(), 0u);
    }
    // Audio is delivered whatever the video right says.
    ASSERT_TRUE(p.run_until([&] {
      p.ana->send_audio(0, Bytes{0xF8, 0xFF, 0xFE}, ts += 960, std::nullopt);
      for (const auto& it : p.bia_items)
        if (it.kind == DirectItem::Kind::mic_audio) return true;
      return false;
    }, 2s)) << vin;
  }
}

TEST_F(DirectCallLive, ACutAfterFiveSecondsFallsBackOnSilence) {
  turn::testing::CapturedLog captured("zuna_media::direct=info");
  Pair p(stun(), 5s);
  p.start();
  ASSERT_TRUE(p.run_until([&] { return p.ana->is_active() && p.bia->is_active(); }, 4s));
  auto connected = std::chrono::steady_clock::now();
  auto gave_up = [&] {
    return std::find(p.ana_sent.begin(), p.ana_sent.end(), "sfu") != p.ana_sent.end() ||
           std::find(p.bia_sent.begin(), p.bia_sent.end(), "sfu") != p.bia_sent.end();
  };
  ASSERT_TRUE(p.run_until(gave_up, 12s));
  auto after = std::chrono::steady_clock::now() - connected;
  EXPECT_GT(after, 8s);  // 5 s of working path, then more than 4 s of silence
  std::string out = captured.take();
  EXPECT_NE(out.find("chamada direta sem pacotes há 4 s: volta ao servidor"), std::string::npos) << out;
}

TEST(DirectCallStun, DiscoveryBatchesAndMappedAddresses) {
  struct Case {
    const char* name;
    int answer;  // 0 none, 1 MAPPED only, 2 MAPPED then XOR-MAPPED
    std::optional<SocketAddr> candidate;
  } cases[] = {
      {"no answer", 0, std::nullopt},
      {"MAPPED-ADDRESS only", 1, SocketAddr::v4(198, 51, 100, 1, 1111)},
      {"XOR-MAPPED-ADDRESS wins", 2, SocketAddr::v4(198, 51, 100, 2, 2222)},
  };
  for (const auto& c : cases) {
    turn::testing::UdpPeer server;
    Calls calls;
    auto fake = std::make_shared<FakeWaitClock>();
    calls.clock = fake;
    auto ana = calls.make("call:ana|bia", "ana", {server.addr().to_string()});
    for (test_support::HangGuard guard; ana->stun_addresses()->copy().empty() && guard;) {
      calls.io.poll();
      calls.io.restart();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(ana->stun_addresses()->copy().empty()) << c.name;
    ana->handle_signal(signal("hello", "p1"));  // the offerer opens its link
    ASSERT_TRUE(ana->link()) << c.name;
    ana->take_outbox();
    std::vector<DirectItem> items;
    std::vector<int> batch_ms;
    Instant t0 = fake->now();
    for (int ms = 0; ms <= 3000; ms += 10) {
      ana->poll(items);
      while (auto got = server.receive()) {
        batch_ms.push_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(fake->now() - t0).count()));
        if (c.answer == 0) continue;
        auto id = rtc::stun::TransactionId{};
        std::copy(got->data.begin() + 8, got->data.begin() + 20, id.begin());
        std::vector<rtc::stun::Attribute> a;
        auto mapped = c.answer == 1 ? *c.candidate : SocketAddr::v4(203, 0, 113, 9, 9);
        Bytes plain{0, 1, uint8_t(mapped.port >> 8), uint8_t(mapped.port), mapped.ip[0], mapped.ip[1], mapped.ip[2], mapped.ip[3]};
        a.push_back({rtc::stun::attr::mapped_address, plain});
        if (c.answer == 2) a.push_back({rtc::stun::attr::xor_mapped_address, rtc::stun::encode_xor_address(*c.candidate, id)});
        server.send_to(got->from, rtc::stun::encode_message(rtc::stun::method::binding, rtc::stun::Class::success, id, a));
        std::this_thread::sleep_for(5ms);
        ana->read_socket();
      }
      fake->advance(10ms);
    }
    if (c.answer == 0) {
      EXPECT_EQ(batch_ms, (std::vector<int>{0, 500, 1500})) << c.name;
      EXPECT_FALSE(ana->link()->stun_targets) << c.name;
      continue;
    }
    EXPECT_EQ(batch_ms.size(), 1u) << c.name;
    EXPECT_FALSE(ana->link() && ana->link()->stun_targets) << c.name;
    auto out = ana->take_outbox();
    bool found = false;
    for (const auto& o : out) {
      if (o.at("k").as_string() != "ice") continue;
      auto cand = rtc::Candidate::parse(std::string(o.at("c").at("candidate").as_string()));
      ASSERT_TRUE(cand);
      EXPECT_EQ(cand->type, rtc::CandidateType::srflx);
      found = cand->address == *c.candidate;
    }
    EXPECT_TRUE(found) << c.name;
  }
}

}  // namespace
}  // namespace zuna::direct
