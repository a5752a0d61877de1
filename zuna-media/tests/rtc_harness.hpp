// Drives two connections under one virtual clock: outputs are drained, datagrams go through a
// transport the test picks, and time jumps to the earliest timeout.
#pragma once

#include "zuna-media/src/rtc/connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zuna::rtc::testing {

using namespace std::chrono_literals;

// One endpoint and what it has reported, filled in by Harness::record. ice_states, connected and
// fatal are summaries: the events behind them stay in events too.
struct Peer {
  std::unique_ptr<Connection> conn;
  SocketAddr addr;
  std::vector<Event> events;
  std::vector<event::MediaReceived> media;
  std::vector<event::VideoFrameReceived> video;
  std::vector<IceState> ice_states;
  bool connected = false;
  std::optional<std::string> fatal;

  // Searches events only, so it finds no MediaReceived or VideoFrameReceived; those are kept in
  // media and video.
  template <typename T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& e : events)
      if (auto* x = std::get_if<T>(&e)) out.push_back(*x);
    return out;
  }
};

// A non-blocking UDP socket on 127.0.0.1 with an ephemeral port.
struct UdpSocket {
  int fd = -1;
  SocketAddr addr;
  UdpSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // The port was 0 at bind, so the kernel chose one; getsockname writes it back into sa.
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    addr = SocketAddr::v4(127, 0, 0, 1, ntohs(sa.sin_port));
  }
  ~UdpSocket() { ::close(fd); }
  void send_to(const SocketAddr& to, const Bytes& data) const {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(to.port);
    // The address bytes are already in network order and are copied as they are, while port is in
    // host order and needs htons.
    std::memcpy(&sa.sin_addr, to.ip.data(), 4);
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  // Every datagram waiting, with its source.
  std::vector<std::pair<SocketAddr, Bytes>> receive_all() const {
    std::vector<std::pair<SocketAddr, Bytes>> out;
    uint8_t buf[2048];
    while (true) {
      sockaddr_in sa{};
      socklen_t len = sizeof sa;
      ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
      // The socket does not block, so an empty queue gives -1 and ends the loop, as does any other
      // error. A zero-length datagram gives 0 and is kept.
      if (n < 0) break;
      SocketAddr from;
      std::memcpy(from.ip.data(), &sa.sin_addr, 4);
      from.port = ntohs(sa.sin_port);
      out.emplace_back(from, Bytes(buf, buf + n));
    }
    return out;
  }
};

class Harness {
 public:
  Peer a, b;
  Instant now = Instant{} + 1h;
  // Carries one datagram; returns false when it was lost.
  std::function<void(Peer& to, Transmit t)> send;
  std::function<void()> poll_network;  // receives from real sockets, if any

  // send has to be set, directly or through memory_link, before the first run_for: drain calls it
  // unchecked, and an empty std::function throws.
  Harness(SocketAddr a_addr, SocketAddr b_addr) {
    a.conn = std::move(*Connection::create());
    b.conn = std::move(*Connection::create());
    a.addr = a_addr;
    b.addr = b_addr;
    Candidate ca, cb;
    ca.address = a_addr;
    cb.address = b_addr;
    EXPECT_TRUE(a.conn->add_local_candidate(ca));
    EXPECT_TRUE(b.conn->add_local_candidate(cb));
  }

  Peer& other(Peer& p) { return &p == &a ? b : a; }

  // Drains both until each returns a timeout; returns the earliest.
  Instant drain() {
    Instant next = now + 1h;
    // If send hands a datagram over at once, draining b can give a new output after a was
    // finished; the second round collects it.
    for (int round = 0; round < 2; ++round) {
      for (Peer* p : {&a, &b}) {
        while (true) {
          Output o = p->conn->poll_output();
          if (auto* t = std::get_if<Transmit>(&o)) {
            send(other(*p), std::move(*t));
          } else if (auto* e = std::get_if<Event>(&o)) {
            record(*p, std::move(*e));
          } else {
            next = std::min(next, std::get<Timeout>(o).at);
            break;
          }
        }
      }
    }
    return next;
  }

  // When set, both are given the wall-clock time as well: this at the harness's start.
  std::optional<std::chrono::system_clock::time_point> wall_at_start;
  // Initialized from now, so it must stay declared after it.
  const Instant start = now;

  void run_for(Instant::duration d) {
    Instant end = now + d;
    while (true) {
      if (wall_at_start) {
        // Wall time follows the virtual clock: 5 s after start it reads wall_at_start plus 5 s.
        auto wall = *wall_at_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(now - start);
        a.conn->handle_timeout(now, wall);
        b.conn->handle_timeout(now, wall);
      } else {
        a.conn->handle_timeout(now);
        b.conn->handle_timeout(now);
      }
      Instant next = drain();
      // Datagrams read from the sockets can cause new output, so both sides are drained again and
      // the earlier timeout counts.
      if (poll_network) {
        poll_network();
        next = std::min(next, drain());
      }
      // Read after the drains, which may have queued datagrams. From 0 ms, with a timeout at 40 ms
      // and a datagram due at 20 ms, the clock moves to 20 ms.
      next = std::min(next, pending_at());
      // Leaving only here means that run_for with a zero duration still serves both sides once,
      // without moving the clock.
      if (now >= end) break;
      now = std::clamp(next, now + 1ms, end);
      deliver_due();
    }
  }

  // Delayed in-memory delivery.
  void memory_link(Instant::duration latency) {
    // The function captures this, and queued entries point at a or b, so the harness must not be
    // moved afterwards.
    send = [this, latency](Peer& to, Transmit t) {
      // Checked at sending time, so datagrams already queued when cut is set still arrive.
      if (cut) return;
      queue_.emplace(now + latency, Pending{&to, std::move(t)});
    };
  }
  bool cut = false;

  // Offer from a, answer from b, optionally edited on the way.
  void negotiate(std::function<void(std::string&)> edit_answer = {}) {
    auto offer = a.conn->create_offer();
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(offer) << offer.error();
    auto answer = b.conn->accept_offer(*offer);
    ASSERT_TRUE(answer) << answer.error();
    // Only a sees the edit: b keeps the state that belongs to its own answer.
    if (edit_answer) edit_answer(*answer);
    auto r = a.conn->accept_answer(*answer);
    ASSERT_TRUE(r) << r.error();
  }

  // Negotiates with an answer whose media lines carry another certificate's fingerprint.
  void negotiate_with_foreign_fingerprint() {
    auto other = *Certificate::generate();
    negotiate([&](std::string& answer) {
      auto sd = *SessionDescription::parse(answer);
      // a is now told to expect a certificate other than the one b described in its answer.
      for (auto& m : sd.media) m.fingerprint = other->fingerprint();
      answer = sd.to_string();
    });
  }

 private:
  struct Pending {
    Peer* to;
    Transmit t;
  };
  std::multimap<Instant, Pending> queue_;

  // With nothing queued this gives the same one-hour limit as drain, so it does not shorten the
  // step.
  Instant pending_at() const { return queue_.empty() ? now + 1h : queue_.begin()->first; }
  void deliver_due() {
    while (!queue_.empty() && queue_.begin()->first <= now) {
      auto node = queue_.extract(queue_.begin());
      Pending& p = node.mapped();
      p.to->conn->handle_receive(now, p.t.data, p.t.source, p.t.destination);
    }
  }

  void record(Peer& p, Event e) {
    // These checks only read e. The chain after them moves it into one list, so it has to come
    // last.
    if (auto* s = std::get_if<event::IceStateChanged>(&e)) p.ice_states.push_back(s->state);
    if (std::holds_alternative<event::Connected>(e)) p.connected = true;
    if (auto* err = std::get_if<event::Error>(&e); err && err->fatal) p.fatal = err->message;
    if (auto* m = std::get_if<event::MediaReceived>(&e)) p.media.push_back(*m);
    else if (auto* v = std::get_if<event::VideoFrameReceived>(&e)) p.video.push_back(std::move(*v));
    else p.events.push_back(std::move(e));
  }
};

}  // namespace zuna::rtc::testing
