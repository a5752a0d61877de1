// What the TURN tests share: a CA and a server certificate made in the test, a scripted
// TURN-over-TLS server on its own thread (blocking, one connection), and a client io_context the
// test drives itself, so the relay's tasks run only when the test lets them.
#pragma once

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/rtc/stun.hpp"
#include "zuna-media/src/turn/codec.hpp"
#include "zuna-media/src/turn/relay.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace zuna::turn::testing {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using asio::ip::tcp;
namespace stun = rtc::stun;

inline fs::path make_temp_dir(const char* prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp");
  return fs::path(made);
}

// ca.pem / server.pem / server.key in `dir`; the server certificate names localhost and 127.0.0.1.
struct TestPki {
  fs::path dir;
  fs::path ca() const { return dir / "ca.pem"; }
  fs::path cert() const { return dir / "server.pem"; }
  fs::path key() const { return dir / "server.key"; }

  explicit TestPki(fs::path d) : dir(std::move(d)) {
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    std::string q = "cd '" + dir.string() + "' && ";
    std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    int rc = std::system((q + "openssl req -x509" + ec + "-keyout ca.key -out ca.pem -subj /CN=zuna-test-ca -days 2 "
                              ">/dev/null 2>&1 && openssl req" + ec +
                          "-keyout server.key -out server.csr -subj /CN=localhost >/dev/null 2>&1 && "
                          "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                          "-out server.pem -days 2 -extfile ext.cnf >/dev/null 2>&1")
                             .c_str());
    if (rc != 0) throw std::runtime_error("openssl failed");
  }

  std::shared_ptr<ssl::context> client_context() const {
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    ctx->load_verify_file(ca().string());
    return ctx;
  }
};

using Bytes = rtc::Bytes;

// Standard output with the given log filter, until taken (or the test bails out).
class CapturedLog {
 public:
  explicit CapturedLog(std::string_view directives) {
    ::testing::internal::CaptureStdout();
    log::set_filter(*log::Filter::parse(directives));
  }
  std::string take() {
    if (taken_) return {};
    taken_ = true;
    log::flush();
    log::set_filter(log::Filter::default_filter());
    std::string out = ::testing::internal::GetCapturedStdout();
    // A failure inside the capture would be swallowed with it: shown again on standard error.
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", out.c_str());
    return out;
  }
  ~CapturedLog() { take(); }

 private:
  bool taken_ = false;
};

// One accepted TLS connection, seen from the server's side.
class ServerPeer {
 public:
  explicit ServerPeer(ssl::stream<tcp::socket>& s) : s_(s) {}
  // The next whole frame; empty at the end of the stream.
  Bytes read_frame() {
    Bytes f(4);
    boost::system::error_code ec;
    asio::read(s_, asio::buffer(f), ec);
    if (ec) return {};
    size_t rest = turn::frame_rest(std::span<const uint8_t, 4>(f.data(), 4));
    f.resize(4 + rest);
    asio::read(s_, asio::buffer(f.data() + 4, rest), ec);
    if (ec) return {};
    return f;
  }
  // The next frame that is not a keepalive probe.
  Bytes read_request() {
    for (;;) {
      Bytes f = read_frame();
      if (f.empty()) return f;
      auto m = stun::decode_message(f);
      if (m && m->method == stun::method::binding && m->attributes.empty()) continue;
      return f;
    }
  }
  void write(const Bytes& b) {
    boost::system::error_code ec;
    asio::write(s_, asio::buffer(b), ec);
  }
  void close() {
    boost::system::error_code ec;
    s_.lowest_layer().shutdown(tcp::socket::shutdown_both, ec);
    s_.lowest_layer().close(ec);
  }

 private:
  ssl::stream<tcp::socket>& s_;
};

// Listens on 127.0.0.1 (free port); the first connection gets the TLS handshake (unless `tls`
// is false) and then `script`. The destructor ends a script still blocked in a read.
class ScriptedServer {
 public:
  using Script = std::function<void(ServerPeer&)>;
  ScriptedServer(const TestPki& pki, Script script, bool tls = true)
      : ctx_(ssl::context::tls_server), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    ctx_.use_certificate_chain_file(pki.cert().string());
    ctx_.use_private_key_file(pki.key().string(), ssl::context::pem);
    thread_ = std::thread([this, script = std::move(script), tls] {
      boost::system::error_code ec;
      ssl::stream<tcp::socket> s(io_, ctx_);
      acceptor_.accept(s.lowest_layer(), ec);
      if (ec) return;
      fd_ = s.lowest_layer().native_handle();
      if (tls) {
        s.handshake(ssl::stream_base::server, ec);
        if (ec) return;
      }
      ServerPeer peer(s);
      if (tls) script(peer);
      else {
        // Holds the TCP connection without ever answering; reports when the client leaves.
        char buf[512];
        while (::recv(fd_, buf, sizeof buf, 0) > 0) {
        }
        client_left_ = true;
      }
      done_ = true;
    });
  }
  ~ScriptedServer() {
    int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    boost::system::error_code ec;
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  bool done() const { return done_; }
  bool client_left() const { return client_left_; }

 private:
  asio::io_context io_;
  ssl::context ctx_;
  tcp::acceptor acceptor_;
  std::atomic<int> fd_{-1};
  std::atomic<bool> done_{false}, client_left_{false};
  std::thread thread_;
};

// Answers built by scripts.
inline stun::TransactionId tid_of(const Bytes& raw) {
  stun::TransactionId id{};
  std::copy(raw.begin() + 8, raw.begin() + 20, id.begin());
  return id;
}
inline Bytes answer(const Bytes& request, uint16_t method, stun::Class cls, std::vector<stun::Attribute> attrs) {
  return stun::encode_message(method, cls, tid_of(request), attrs);
}
inline stun::Attribute bytes_attr(uint16_t kind, std::string_view v) {
  return {kind, Bytes(v.begin(), v.end())};
}
inline Bytes challenge(const Bytes& request, std::string_view realm = "zuna.test", std::string_view nonce = "n1") {
  std::vector<stun::Attribute> a{stun::error_attribute(401, "Unauthorized")};
  if (!realm.empty()) a.push_back(bytes_attr(stun::attr::realm, realm));
  if (!nonce.empty()) a.push_back(bytes_attr(stun::attr::nonce, nonce));
  return answer(request, stun::method::allocate, stun::Class::error, a);
}
inline Bytes allocated(const Bytes& request, const rtc::SocketAddr& relayed) {
  return answer(request, stun::method::allocate, stun::Class::success,
                {{stun::attr::xor_relayed_address, stun::encode_xor_address(relayed, tid_of(request))}});
}

// A plain non-blocking UDP socket on 127.0.0.1 (a STUN server stand-in, a peer).
class UdpPeer {
 public:
  struct Got {
    rtc::SocketAddr from;
    Bytes data;
  };
  UdpPeer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~UdpPeer() { ::close(fd_); }
  rtc::SocketAddr addr() const { return rtc::SocketAddr::v4(127, 0, 0, 1, port_); }
  std::optional<Got> receive() {
    uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 0) return std::nullopt;
    uint8_t ip[4];
    std::memcpy(ip, &from.sin_addr, 4);
    return Got{rtc::SocketAddr::v4(ip[0], ip[1], ip[2], ip[3], ntohs(from.sin_port)), Bytes(buf, buf + n)};
  }
  void send_to(const rtc::SocketAddr& to, const Bytes& b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    std::memcpy(&a.sin_addr, to.ip.data(), 4);
    a.sin_port = htons(to.port);
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The client side: the relay runs on an io_context that only the test's pumping runs.
struct ClientLoop {
  asio::io_context io;
  std::shared_ptr<FakeWaitClock> fake = std::make_shared<FakeWaitClock>();

  void pump(std::chrono::milliseconds d = std::chrono::milliseconds(20)) {
    io.restart();
    io.run_for(d);
  }
  template <class Pred>
  bool pump_until(Pred p, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Advances the fake clock and lets the tasks see it.
  void advance(std::chrono::nanoseconds d) {
    fake->advance(d);
    pump();
  }

  AllocateResult allocate(TurnServer server, rtc::SocketAddr peer, std::shared_ptr<ssl::context> tls,
                          std::shared_ptr<WaitClock> clock = nullptr) {
    AllocateOptions o;
    o.clock = clock ? clock : fake;
    o.tls = std::move(tls);
    auto p = start_allocation(io.get_executor(), std::move(server), peer, o);
    std::optional<AllocateResult> r;
    // A bound for a hang only: a failed TLS handshake under the sanitizers and load takes its time.
    pump_until([&] {
      if (auto v = p.result.try_recv()) r.emplace(std::move(*v));
      return r.has_value();
    }, std::chrono::seconds(60));
    if (!r) return std::unexpected(std::string("test: no result"));
    return std::move(*r);
  }
};

}  // namespace zuna::turn::testing
