// The TURN client against a scripted TLS server: every failure of the allocation, and the relay
// tasks' behaviour on the wire, under a fake wait clock.
#include "zuna-media/tests/throttling_proxy.hpp"
#include "zuna-media/tests/turn_support.hpp"

#include "zuna-base/src/log.hpp"

#include <algorithm>
#include <future>
#include <mutex>

namespace zuna::turn {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using rtc::SocketAddr;

const SocketAddr kPeer = SocketAddr::v4(127, 0, 0, 1, 40000);
const SocketAddr kRelayed = SocketAddr::v4(127, 0, 0, 1, 50000);

class TurnClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = make_temp_dir("zuna-turn-");
    pki_ = new TestPki(dir_);
  }
  static void TearDownTestSuite() {
    delete pki_;
    fs::remove_all(dir_);
  }
  TurnServer server(uint16_t port, std::string host = "127.0.0.1") {
    return {std::move(host), port, "ana", "senha"};
  }
  static inline fs::path dir_;
  static inline TestPki* pki_ = nullptr;
  ClientLoop loop;
};

// Answers the challenge and the allocation, reads the permission, then runs `rest`.
ScriptedServer::Script allocating(std::function<void(ServerPeer&)> rest) {
  return [rest = std::move(rest)](ServerPeer& p) {
    Bytes first = p.read_request();
    p.write(challenge(first));
    Bytes second = p.read_request();
    p.write(allocated(second, kRelayed));
    p.read_request();  // CreatePermission
    rest(p);
  };
}

TEST_F(TurnClientTest, AllocationFailuresAreTexts) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    std::string want;
  };
  auto after_challenge = [](std::function<Bytes(const Bytes&)> second) {
    return [second](ServerPeer& p) {
      p.write(challenge(p.read_request()));
      p.write(second(p.read_request()));
      p.read_request();
    };
  };
  std::vector<Case> cases = {
      {"no realm", [](ServerPeer& p) { p.write(challenge(p.read_request(), "", "n1")); p.read_request(); },
       "turn: sem realm"},
      {"no nonce", [](ServerPeer& p) { p.write(challenge(p.read_request(), "zuna.test", "")); p.read_request(); },
       "turn: sem nonce"},
      {"accepted without credentials",
       [](ServerPeer& p) { p.write(allocated(p.read_request(), kRelayed)); p.read_request(); }, "turn: sem realm"},
      {"ChannelData in place of a response",
       [](ServerPeer& p) {
         p.read_request();
         p.write(Bytes{0x40, 0x00, 0x00, 0x04, 1, 2, 3, 4});
         p.read_request();
       },
       "turn: resposta ilegível"},
      {"401 on the second answer",
       after_challenge([](const Bytes& r) {
         return answer(r, stun::method::allocate, stun::Class::error, {stun::error_attribute(401, "no")});
       }),
       "turn: alocação recusada (401)"},
      {"error without ERROR-CODE",
       after_challenge([](const Bytes& r) { return answer(r, stun::method::allocate, stun::Class::error, {}); }),
       "turn: alocação recusada (0)"},
      {"success of another method",
       after_challenge([](const Bytes& r) { return answer(r, stun::method::refresh, stun::Class::success, {}); }),
       "turn: alocação recusada (0)"},
      {"no relayed address",
       after_challenge([](const Bytes& r) { return answer(r, stun::method::allocate, stun::Class::success, {}); }),
       "turn: sem endereço"},
      {"relayed address unreadable",
       after_challenge([](const Bytes& r) {
         return answer(r, stun::method::allocate, stun::Class::success,
                       {{stun::attr::xor_relayed_address, Bytes{0, 1, 0}}});
       }),
       "turn: endereço ilegível"},
  };
  for (auto& c : cases) {
    ScriptedServer srv(*pki_, c.script);
    auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
}

TEST_F(TurnClientTest, SecondAllocateIsAuthenticatedWithTheLongTermKey) {
  std::promise<bool> verified;
  ScriptedServer check(*pki_, [&](ServerPeer& p) {
    Bytes first = p.read_request();
    EXPECT_FALSE(stun::decode_message(first)->find(stun::attr::message_integrity));
    p.write(challenge(first, "zuna.test", "abc"));
    Bytes second = p.read_request();
    auto m = stun::decode_message(second);
    verified.set_value(stun::check_integrity(second, stun::long_term_key("ana", "zuna.test", "senha")) &&
                       m->text(stun::attr::username) == "ana" && m->text(stun::attr::nonce) == "abc" &&
                       m->find(stun::attr::requested_transport));
    p.write(allocated(second, kRelayed));
    p.read_request();
  });
  auto r = loop.allocate(server(check.port()), kPeer, pki_->client_context());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->relayed_address(), kRelayed);
  EXPECT_TRUE(verified.get_future().get());
}

TEST_F(TurnClientTest, SilenceCloseAndRefusal) {
  {  // no answer: 6 s on the wait clock
    std::atomic<bool> got{false};
    ScriptedServer srv(*pki_, [&](ServerPeer& p) {
      p.read_request();
      got = true;
      p.read_frame();
    });
    AllocateOptions o;
    o.clock = loop.fake;
    o.tls = pki_->client_context();
    auto pending = start_allocation(loop.io.get_executor(), server(srv.port()), kPeer, o);
    ASSERT_TRUE(loop.pump_until([&] { return got.load(); }));
    auto limit = loop.fake->now() + 6s;
    loop.pump();
    loop.fake->advance(5999ms);
    loop.pump();
    EXPECT_TRUE(pending.result.empty());
    ASSERT_TRUE(loop.fake->next_deadline());
    EXPECT_EQ(*loop.fake->next_deadline(), limit);
    loop.fake->advance(1ms);
    std::optional<AllocateResult> r;
    ASSERT_TRUE(loop.pump_until([&] {
      if (auto v = pending.result.try_recv()) r.emplace(std::move(*v));
      return r.has_value();
    }));
    EXPECT_EQ(r->error(), "turn: sem resposta");
  }
  {  // the server closes: the read error's own text, without waiting
    ScriptedServer srv(*pki_, [](ServerPeer& p) {
      p.read_request();
      p.close();
    });
    auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().starts_with("turn: ")) << r.error();
    EXPECT_FALSE(r.error().empty());
  }
  {  // nothing listens
    uint16_t port;
    {
      ScriptedServer gone(*pki_, [](ServerPeer&) {});
      port = gone.port();
    }
    auto r = loop.allocate(server(port), kPeer, pki_->client_context());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("turn: ")) << r.error();
  }
}

TEST_F(TurnClientTest, CertificateChecks) {
  struct Case {
    const char* name;
    std::string host;
    bool own_ca;
    bool ok;
  } cases[] = {
      {"unknown CA", "127.0.0.1", false, false},
      {"address literal in the certificate", "127.0.0.1", true, true},
      {"host name in the certificate", "localhost", true, true},
  };
  for (const auto& c : cases) {
    ScriptedServer srv(*pki_, allocating([](ServerPeer&) {}));
    auto r = loop.allocate(server(srv.port(), c.host), kPeer,
                           c.own_ca ? pki_->client_context() : nullptr);
    EXPECT_EQ(r.has_value(), c.ok) << c.name << (r ? "" : r.error());
    if (!c.ok) {
      EXPECT_TRUE(r.error().starts_with("turn tls: ")) << r.error();
    }
  }
}

TEST_F(TurnClientTest, AStalledHandshakeEndsAtItsDeadlineOrWithItsOwner) {
  // The server takes the TCP connection and never speaks TLS: the handshake's own limit ends
  // the attempt, or the owner's cancel (the session going away) before it, and the socket goes.
  for (bool owner_leaves : {false, true}) {
    SCOPED_TRACE(owner_leaves ? "owner leaves" : "deadline");
    ScriptedServer srv(*pki_, nullptr, false);
    AllocateOptions o;
    o.clock = loop.fake;
    o.tls = pki_->client_context();
    std::optional<PendingRelay> pending(start_allocation(loop.io.get_executor(), server(srv.port()), kPeer, o));
    loop.pump(200ms);
    loop.fake->advance(kTlsHandshakeLimit - 1ms);
    loop.pump(50ms);
    if (auto early = pending->result.try_recv()) FAIL() << (*early ? "relay" : early->error());
    if (owner_leaves) {
      auto cancel = pending->cancel;
      pending.reset();
      EXPECT_TRUE(cancel->cancelled());
    } else {
      loop.fake->advance(1ms);
      std::optional<AllocateResult> r;
      ASSERT_TRUE(loop.pump_until([&] {
        if (auto v = pending->result.try_recv()) r.emplace(std::move(*v));
        return r.has_value();
      }));
      ASSERT_FALSE(*r);
      EXPECT_EQ(r->error(), "turn tls: tempo");
    }
    EXPECT_TRUE(loop.pump_until([&] { return srv.client_left(); }));
  }
}

// A running relay against the scripted server, with the frames it got collected on the side.
struct Wire {
  std::mutex mu;
  std::vector<Bytes> frames;
  void push(Bytes f) {
    std::lock_guard l(mu);
    frames.push_back(std::move(f));
  }
  int count(std::function<bool(const stun::Message*)> pred, size_t from) {
    std::lock_guard l(mu);
    int n = 0;
    for (size_t i = from; i < frames.size(); ++i) {
      auto m = stun::decode_message(frames[i]);
      n += pred(m ? &*m : nullptr);
    }
    return n;
  }
  // The next collected frame matching `pred` after position `from`; runs the client's loop
  // while it waits (up to 5 s).
  std::optional<Bytes> find(std::function<bool(const stun::Message*, const Bytes&)> pred, size_t& from) {
    auto end = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      {
        std::lock_guard l(mu);
        for (; from < frames.size(); ++from) {
          auto m = stun::decode_message(frames[from]);
          if (pred(m ? &*m : nullptr, frames[from])) return frames[from++];
        }
      }
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      if (pump) pump();
      else std::this_thread::sleep_for(5ms);
    }
  }
  std::function<void()> pump;
};

bool is_method(const stun::Message* m, uint16_t method, stun::Class cls = stun::Class::request) {
  return m && m->method == method && m->cls == cls;
}

TEST_F(TurnClientTest, ChannelBindingThenChannelData) {
  Wire wire;
  wire.pump = [&] { loop.pump(5ms); };
  std::atomic<bool> closing{false};
  ScriptedServer srv(*pki_, allocating([&](ServerPeer& p) {
    for (;;) {
      Bytes f = p.read_frame();
      if (f.empty()) return;
      wire.push(f);
      auto m = stun::decode_message(f);
      if (is_method(m ? &*m : nullptr, stun::method::channel_bind))
        p.write(answer(f, stun::method::channel_bind, stun::Class::success, {}));
      if (closing) return;
    }
  }));
  auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
  ASSERT_TRUE(r) << r.error();
  size_t at = 0;
  r->send(kPeer, Bytes(40, 1));
  loop.pump();
  auto bind = wire.find([](auto* m, auto&) { return is_method(m, stun::method::channel_bind); }, at);
  ASSERT_TRUE(bind);
  auto first = wire.find([](auto* m, auto&) { return is_method(m, stun::method::send, stun::Class::indication); }, at);
  ASSERT_TRUE(first);
  EXPECT_EQ(stun::decode_message(*first)->xor_address(stun::attr::xor_peer_address), kPeer);
  // The bind success reaches the client: the next datagram to the peer is ChannelData, one to
  // another address is a Send indication.
  ASSERT_TRUE(loop.pump_until([&] {
    r->send(kPeer, Bytes(40, 2));
    loop.pump();
    size_t probe = at;
    return wire.find([](auto*, const Bytes& f) { return is_channel_data(f); }, probe).has_value();
  }));
  SocketAddr other = SocketAddr::v4(127, 0, 0, 1, 40001);
  r->send(other, Bytes(500, 3));
  loop.pump();
  auto to_other = wire.find([&](auto* m, auto&) {
    return is_method(m, stun::method::send, stun::Class::indication) &&
           m->xor_address(stun::attr::xor_peer_address) == other;
  }, at);
  ASSERT_TRUE(to_other);
  EXPECT_EQ(stun::decode_message(*to_other)->find(stun::attr::data)->value, Bytes(500, 3));
  // Only one channel ever: no ChannelBind for the other address.
  EXPECT_EQ(wire.count([](auto* m) { return is_method(m, stun::method::channel_bind); }, 0), 1);
  closing = true;
}

TEST_F(TurnClientTest, ReceivedDatagramsRenewalsProbesAndRelease) {
  Wire wire;
  wire.pump = [&] { loop.pump(5ms); };
  std::mutex mu;
  std::vector<Bytes> pending_writes;
  std::atomic<bool> peer_closed{false};
  ServerPeer* live = nullptr;
  std::promise<void> ready;
  ScriptedServer srv(*pki_, allocating([&](ServerPeer& p) {
    {
      std::lock_guard l(mu);
      live = &p;
    }
    ready.set_value();
    for (;;) {
      Bytes f = p.read_frame();
      if (f.empty()) break;
      wire.push(f);
    }
    peer_closed = true;
    std::lock_guard l(mu);
    live = nullptr;
  }));
  auto write = [&](const Bytes& b) {
    std::lock_guard l(mu);
    if (live) live->write(b);
  };
  auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
  ASSERT_TRUE(r) << r.error();
  ready.get_future().wait();
  auto stats = r->stats();
  size_t at = 0;

  // The first keepalive probe, answered 70 s later, records the 60 s cap.
  auto probe = wire.find([](auto* m, auto&) { return is_method(m, stun::method::binding); }, at);
  ASSERT_TRUE(probe);
  EXPECT_EQ(std::string(probe->begin() + 8, probe->begin() + 12), "znrt");
  loop.fake->advance(70s);
  write(answer(*probe, stun::method::binding, stun::Class::success, {}));
  ASSERT_TRUE(loop.pump_until([&] { return stats->keepalive_count.load() == 1; }));
  EXPECT_EQ(stats->keepalive_rtt_ms.load(), 60000u);

  // A Data indication comes out with its source.
  auto id = stun::new_transaction_id();
  write(stun::encode_message(stun::method::data, stun::Class::indication, id,
                             {{stun::attr::xor_peer_address, stun::encode_xor_address(kPeer, id)},
                              {stun::attr::data, Bytes{5, 6, 7}}}));
  std::optional<Datagram> got;
  ASSERT_TRUE(loop.pump_until([&] {
    if (auto v = r->received().try_recv()) got = std::move(*v);
    return got.has_value();
  }));
  EXPECT_EQ(got->addr, kPeer);
  EXPECT_EQ(got->data, (Bytes{5, 6, 7}));

  // Probe trains of 3301 bytes: three random ids, then the tagged one.
  stats->train_request_bytes = 3301;
  r->send(kPeer, Bytes{1});
  loop.pump();
  size_t from = at;
  std::vector<Bytes> padded;
  while (padded.size() < 4) {
    auto f = wire.find([](auto* m, auto&) { return m && m->find(stun::attr::padding); }, from);
    ASSERT_TRUE(f);
    padded.push_back(*f);
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(padded[i].size(), 1124u);
    EXPECT_EQ(std::string(padded[i].begin() + 8, padded[i].begin() + 12) == "zntn", i == 3) << i;
  }
  EXPECT_EQ(stats->train_request_bytes.load(), 0u);
  write(answer(padded[3], stun::method::binding, stun::Class::success, {}));
  ASSERT_TRUE(loop.pump_until([&] { return stats->train_count.load() == 1; }));

  // 403 is only logged; 438 with a new nonce renews the permission and the binding with it.
  auto reject = [&](int code, std::string_view nonce) {
    std::vector<stun::Attribute> a{stun::error_attribute(code, "x")};
    if (!nonce.empty()) a.push_back(bytes_attr(stun::attr::nonce, nonce));
    write(stun::encode_message(stun::method::create_permission, stun::Class::error,
                               stun::new_transaction_id(), a));
  };
  CapturedLog captured("zuna_media::turn=debug");
  size_t mark = wire.frames.size();
  reject(403, "");
  loop.pump(100ms);
  reject(438, "n2");
  size_t after = mark;
  auto perm = wire.find([](auto* m, auto&) { return is_method(m, stun::method::create_permission); }, after);
  ASSERT_TRUE(perm);
  auto pm = stun::decode_message(*perm);
  EXPECT_EQ(pm->text(stun::attr::nonce), "n2");
  EXPECT_TRUE(stun::check_integrity(*perm, stun::long_term_key("ana", "zuna.test", "senha")));
  auto rebind = wire.find([](auto* m, auto&) { return is_method(m, stun::method::channel_bind); }, after);
  ASSERT_TRUE(rebind);
  EXPECT_EQ(stun::decode_message(*rebind)->text(stun::attr::nonce), "n2");
  // Exactly one permission since the 403: the 403 itself asked for nothing.
  loop.pump(100ms);
  EXPECT_EQ(wire.count([](auto* m) { return is_method(m, stun::method::create_permission); }, mark), 1);

  // The 240 s refresh renews allocation, permission and binding.
  size_t before = wire.frames.size();
  loop.advance(240s);
  size_t rf = before;
  auto refresh = wire.find([](auto* m, auto&) { return is_method(m, stun::method::refresh); }, rf);
  ASSERT_TRUE(refresh);
  EXPECT_EQ(stun::decode_message(*refresh)->u32(stun::attr::lifetime), 600u);
  EXPECT_TRUE(wire.find([](auto* m, auto&) { return is_method(m, stun::method::create_permission); }, rf));
  EXPECT_TRUE(wire.find([](auto* m, auto&) { return is_method(m, stun::method::channel_bind); }, rf));
  std::string out = captured.take();
  EXPECT_NE(out.find("turn: pedido recusado code=403 method=8"), std::string::npos) << out;
  EXPECT_NE(out.find("turn: pedido recusado code=438"), std::string::npos) << out;
  EXPECT_EQ(out.find("n2"), std::string::npos) << "a nonce reached the log";
  EXPECT_EQ(out.find("senha"), std::string::npos);

  // Dropping the handle releases the allocation and ends the connection.
  size_t end_from = wire.frames.size();
  { TurnRelay gone = std::move(*r); }
  auto release = wire.find([](auto* m, auto&) {
    return is_method(m, stun::method::refresh) && m->u32(stun::attr::lifetime) == 0u;
  }, end_from);
  ASSERT_TRUE(release);
  EXPECT_TRUE(loop.pump_until([&] { return peer_closed.load(); }));
}

TEST_F(TurnClientTest, TheServerClosingEndsTheRelay) {
  ScriptedServer srv(*pki_, allocating([](ServerPeer& p) { p.close(); }));
  auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(loop.pump_until([&] { return r->received().is_finished(); }));
}

// With the pacer's batch for a 100 KB/s path, video reaches the kernel half a batch per 20 ms
// once the link lags, so voice queued behind 40 KB of video passes most of it; a link that
// takes everything at once is not held. A probe train goes out before video queued with it,
// its probes not split by video.
TEST_F(TurnClientTest, PacedVideoGoesOutABatchAtATimeAndNeverInsideATrain) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    bool slow_link;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slow_link ? "100 KB/s link" : "loopback link");
    std::mutex mu;
    std::vector<Bytes> got;
    ScriptedServer srv(*pki_, allocating([&](ServerPeer& p) {
      for (;;) {
        Bytes f = p.read_frame();
        if (f.empty()) return;
        std::lock_guard l(mu);
        got.push_back(std::move(f));
      }
    }));
    std::optional<ThrottlingProxy> proxy;
    if (c.slow_link) proxy.emplace(srv.port(), 100'000);
    auto r = loop.allocate(server(proxy ? proxy->port() : srv.port()), kPeer, pki_->client_context());
    ASSERT_TRUE(r) << r.error();
    auto stats = r->stats();
    stats->batch_limit_bytes = 4000;
    loop.pump();
    // What a frame carries: 'v' video, 'a' voice, 'p' a train probe, 't' the train's last.
    auto kinds = [&] {
      std::lock_guard l(mu);
      std::string k;
      for (const auto& f : got) {
        auto m = stun::decode_message(f);
        if (!m) continue;
        if (m->find(stun::attr::padding)) {
          k += std::string(f.begin() + 8, f.begin() + 12) == "zntn" ? 't' : 'p';
        } else if (const auto* d = m->find(stun::attr::data)) {
          k += d->value.size() == 1000 ? 'v' : 'a';
        }
      }
      return k;
    };
    auto count = [](const std::string& k, char ch) { return size_t(std::count(k.begin(), k.end(), ch)); };

    // Timed at the sender: the writer runs on this thread, inside the pumps, so between short
    // pumps its queue tells how many of the 40 it has taken (and handed to the kernel) by then.
    // The receiver's clock would also count how long a loaded machine left its thread waiting.
    struct Taken {
      Clock::time_point at;
      size_t n;
    };
    std::vector<Taken> taken;
    auto pump_watching = [&](auto done, Clock::duration limit) {
      const auto end = Clock::now() + limit;
      for (;;) {
        taken.push_back({Clock::now(), 40 - size_t(stats->large_queued_bytes.load() / 1000)});
        if (done() || Clock::now() >= end) return done();
        loop.pump(1ms);
      }
    };
    for (int i = 0; i < 40; ++i) r->send(kPeer, Bytes(1000, 7));
    pump_watching([] { return false; }, 100ms);
    const size_t taken_before = taken.back().n;
    r->send(kPeer, Bytes(100, 1));
    // The bound only stops a hang.
    ASSERT_TRUE(pump_watching([&] { return count(kinds(), 'v') == 40 && count(kinds(), 'a') == 1; }, 120s));
    std::string k = kinds();
    // Voice passes every video datagram the writer had not yet taken when it was sent.
    EXPECT_EQ(k.find('a'), taken_before) << k;
    // `first` is the first sample after the first take and `last` the first after the last
    // take: the takes lie within [first - 1, last] and span at least [first, last - 1].
    const auto first = std::find_if(taken.begin(), taken.end(), [](const Taken& t) { return t.n > 0; });
    const auto last = std::find_if(taken.begin(), taken.end(), [](const Taken& t) { return t.n == 40; });
    ASSERT_TRUE(first != taken.begin() && last != taken.end());
    if (c.slow_link) {
      // The old writer put 16 KB (16 of these) in front of voice at once; paced, at most half a
      // batch (two) goes per 20 ms, beyond what the link took in at once while it was idle.
      for (auto a = taken.begin(); a != taken.end(); ++a) {
        for (auto b = a + 1; b != taken.end(); ++b) {
          const auto slots = size_t((b->at - a->at) / 20ms) + 1;
          ASSERT_LE(b->n - a->n, 6 + 2 * slots)
              << "taken " << a->n << " -> " << b->n << " in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(b->at - a->at).count() << " ms";
        }
      }
      // 40 KB at 4000 bytes per 40 ms: at least 360 ms from the first to the last.
      EXPECT_GE((last - 1)->at - first->at, 300ms);
    } else {
      EXPECT_EQ(taken_before, 40u) << k;
      EXPECT_LT(last->at - (first - 1)->at, 300ms);
    }
    {
      std::lock_guard l(mu);
      got.clear();
    }

    stats->train_request_bytes = 11000;
    for (int i = 0; i < 4; ++i) r->send(kPeer, Bytes(1000, 7));
    ASSERT_TRUE(loop.pump_until([&] { return count(kinds(), 'v') == 4; }, 120s));
    EXPECT_EQ(kinds(), "ppppppppptvvvv");
  }
}

TEST_F(TurnClientTest, QueueRules) {
  Wire wire;
  wire.pump = [&] { loop.pump(5ms); };
  ScriptedServer srv(*pki_, allocating([&](ServerPeer& p) {
    for (;;) {
      Bytes f = p.read_frame();
      if (f.empty()) return;
      wire.push(f);
    }
  }));
  auto r = loop.allocate(server(srv.port()), kPeer, pki_->client_context());
  ASSERT_TRUE(r) << r.error();
  auto stats = r->stats();
  loop.pump();

  // The budget: at exactly 4 MiB still queued, above it dropped; 300 bytes never count as video.
  CapturedLog captured("zuna_media::turn=info");
  struct Step {
    uint64_t queued;
    size_t size;
    uint64_t dropped_after;
  } steps[] = {
      {4194305, 300, 0}, {4194304, 301, 0}, {4194305, 301, 1}, {4194305, 301, 2}, {4194305, 5000, 3},
      {4194305, 301, 4}, {4194305, 301, 5}, {4194305, 301, 6}, {4194305, 301, 7}, {4194305, 301, 8},
  };
  for (const auto& s : steps) {
    stats->large_queued_bytes = s.queued;
    r->send(kPeer, Bytes(s.size, 4));
    EXPECT_EQ(r->dropped(), s.dropped_after) << s.queued << " " << s.size;
  }
  std::string out = captured.take();
  for (const char* n : {"dropped=1", "dropped=2", "dropped=4", "dropped=8"})
    EXPECT_NE(out.find(n), std::string::npos) << n;
  for (const char* n : {"dropped=3", "dropped=5", "dropped=6", "dropped=7"})
    EXPECT_EQ(out.find(n), std::string::npos) << n;

  // A video datagram that waited 3 s is never sent, and its bytes leave the count.
  stats->large_queued_bytes = 0;
  loop.pump();
  r->send(kPeer, Bytes(700, 9));  // queued; the writer runs only when pumped
  EXPECT_EQ(stats->large_queued_bytes.load(), 700u);
  loop.fake->advance(3s);
  r->send(kPeer, Bytes(800, 8));
  loop.pump(100ms);
  EXPECT_EQ(stats->large_queued_bytes.load(), 0u);
  size_t at = 0;
  auto sent = wire.find([](auto* m, auto&) {
    return is_method(m, stun::method::send, stun::Class::indication) && m->find(stun::attr::data)->value.size() >= 700;
  }, at);
  ASSERT_TRUE(sent);
  EXPECT_EQ(stun::decode_message(*sent)->find(stun::attr::data)->value, Bytes(800, 8));
}

}  // namespace
}  // namespace zuna::turn
