// The TURN client: one TLS connection to the server, the two-step Allocate with long-term
// credentials, the first permission, then three tasks on that connection (reader, forwarder,
// writer) that carry the session's datagrams until the session drops the handle or the
// connection ends.
//
// Every wait (the 6 s limits, the TLS handshake's `kTlsHandshakeLimit`, the 240 s refresh, the
// 200 ms probe) runs on the session's wait clock, and the queuing instants of large datagrams
// too, so a fake clock drives them in tests.
#pragma once

#include "zuna-base/src/channel.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/turn/codec.hpp"
#include "zuna-media/src/turn/server.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zuna::turn {

// Counters shared by the relay's tasks and the session's pacer.
struct RelayStats {
  std::atomic<uint64_t> large_queued_bytes{0};
  std::atomic<uint32_t> keepalive_rtt_ms{0};
  std::atomic<uint32_t> keepalive_count{0};
  std::atomic<uint32_t> train_request_bytes{0};  // set by the session, taken by the writer
  std::atomic<uint32_t> train_rtt_ms{0};
  std::atomic<uint32_t> train_count{0};
  // Set by the session's pacer from the path's rate, taken by the writer before each batch;
  // 0 until the pacer has ticked: the writer's full batch.
  std::atomic<uint32_t> batch_limit_bytes{0};
};

struct Datagram {
  SocketAddr addr;
  Bytes data;
};

struct LargeDatagram {
  Bytes data;
  size_t len = 0;
  SocketAddr dest;
  Instant queued{};
};

inline constexpr size_t kSmallDatagram = 300;
// The writer stops adding to a batch once it holds this much (or the pacer's smaller limit).
inline constexpr size_t kFullBatch = 16384;
inline constexpr uint64_t kLargeQueueLimit = 4194304;
// A handshake not done by then fails "turn tls: tempo".
inline constexpr std::chrono::seconds kTlsHandshakeLimit{5};

struct RelayShared;

// The session's handle. Dropping it closes both queues, which ends the writer and with it the
// whole relay (the allocation is released first).
class TurnRelay {
 public:
  TurnRelay() = default;
  TurnRelay(TurnRelay&&) noexcept = default;
  TurnRelay& operator=(TurnRelay&&) noexcept = default;

  // Small datagrams (audio, control) go ahead of large ones (video), which are bounded by
  // 4 MiB queued and dropped once they have waited 3 s.
  void send(const SocketAddr& dest, Bytes datagram);
  // (source, datagram) pairs relayed from the peers; finished once the relay has ended.
  Receiver<Datagram>& received() { return received_; }
  const SocketAddr& relayed_address() const { return relayed_; }
  const std::shared_ptr<RelayStats>& stats() const { return stats_; }
  uint64_t dropped() const { return dropped_; }

 private:
  friend struct RelayStarter;
  SocketAddr relayed_;
  Sender<Datagram> small_;
  Sender<LargeDatagram> large_;
  Receiver<Datagram> received_;
  std::shared_ptr<RelayStats> stats_;
  std::shared_ptr<WaitClock> clock_;
  uint64_t dropped_ = 0;
};

using AllocateResult = std::expected<TurnRelay, std::string>;

// Lets the owner of an allocation attempt end it at any step, before that step's own limit.
class AllocationCancel {
 public:
  void cancel();
  bool cancelled() const;
  // The attempt's wake-up; called at once when already cancelled.
  void set_waker(std::function<void()> wake);

 private:
  mutable std::mutex mu_;
  bool cancelled_ = false;
  std::function<void()> wake_;
};

struct AllocateOptions {
  std::shared_ptr<WaitClock> clock;  // default: the steady clock
  // The TLS client context; default: the built-in public roots, TLS 1.2 and 1.3. Tests inject
  // one that trusts their own CA. Peer and host checks are switched on either way.
  std::shared_ptr<boost::asio::ssl::context> tls;
  std::shared_ptr<AllocationCancel> cancel;
};

std::shared_ptr<boost::asio::ssl::context> default_tls_context();

struct TurnClient {
  // Runs on the relay's executor (the media runtime's one worker, or a strand of it); the three
  // relay tasks are started there too.
  static boost::asio::awaitable<AllocateResult> allocate(TurnServer server, SocketAddr peer,
                                                         AllocateOptions options);
};

// An allocation running as its own task. The result arrives once on `result`; dropping this
// before then abandons the attempt (and a relay that arrives after is dropped with the channel).
struct PendingRelay {
  Receiver<AllocateResult> result;
  std::shared_ptr<AllocationCancel> cancel;
  PendingRelay() = default;
  PendingRelay(PendingRelay&&) noexcept = default;
  PendingRelay& operator=(PendingRelay&& o) noexcept {
    if (cancel) cancel->cancel();
    result = std::move(o.result);
    cancel = std::move(o.cancel);
    return *this;
  }
  ~PendingRelay() {
    if (cancel) cancel->cancel();
  }
};
PendingRelay start_allocation(boost::asio::any_io_executor ex, TurnServer server, SocketAddr peer,
                              AllocateOptions options);

}  // namespace zuna::turn
