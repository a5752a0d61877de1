#include "zuna-media/src/turn/relay.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/net/streams.hpp"
#include "zuna-base/src/tls_roots.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <optional>

namespace zuna::turn {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace stun = rtc::stun;
using boost::system::error_code;
using namespace std::chrono_literals;

constexpr std::string_view kLog = "zuna_media::turn";
constexpr auto kStepLimit = 6s;
constexpr auto kRefreshPeriod = 240s;
constexpr auto kKeepalivePeriod = 200ms;
constexpr auto kLargeMaxAge = 3s;
constexpr size_t kWriteBuffer = 18432;

auto with(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// The connection and what its asynchronous steps leave behind. Shared with a step that may
// still be running after the attempt gave up on it.
struct Conn {
  Conn(asio::any_io_executor ex, std::shared_ptr<ssl::context> c)
      : ctx(std::move(c)), stream(ex, *ctx), resolver(ex) {}
  std::shared_ptr<ssl::context> ctx;
  net::TlsStream stream;
  asio::ip::tcp::resolver resolver;
  error_code ec;
  Bytes frame;

  void close() {
    error_code ignored;
    resolver.cancel();
    beast::get_lowest_layer(stream).socket().close(ignored);
  }
};

asio::awaitable<void> read_frame(net::TlsStream& s, Bytes& out, error_code& ec) {
  out.resize(4);
  co_await asio::async_read(s, asio::buffer(out.data(), 4), with(ec));
  if (ec) co_return;
  size_t rest = frame_rest(std::span<const uint8_t, 4>(out.data(), 4));
  out.resize(4 + rest);
  if (rest) co_await asio::async_read(s, asio::buffer(out.data() + 4, rest), with(ec));
}

asio::awaitable<void> write_all(net::TlsStream& s, const Bytes& b, error_code& ec) {
  co_await asio::async_write(s, asio::buffer(b), with(ec));
}

template <class F>
asio::awaitable<void> hold(F f) {
  co_await f();
}

enum class StepEnd { done, timed_out, cancelled };

// Runs one step as its own task and waits for it until `deadline` (none: no limit) or until the
// attempt is cancelled; either of those closes the connection, which ends the step too.
template <class F>
asio::awaitable<StepEnd> run_step(Sleeper& sleeper, AllocationCancel* cancel, std::optional<Instant> deadline,
                                  const std::shared_ptr<Conn>& conn, F f) {
  auto ex = co_await asio::this_coro::executor;
  auto done = std::make_shared<bool>(false);
  auto wake = sleeper.waker();
  auto body = hold(std::move(f));
  asio::co_spawn(ex, std::move(body), [done, wake, conn](std::exception_ptr e) {
    if (e && !conn->ec) conn->ec = asio::error::fault;
    *done = true;
    wake();
  });
  for (;;) {
    if (*done) co_return StepEnd::done;
    if (cancel && cancel->cancelled()) {
      conn->close();
      co_return StepEnd::cancelled;
    }
    if (deadline && sleeper.now() >= *deadline) {
      conn->close();
      co_return StepEnd::timed_out;
    }
    co_await sleeper.wait_until(deadline);
  }
}

uint64_t micros_since(Instant from, Instant now) {
  if (now < from) return 0;
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now - from).count());
}

struct Unit {};

}  // namespace

// The state the three relay tasks share.
struct RelayShared {
  std::shared_ptr<Conn> conn;
  std::shared_ptr<WaitClock> clock;
  std::shared_ptr<RelayStats> stats;
  std::mutex creds_mu;
  TurnCredentials creds;
  std::mutex slot_mu;
  std::optional<SocketAddr> channel_peer;
  std::atomic<bool> channel_bound{false};
  SocketAddr permission_peer;
  Instant reference{};
  bool stopping = false;  // the writer has ended; touched only on the relay's executor

  TurnCredentials credentials() {
    std::lock_guard l(creds_mu);
    return creds;
  }
  std::optional<SocketAddr> bound_peer() {
    std::lock_guard l(slot_mu);
    return channel_peer;
  }
};

namespace {

void ensure_channel_bind(RelayShared& s, const SocketAddr& dest, Bytes& out) {
  std::lock_guard l(s.slot_mu);
  if (s.channel_peer) return;
  s.channel_peer = dest;
  std::lock_guard c(s.creds_mu);
  Bytes req = channel_bind_request(dest, s.creds);
  out.insert(out.end(), req.begin(), req.end());
}

void encode_datagram(RelayShared& s, Bytes& out, const SocketAddr& dest, std::span<const uint8_t> data,
                     bool bound) {
  bool channel = false;
  if (bound) {
    std::lock_guard l(s.slot_mu);
    channel = s.channel_peer && *s.channel_peer == dest;
  }
  if (channel) append_channel_data(out, data);
  else append_send_indication(out, dest, data);
}

// Bytes the kernel holds that have not gone out yet (0 when it cannot tell).
size_t kernel_unsent(RelayShared& s) {
  int n = 0;
  if (::ioctl(beast::get_lowest_layer(s.conn->stream).socket().native_handle(), SIOCOUTQNSD, &n) != 0 || n < 0)
    return 0;
  return size_t(n);
}

void append(Bytes& out, const Bytes& msg) { out.insert(out.end(), msg.begin(), msg.end()); }

void renew(RelayShared& s, Bytes& out, bool refresh) {
  auto peer = s.bound_peer();
  std::lock_guard c(s.creds_mu);
  if (refresh) append(out, refresh_request(600, s.creds));
  append(out, create_permission_request(s.permission_peer, s.creds));
  if (peer) append(out, channel_bind_request(*peer, s.creds));
}

void subtract_queued(RelayStats& st, uint64_t len) {
  uint64_t cur = st.large_queued_bytes.load();
  while (!st.large_queued_bytes.compare_exchange_weak(cur, cur > len ? cur - len : 0)) {
  }
}

// A large datagram taken from its queue: sent unless it has waited too long.
void take_large(RelayShared& s, Bytes& out, LargeDatagram& item, bool ensure) {
  subtract_queued(*s.stats, item.len);
  if (s.clock->now() - item.queued >= kLargeMaxAge) return;
  if (ensure) ensure_channel_bind(s, item.dest, out);
  encode_datagram(s, out, item.dest, item.data, s.channel_bound.load());
}

asio::awaitable<void> writer_task(std::shared_ptr<RelayShared> s, Receiver<Datagram> small,
                                  Receiver<LargeDatagram> large, Receiver<Unit> stale) {
  auto ex = co_await asio::this_coro::executor;
  Sleeper sleeper(ex, s->clock);
  auto wake = sleeper.waker();
  small.set_waker(wake);
  large.set_waker(wake);
  stale.set_waker(wake);
  WaitClock& clock = *s->clock;
  Instant next_refresh = clock.now() + kRefreshPeriod;
  Instant next_keepalive = clock.now();
  Bytes buf;
  buf.reserve(kWriteBuffer);
  bool large_open = true;
  uint32_t train_left = 0;  // probes of the current train still to write
  uint64_t train_micros = 0;
  // Both of these follow the kernel and the link, in real time whatever the session's clock says.
  using Steady = std::chrono::steady_clock;
  Steady::time_point video_at{};
  asio::steady_timer drain_timer(ex);
  auto drain_armed = std::make_shared<bool>(false);
  for (;;) {
    size_t limit = s->stats->batch_limit_bytes.load();
    const bool paced = limit != 0;
    if (!paced || limit > kFullBatch) limit = kFullBatch;
    const auto batch_time = [limit](size_t bytes) {
      return std::chrono::microseconds(int64_t(bytes * 40'000 / limit));
    };
    // Video goes to the kernel at the batch's rate in halves of it, so that what waits there in
    // front of voice grows by half a batch between two voice packets, never by 16 KB at once;
    // a link that has taken everything handed to it (nothing unsent) does not hold video back.
    const auto steady_now = Steady::now();
    const bool early = paced && steady_now < video_at;
    const size_t unsent = paced && (early || train_left > 0) ? kernel_unsent(*s) : 0;
    const bool link_idle = early && unsent == 0;
    const bool video_room = !early || link_idle;
    // A train goes as fast as the link takes it, in halves of a batch, each once the kernel
    // holds less than half a batch: voice then waits behind one batch of it, not 16 KB.
    const bool train_room = unsent <= limit / 2;
    if (train_left == 0) {
      if (uint32_t bytes = s->stats->train_request_bytes.exchange(0)) {
        train_left = train_probe_count(bytes);
        train_micros = micros_since(s->reference, clock.now());
      }
    }
    bool any = false;
    if (auto d = small.try_recv()) {
      ensure_channel_bind(*s, d->addr, buf);
      encode_datagram(*s, buf, d->addr, d->data, s->channel_bound.load());
      any = true;
    } else if (small.is_finished()) {
      break;
    }
    if (stale.try_recv()) {
      renew(*s, buf, false);
      any = true;
    } else if (stale.is_finished()) {
      break;
    }
    Instant now = clock.now();
    if (now >= next_refresh) {
      renew(*s, buf, true);
      next_refresh = now + kRefreshPeriod;
      any = true;
    }
    if (now >= next_keepalive) {
      append(buf, binding_probe(tagged_id(ProbeTag::keepalive, micros_since(s->reference, now))));
      // A late tick delays the next one rather than bunching them.
      next_keepalive = now + kKeepalivePeriod;
      any = true;
    }
    // No video while a train is going out: the train's time back measures the path only if
    // nothing but small datagrams come between its probes.
    const bool video_now = large_open && video_room && train_left == 0;
    const size_t before_video = buf.size();
    if (video_now) {
      if (auto item = large.try_recv()) {
        take_large(*s, buf, *item, true);
        any = true;
      } else if (large.is_finished()) {
        large_open = false;
      }
    }
    const bool train_now = train_left > 0 && train_room;
    if (!any && !train_now) {
      std::optional<Steady::duration> later;
      if (train_left > 0) later = batch_time(unsent - limit / 2);
      else if (!video_room) later = video_at - steady_now;
      if (later && !*drain_armed) {
        *drain_armed = true;
        drain_timer.expires_after(std::clamp<Steady::duration>(*later, 1ms, 20ms));
        drain_timer.async_wait([drain_armed, wake](error_code) {
          *drain_armed = false;
          wake();
        });
      }
      co_await sleeper.wait_until(std::min(next_refresh, next_keepalive));
      continue;
    }
    // While a batch is being written nothing else goes out, voice included: on a slow path a
    // full batch would hold it for longer than a voice packet may wait.
    bool closed = false;
    const size_t train_cap = buf.size() + limit / 2;
    while (buf.size() < limit) {
      if (auto d = small.try_recv()) {
        encode_datagram(*s, buf, d->addr, d->data, s->channel_bound.load());
        continue;
      }
      if (small.is_finished()) {
        closed = true;
        break;
      }
      if (train_now) {
        // The train's last probe carries the instant the train began: its answer times the
        // whole train.
        if (train_left == 0 || buf.size() >= train_cap) break;
        if (--train_left > 0) append_padded_probe(buf, stun::new_transaction_id());
        else append_padded_probe(buf, tagged_id(ProbeTag::train, train_micros));
        continue;
      }
      if (!video_now || !large_open || buf.size() >= before_video + limit / 2) break;
      auto item = large.try_recv();
      if (!item) break;
      take_large(*s, buf, *item, false);
    }
    if (paced && video_now && buf.size() > before_video)
      video_at = (link_idle ? steady_now : std::max(video_at, steady_now)) + batch_time(buf.size() - before_video);
    if (!buf.empty()) {
      error_code ec;
      co_await write_all(s->conn->stream, buf, ec);
      if (ec) break;
      buf.clear();
    }
    if (closed) break;
  }
  // Release the allocation, then stop the reader; both may fail on a dead connection.
  Bytes release = refresh_request(0, s->credentials());
  error_code ec;
  co_await write_all(s->conn->stream, release, ec);
  s->stopping = true;
  beast::get_lowest_layer(s->conn->stream).socket().cancel(ec);
}

asio::awaitable<void> reader_task(std::shared_ptr<RelayShared> s, Sender<Datagram> incoming,
                                  Sender<Unit> stale) {
  Bytes frame;
  while (!s->stopping) {
    error_code ec;
    co_await read_frame(s->conn->stream, frame, ec);
    if (ec || s->stopping) break;
    if (is_channel_data(frame)) {
      auto peer = s->bound_peer();
      uint16_t channel = uint16_t((frame[0] << 8) | frame[1]);
      size_t len = size_t((frame[2] << 8) | frame[3]);
      if (!peer || channel != kChannel || frame.size() < 4 + len) continue;
      incoming.send({*peer, Bytes(frame.begin() + 4, frame.begin() + 4 + long(len))});
      continue;
    }
    auto m = stun::decode_message(frame);
    if (!m) continue;
    if (m->method == stun::method::binding && m->cls == stun::Class::success) {
      auto tag = read_tagged_id(m->transaction);
      if (!tag) continue;
      auto rtt = probe_rtt_ms(tag->micros, micros_since(s->reference, s->clock->now()));
      if (!rtt) continue;
      if (tag->tag == ProbeTag::keepalive) {
        s->stats->keepalive_rtt_ms.store(*rtt);
        s->stats->keepalive_count.fetch_add(1);
      } else {
        s->stats->train_rtt_ms.store(*rtt);
        s->stats->train_count.fetch_add(1);
      }
    } else if (m->method == stun::method::data && m->cls == stun::Class::indication) {
      auto from = m->xor_address(stun::attr::xor_peer_address);
      const auto* data = m->find(stun::attr::data);
      if (!from || !data) continue;
      incoming.send({*from, data->value});
    } else if (m->method == stun::method::channel_bind && m->cls == stun::Class::success) {
      log::debug(kLog, "turn: canal ligado");
      incoming.send({SocketAddr{}, {}});
    } else if (m->cls == stun::Class::error) {
      int code = m->error_code().value_or(0);
      if (const auto* nonce = m->find(stun::attr::nonce)) {
        std::lock_guard l(s->creds_mu);
        s->creds.nonce = nonce->value;
      }
      log::warn_fields(kLog, "turn: pedido recusado",
                       {{"code", std::to_string(code)}, {"method", std::to_string(m->method)}});
      if (code == 438) stale.send({});
    }
  }
}

asio::awaitable<void> forward_task(std::shared_ptr<RelayShared> s, Receiver<Datagram> incoming,
                                   Sender<Datagram> out) {
  auto ex = co_await asio::this_coro::executor;
  Sleeper sleeper(ex, s->clock);
  incoming.set_waker(sleeper.waker());
  for (;;) {
    auto items = incoming.drain();
    for (auto& d : items) {
      if (d.data.empty() && d.addr.port == 0) {
        s->channel_bound.store(true);
        continue;
      }
      out.send(std::move(d));
    }
    if (!items.empty()) continue;
    if (incoming.is_finished()) break;
    co_await sleeper.wait_until(std::nullopt);
  }
}

void log_failure(std::exception_ptr e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    log::error(kLog, "turn: tarefa falhou: {}", x.what());
  } catch (...) {
    log::error(kLog, "turn: tarefa falhou");
  }
}

}  // namespace

void AllocationCancel::cancel() {
  std::function<void()> w;
  {
    std::lock_guard l(mu_);
    cancelled_ = true;
    w = wake_;
  }
  if (w) w();
}

bool AllocationCancel::cancelled() const {
  std::lock_guard l(mu_);
  return cancelled_;
}

void AllocationCancel::set_waker(std::function<void()> wake) {
  bool now;
  {
    std::lock_guard l(mu_);
    wake_ = wake;
    now = cancelled_;
  }
  if (now && wake) wake();
}

void TurnRelay::send(const SocketAddr& dest, Bytes datagram) {
  if (datagram.size() <= kSmallDatagram) {
    small_.send({dest, std::move(datagram)});
    return;
  }
  if (!stats_) return;
  if (stats_->large_queued_bytes.load() > kLargeQueueLimit) {
    ++dropped_;
    if (std::has_single_bit(dropped_))
      log::info_fields(kLog, "turn: fila de vídeo cheia, descartado", {{"dropped", std::to_string(dropped_)}});
    return;
  }
  size_t len = datagram.size();
  stats_->large_queued_bytes.fetch_add(len);
  if (!large_.send({std::move(datagram), len, dest, clock_->now()})) subtract_queued(*stats_, len);
}

std::shared_ptr<ssl::context> default_tls_context() {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
  tls::load_builtin_roots(ctx->native_handle());
  return ctx;
}

struct RelayStarter {
  static TurnRelay start(asio::any_io_executor ex, std::shared_ptr<RelayShared> s, SocketAddr relayed) {
    auto [small_tx, small_rx] = channel<Datagram>();
    auto [large_tx, large_rx] = channel<LargeDatagram>();
    auto [in_tx, in_rx] = channel<Datagram>();
    auto [out_tx, out_rx] = channel<Datagram>();
    auto [stale_tx, stale_rx] = channel<Unit>();
    TurnRelay r;
    r.relayed_ = relayed;
    r.small_ = std::move(small_tx);
    r.large_ = std::move(large_tx);
    r.received_ = std::move(out_rx);
    r.stats_ = s->stats;
    r.clock_ = s->clock;
    asio::co_spawn(ex, reader_task(s, std::move(in_tx), std::move(stale_tx)), log_failure);
    asio::co_spawn(ex, forward_task(s, std::move(in_rx), std::move(out_tx)), log_failure);
    asio::co_spawn(ex, writer_task(s, std::move(small_rx), std::move(large_rx), std::move(stale_rx)),
                   log_failure);
    return r;
  }
};

asio::awaitable<AllocateResult> TurnClient::allocate(TurnServer server, SocketAddr peer, AllocateOptions o) {
  auto ex = co_await asio::this_coro::executor;
  auto clock = o.clock ? o.clock : system_wait_clock();
  Sleeper sleeper(ex, clock);
  AllocationCancel* cancel = o.cancel.get();
  if (cancel) cancel->set_waker(sleeper.waker());
  auto conn = std::make_shared<Conn>(ex, o.tls ? o.tls : default_tls_context());
  auto fail = [&](std::string text) -> AllocateResult {
    conn->close();
    return std::unexpected(std::move(text));
  };
  std::string host = server.host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  // 1. Connect, to each resolved address in turn, within 6 s. Asio resolves on its own thread.
  auto connect = [conn, host, port = std::to_string(server.port)]() -> asio::awaitable<void> {
    auto results = co_await conn->resolver.async_resolve(host, port, with(conn->ec));
    if (conn->ec) co_return;
    co_await net::connect(beast::get_lowest_layer(conn->stream), results, conn->ec);
  };
  auto end = co_await run_step(sleeper, cancel, clock->now() + kStepLimit, conn, std::move(connect));
  if (end == StepEnd::cancelled) co_return fail("turn: cancelado");
  if (end == StepEnd::timed_out) co_return fail("turn: tempo");
  if (conn->ec) co_return fail("turn: " + conn->ec.message());

  // 2. Small kernel buffers, so that the writer's own queues decide what goes first.
  auto& sock = beast::get_lowest_layer(conn->stream).socket();
  error_code ec;
  sock.set_option(asio::ip::tcp::no_delay(true), ec);
  int lowat = 16384;
  if (::setsockopt(sock.native_handle(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowat, sizeof lowat) != 0)
    log::debug(kLog, "turn: TCP_NOTSENT_LOWAT recusado");

  // 3. TLS: the name goes in SNI; an address literal is checked against the certificate's
  // addresses instead.
  SSL* ssl_handle = conn->stream.native_handle();
  SSL_set_min_proto_version(ssl_handle, TLS1_2_VERSION);
  error_code literal;
  asio::ip::make_address(host, literal);
  if (literal && !SSL_set_tlsext_host_name(ssl_handle, host.c_str()))
    co_return fail("turn: nome de servidor inválido");
  conn->stream.set_verify_mode(ssl::verify_peer);
  conn->stream.set_verify_callback(ssl::host_name_verification(host));
  // A server that takes the connection and never answers the handshake (a plain port) would
  // otherwise hold the attempt until its owner gives up.
  auto handshake = [conn]() -> asio::awaitable<void> {
    co_await net::tls_handshake(conn->stream, ssl::stream_base::client, conn->ec);
  };
  end = co_await run_step(sleeper, cancel, clock->now() + kTlsHandshakeLimit, conn, std::move(handshake));
  if (end == StepEnd::cancelled) co_return fail("turn: cancelado");
  if (end == StepEnd::timed_out) co_return fail("turn tls: tempo");
  if (conn->ec) co_return fail("turn tls: " + conn->ec.message());

  // One request written whole, then one answer read within 6 s.
  auto exchange = [&](Bytes request) -> asio::awaitable<std::optional<std::string>> {
    auto write = [conn, request = std::move(request)]() -> asio::awaitable<void> {
      co_await write_all(conn->stream, request, conn->ec);
    };
    auto end = co_await run_step(sleeper, cancel, std::nullopt, conn, std::move(write));
    if (end != StepEnd::done) co_return "turn: cancelado";
    if (conn->ec) co_return conn->ec.message();
    auto read = [conn]() -> asio::awaitable<void> { co_await read_frame(conn->stream, conn->frame, conn->ec); };
    end = co_await run_step(sleeper, cancel, clock->now() + kStepLimit, conn, std::move(read));
    if (end == StepEnd::cancelled) co_return "turn: cancelado";
    if (end == StepEnd::timed_out) co_return "turn: sem resposta";
    if (conn->ec) co_return conn->ec.message();
    co_return std::nullopt;
  };

  // 4-5. The unauthenticated Allocate only fetches the challenge.
  if (auto err = co_await exchange(allocate_request(nullptr))) co_return fail(*err);
  auto challenge = stun::decode_message(conn->frame);
  if (!challenge) co_return fail("turn: resposta ilegível");
  const auto* realm = challenge->find(stun::attr::realm);
  if (!realm) co_return fail("turn: sem realm");
  const auto* nonce = challenge->find(stun::attr::nonce);
  if (!nonce) co_return fail("turn: sem nonce");

  // 6-8. The authenticated Allocate.
  auto creds = make_credentials(server.username, realm->value, nonce->value, server.credential);
  if (auto err = co_await exchange(allocate_request(&creds))) co_return fail(*err);
  auto answer = stun::decode_message(conn->frame);
  if (!answer) co_return fail("turn: resposta ilegível");
  if (answer->method != stun::method::allocate || answer->cls != stun::Class::success)
    co_return fail("turn: alocação recusada (" + std::to_string(answer->error_code().value_or(0)) + ")");
  const auto* relayed_attr = answer->find(stun::attr::xor_relayed_address);
  if (!relayed_attr) co_return fail("turn: sem endereço");
  auto relayed = stun::decode_xor_address(relayed_attr->value, answer->transaction);
  if (!relayed) co_return fail("turn: endereço ilegível");

  // 9. The first permission; its answer goes to the reader.
  auto write = [conn, request = create_permission_request(peer, creds)]() -> asio::awaitable<void> {
    co_await write_all(conn->stream, request, conn->ec);
  };
  end = co_await run_step(sleeper, cancel, std::nullopt, conn, std::move(write));
  if (end != StepEnd::done) co_return fail("turn: cancelado");
  if (conn->ec) co_return fail(conn->ec.message());

  // 10. The relay.
  auto shared = std::make_shared<RelayShared>();
  shared->conn = conn;
  shared->clock = clock;
  shared->stats = std::make_shared<RelayStats>();
  shared->creds = std::move(creds);
  shared->permission_peer = peer;
  shared->reference = clock->now();
  co_return RelayStarter::start(ex, std::move(shared), *relayed);
}

namespace {
asio::awaitable<void> run_allocation(Sender<AllocateResult> out, TurnServer server, SocketAddr peer,
                                     AllocateOptions o) {
  auto result = co_await TurnClient::allocate(std::move(server), peer, std::move(o));
  out.send(std::move(result));  // a session that has gone drops the relay with it
}
}  // namespace

PendingRelay start_allocation(asio::any_io_executor ex, TurnServer server, SocketAddr peer, AllocateOptions o) {
  if (!o.cancel) o.cancel = std::make_shared<AllocationCancel>();
  auto [tx, rx] = channel<AllocateResult>();
  PendingRelay p;
  p.result = std::move(rx);
  p.cancel = o.cancel;
  asio::co_spawn(ex, run_allocation(std::move(tx), std::move(server), peer, std::move(o)), log_failure);
  return p;
}

}  // namespace zuna::turn
