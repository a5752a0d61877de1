// The TURN client against a real server (Debian's coturn) over TLS on loopback.
#include "zuna-media/tests/coturn_fixture.hpp"

#include <poll.h>

namespace zuna::turn {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using rtc::SocketAddr;

// A macro because FAIL and GTEST_SKIP both return from the function they stand in; in a helper
// they would end just the helper, and SetUp would go on. The do/while lets it follow an unbraced
// if.
#define ZUNA_TURN_SKIP_OR_FAIL_IN_CI(why)                           \
  do {                                                              \
    if (std::getenv("CI")) FAIL() << (why) << " (CI must have it)"; \
    GTEST_SKIP() << (why);                                          \
  } while (0)

// A UDP peer on 127.0.0.1 that echoes what it gets and remembers the senders.
class UdpEcho {
 public:
  // sin_port stays 0, so the kernel picks a free port and getsockname reads it back. The thread
  // starts last, when fd_ and port_ are set.
  UdpEcho() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop see stop_ when no packets arrive; a blocking recvfrom
        // could keep the destructor waiting for good.
        if (::poll(&p, 1, 20) <= 0) continue;
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 0) continue;
        {
          std::lock_guard l(mu_);
          senders_.push_back(SocketAddr::v4(127, 0, 0, 1, ntohs(from.sin_port)));
        }
        ::sendto(fd_, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
      }
    });
  }
  // The descriptor closes after the join, so the thread does not poll a closed or reused number.
  ~UdpEcho() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  SocketAddr addr() const { return SocketAddr::v4(127, 0, 0, 1, port_); }
  std::vector<SocketAddr> senders() {
    std::lock_guard l(mu_);
    return senders_;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<SocketAddr> senders_;
  std::thread thread_;
};

class TurnCoturnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = Coturn::missing()) ZUNA_TURN_SKIP_OR_FAIL_IN_CI(*why);
    dir_ = make_temp_dir("zuna-turn-pki-");
    pki_.emplace(dir_);
    coturn_.emplace(*pki_);
    ASSERT_TRUE(coturn_->ready()) << coturn_->log();
  }
  // The server goes before the PKI and the directory it was started with. gtest runs this even
  // after a skip in SetUp, when dir_ is still empty.
  void TearDown() override {
    coturn_.reset();
    pki_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<TestPki> pki_;
  std::optional<Coturn> coturn_;
  ClientLoop loop;
};

TEST_F(TurnCoturnTest, DatagramsGoThroughTheRelay) {
  UdpEcho peer, stranger;
  CapturedLog captured("zuna_media::turn=debug");
  auto r = loop.allocate(coturn_->server(coturn_->tls_port()), peer.addr(), pki_->client_context(),
                         system_wait_clock());
  ASSERT_TRUE(r) << r.error() << coturn_->log();
  auto relayed = r->relayed_address();
  EXPECT_GE(relayed.port, coturn_->relay_min());
  EXPECT_LE(relayed.port, coturn_->relay_max());

  // Echoes come back from the peer's address, first through Data indications and, once the
  // channel is bound, through ChannelData; either way the source is the peer.
  int echoed = 0;
  // Each pass sends two datagrams, so 20 echoes take at least 10 passes. Sending again every time
  // means that a few lost UDP packets do not fail the test.
  ASSERT_TRUE(loop.pump_until([&] {
    r->send(peer.addr(), Bytes(120, uint8_t(echoed)));
    r->send(peer.addr(), Bytes(900, 7));  // a video-sized one, through the large queue
    loop.pump(20ms);
    while (auto d = r->received().try_recv()) {
      EXPECT_EQ(d->addr, peer.addr());
      ++echoed;
    }
    return echoed >= 20;
  }, 10s));
  std::string out = captured.take();
  // Echoes alone could all have come through Data indications; this log line shows that the
  // channel was bound, and the next check that no request was refused.
  EXPECT_NE(out.find("turn: canal ligado"), std::string::npos) << out;
  EXPECT_EQ(out.find("pedido recusado"), std::string::npos) << out;
  EXPECT_EQ(out.find(Coturn::kPassword), std::string::npos);
  // The peer must see just the relayed address; another sender would mean that a datagram went
  // around the relay.
  for (const auto& s : peer.senders()) EXPECT_EQ(s, relayed);

  // Another port of the permitted address (permissions are per address): Send indications,
  // relayed from the same allocation, and its echoes come back with its own source.
  int from_stranger = 0;
  // Late echoes from peer may still be queued; comparing the source counts only those of stranger.
  ASSERT_TRUE(loop.pump_until([&] {
    r->send(stranger.addr(), Bytes(50, 1));
    loop.pump(20ms);
    while (auto d = r->received().try_recv()) from_stranger += d->addr == stranger.addr();
    return from_stranger >= 3;
  }, 5s));
  for (const auto& s : stranger.senders()) EXPECT_EQ(s, relayed);
}

TEST_F(TurnCoturnTest, TlsFailures) {
  // The first case trusts the test CA but starts TLS on a plain TCP port; the second reaches the
  // TLS port without the test CA, so the certificate check fails.
  struct Case {
    const char* name;
    bool plain_port;
    bool own_ca;
  } cases[] = {
      {"turns: on the plain TCP port", true, true},
      {"unknown certificate", false, false},
  };
  Coturn plain(*pki_, false);
  ASSERT_TRUE(plain.ready()) << plain.log();
  for (const auto& c : cases) {
    auto port = c.plain_port ? plain.plain_port() : coturn_->tls_port();
    auto r = loop.allocate(coturn_->server(port), SocketAddr::v4(127, 0, 0, 1, 9), c.own_ca ? pki_->client_context() : nullptr,
                           system_wait_clock());
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with("turn tls: ")) << c.name << ": " << r.error();
  }
}

}  // namespace
}  // namespace zuna::turn
