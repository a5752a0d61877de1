// The gateway connection: one long-lived task per link that opens the WebSocket (12 s bound),
// pumps it until it ends, reports every opening, frame and closing to the store, and connects
// again after a jittered, growing delay that is never shorter than the server's requested wait.
//
// Decisions:
// - The outbound queue is zuna's one channel type; the task waits on it through the channel's
//   waker hook, which wakes the task's Sleeper on its strand. The whole task runs on one strand,
//   so its state needs no locks; only GatewayShared crosses threads.
// - The pump never cancels a WebSocket read half-way (that would lose the stream's framing): one
//   read is kept in flight and its completion wakes the loop, which then picks, in a fresh random
//   order, among the queue, the finished read and the ping tick.
// - "reconnect" sends a close frame and waits at most 1 s for the peer's answer before releasing
//   the socket, so a peer that never answers cannot hold the task.
// - Time comes from a WaitClock (gateway_timer.hpp), randomness from zuna::Random, the TLS
//   context from GatewayOptions; production uses the steady clock, the OS-seeded source and the
//   built-in public roots with a server-name check.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "zuna-base/src/channel.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store_event.hpp"

namespace boost::asio::ssl {
class context;
}

namespace zuna {

struct GatewayOutbound {
  // One serialised JSON message, sent as one text frame.
  struct Text {
    std::string text;
  };
  // Close the socket and connect again.
  struct Reconnect {};
  std::variant<Text, Reconnect> item;
};

struct GatewayShared {
  std::atomic<bool> open{false};              // written only by the task
  std::atomic<uint64_t> retry_after_ms{0};    // written by the store, swapped to 0 by the task
};

// Carries events to the store; called only from the task, never blocks.
using GatewayReport = std::function<void(GatewayEvent)>;

// Wraps each event as StoreEvent::Gateway and sends it on a clone of the store's sender; without
// a sender every event is dropped. A closed receiver drops the event silently.
GatewayReport forward_gateway_event(std::optional<StoreEventSender> events);

struct GatewayOptions {
  std::shared_ptr<gateway::WaitClock> clock;          // default: the steady clock
  std::shared_ptr<Random> random;                     // default: zuna::default_random()
  std::shared_ptr<boost::asio::ssl::context> tls;     // default: built-in roots, peer verified
};

class GatewayLink {
 public:
  // Creates the queue and the shared record and spawns gateway::run, detached, on `ex`.
  static GatewayLink start(boost::asio::any_io_executor ex, std::string url, GatewayReport report,
                           GatewayOptions options = {});

  // Queues one message as compact JSON while the socket is open; otherwise does nothing.
  void send(const boost::json::value& message) const;
  // A refused session: keep the server's wait, then ask for a new connection.
  void request_reconnect(uint64_t wait_ms) const;
  // A fresh connect on an existing link: no server wait, connect again at once.
  void reconnect() const;
  bool is_open() const { return shared_->open.load(); }
  const std::shared_ptr<GatewayShared>& shared() const { return shared_; }

 private:
  GatewayLink(Sender<GatewayOutbound> tx, std::shared_ptr<GatewayShared> shared)
      : tx_(std::move(tx)), shared_(std::move(shared)) {}
  Sender<GatewayOutbound> tx_;
  std::shared_ptr<GatewayShared> shared_;
};

namespace gateway {

inline constexpr std::string_view kLogTarget = "zuna_core::gateway";
inline constexpr std::chrono::seconds kOpenDeadline{12};
inline constexpr std::chrono::seconds kPingPeriod{20};
inline constexpr std::chrono::seconds kSilenceLimit{45};
inline constexpr std::chrono::seconds kLastingConnection{10};

// The backoff before the server's wait is applied: 600 ms << min(attempts, 4) capped at 8000,
// times a factor in [0.5, 1.5), plus a spread in [0, 3000) ms when attempts is 0.
uint64_t reconnect_delay_ms(uint32_t attempts, Random& random);

struct Url {
  bool tls = false;
  std::string host;  // without brackets for IPv6
  std::string port;
  std::string target;  // path and query, at least "/"
};
std::expected<Url, std::string> parse_url(std::string_view url);

// The connection task. Ends only once the queue has no sender left and the task is waiting.
boost::asio::awaitable<void> run(std::string url, Receiver<GatewayOutbound> outbound,
                                 std::shared_ptr<GatewayShared> shared, GatewayReport report,
                                 GatewayOptions options = {});

// Client TLS context with the built-in public roots; the system store is not read.
std::shared_ptr<boost::asio::ssl::context> builtin_tls_context();

}  // namespace gateway
}  // namespace zuna
