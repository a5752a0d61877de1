// Debian's coturn (`turnserver`) as a real TURN and STUN server for the tests: 127.0.0.1 only,
// free ports, its files in a temporary folder, a certificate from the test's own CA, one static
// long-term user, a narrow relay port range and loopback peers allowed.
#pragma once

#include "zuna-media/tests/turn_support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zuna::turn::testing {

// A port nothing listens on now (TCP and UDP both free).
inline uint16_t free_port() {
  for (;;) {
    int t = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(t, reinterpret_cast<sockaddr*>(&a), &len);
    uint16_t port = ntohs(a.sin_port);
    int u = ::socket(AF_INET, SOCK_DGRAM, 0);
    bool ok = ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(u);
    ::close(t);
    if (ok) return port;
  }
}

// A run of `n` consecutive free UDP ports.
inline uint16_t free_udp_range(int n) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    uint16_t base = uint16_t(20000 + (std::rand() % 30000));
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      int u = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(uint16_t(base + i));
      ok = ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(u);
    }
    if (ok) return base;
  }
  return 0;
}

inline bool tcp_accepts(uint16_t port) {
  int t = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = ::connect(t, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(t);
  return ok;
}

class Coturn {
 public:
  static constexpr const char* kUser = "ana";
  static constexpr const char* kPassword = "senha-de-teste";
  static constexpr const char* kRealm = "zuna.test";
  static constexpr int kRelayPorts = 16;

  // Skips (fails under CI) when turnserver is missing.
  static std::optional<std::string> missing() {
    if (std::system("command -v turnserver >/dev/null 2>&1") == 0) return std::nullopt;
    return std::string("turnserver (Debian coturn) is not installed");
  }

  // Without `tls` the server has no certificate and no TLS listener, so its plain port speaks
  // plain TCP only (with a certificate coturn also takes TLS on its plain port).
  explicit Coturn(const TestPki& pki, bool tls = true) : dir_(make_temp_dir("zuna-coturn-")) {
    plain_port_ = free_port();
    tls_port_ = free_port();
    while (tls_port_ == plain_port_) tls_port_ = free_port();
    relay_min_ = free_udp_range(kRelayPorts);
    std::ofstream conf(dir_ / "turnserver.conf");
    conf << "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\n"
         << "listening-port=" << plain_port_ << "\ntls-listening-port=" << tls_port_ << "\n"
         << "alt-listening-port=0\nalt-tls-listening-port=0\nno-rfc5780\n"
         << "min-port=" << relay_min_ << "\nmax-port=" << relay_min_ + kRelayPorts - 1 << "\n"
         << "lt-cred-mech\nuser=" << kUser << ":" << kPassword << "\nrealm=" << kRealm << "\n"
         << (tls ? "cert=" + pki.cert().string() + "\npkey=" + pki.key().string() + "\n" : "no-tls\n")
         << "no-tlsv1\nno-tlsv1_1\nno-dtls\nno-cli\nallow-loopback-peers\nno-software-attribute\n"
         << "userdb=" << (dir_ / "turndb").string() << "\n"
         << "pidfile=" << (dir_ / "turnserver.pid").string() << "\n"
         << "log-file=" << (dir_ / "turn.log").string() << "\nsimple-log\nno-stdout-log\n";
    conf.close();
    std::string confpath = (dir_ / "turnserver.conf").string();
    std::vector<std::string> args = {"turnserver", "-c", confpath};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its own notes (IPv6 probes and the like) go to its log, not the test's output.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid_, "turnserver", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      if ((!tls || tcp_accepts(tls_port_)) && tcp_accepts(plain_port_)) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Coturn() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      for (int i = 0; i < 200 && ::waitpid(pid_, &st, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::waitpid(pid_, &st, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
      }
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool ready() const { return ready_; }
  uint16_t plain_port() const { return plain_port_; }  // UDP (STUN) and plain TCP
  uint16_t tls_port() const { return tls_port_; }
  uint16_t relay_min() const { return relay_min_; }
  uint16_t relay_max() const { return uint16_t(relay_min_ + kRelayPorts - 1); }
  std::string log() const {
    std::ifstream in(dir_ / "turn.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TurnServer server(uint16_t port) const { return {"127.0.0.1", port, kUser, kPassword}; }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
  uint16_t plain_port_ = 0, tls_port_ = 0, relay_min_ = 0;
};

}  // namespace zuna::turn::testing
