// A TCP proxy on 127.0.0.1 that passes what the client sends on at a fixed byte rate, with
// small socket buffers so the client's TCP feels the limit at once; the other way is not held.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zuna::turn::testing {

class ThrottlingProxy {
 public:
  ThrottlingProxy(uint16_t target_port, double bytes_per_second) : target_(target_port), rate_(bytes_per_second) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1, small = 4096;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);  // inherited by accepted sockets
    sockaddr_in sa = loopback(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener_, 4);
    socklen_t len = sizeof sa;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    threads_.emplace_back([this] { accept_loop(); });
  }
  ~ThrottlingProxy() {
    stop_ = true;
    {
      std::lock_guard l(mu_);
      for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
    for (int fd : fds_) ::close(fd);
    ::close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  static sockaddr_in loopback(uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
  }
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 100) > 0;
  }
  void accept_loop() {
    std::vector<std::thread> pumps;
    while (!stop_) {
      if (!readable(listener_)) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in sa = loopback(target_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      {
        std::lock_guard l(mu_);
        fds_.push_back(client);
        fds_.push_back(server);
      }
      pumps.emplace_back([this, client, server] { pump(client, server, rate_); });
      pumps.emplace_back([this, client, server] { pump(server, client, 0); });
    }
    for (auto& t : pumps) t.join();
  }
  // Copies from `from` to `to`; with a rate, each chunk leaves once the link has carried the
  // ones before it. A quiet link saves up no more than kBurst: a rate kept over the connection's
  // whole life let 10 to 16 KB through at once after a set-up that a loaded machine had slowed.
  void pump(int from, int to, double rate) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kBurst = std::chrono::milliseconds(10);
    uint8_t buf[1024];
    Clock::time_point due{};
    while (!stop_) {
      if (!readable(from)) continue;
      ssize_t n = ::recv(from, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (rate > 0) {
        due = std::max(due, Clock::now() - kBurst) +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) / rate));
        std::this_thread::sleep_until(due);
      }
      for (ssize_t off = 0; off < n;) {
        ssize_t w = ::send(to, buf + off, size_t(n - off), MSG_NOSIGNAL);
        if (w <= 0) return;
        off += w;
      }
    }
    ::shutdown(to, SHUT_WR);
  }

  uint16_t target_;
  double rate_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
};

}  // namespace zuna::turn::testing
