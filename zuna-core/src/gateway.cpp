/*
 * Keeps a WebSocket connection to the gateway and reopens it whenever it ends. A link puts
 * outgoing texts and reconnect requests on a channel; a coroutine on a strand takes them, and
 * hands parsed frames and opened or closed events to the report callback. Its loop parses the URL,
 * opens a stream under a deadline, pumps it until something ends it, then waits with growing
 * delays before the next attempt. The link and the coroutine also share an open flag, which
 * decides whether texts are queued, and a requested wait, which the next delay consumes.
 */
#include "zuna-core/src/gateway.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/deadline.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/net/streams.hpp"
#include "zuna-base/src/tls_roots.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/frame_parse.hpp"

namespace zuna {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Without a sender the result is a callable that does nothing, so the connection code can report
// without checking. The outcome of a send is ignored.
GatewayReport forward_gateway_event(std::optional<StoreEventSender> events) {
  if (!events) return [](GatewayEvent) {};
  return [tx = std::move(*events)](GatewayEvent e) { (void)tx.send(StoreEvent::Gateway{std::move(e)}); };
}

// The coroutine is detached: nothing waits for it, and it ends by itself once the channel reports
// that it is finished and the loop notices during a wait between attempts.
GatewayLink GatewayLink::start(asio::any_io_executor ex, std::string url, GatewayReport report,
                               GatewayOptions options) {
  auto [tx, rx] = channel<GatewayOutbound>();
  auto shared = std::make_shared<GatewayShared>();
  asio::co_spawn(ex,
                 gateway::run(std::move(url), std::move(rx), shared, std::move(report),
                              std::move(options)),
                 asio::detached);
  return GatewayLink(std::move(tx), std::move(shared));
}

// A text sent while no connection is open is dropped here, not kept for the next one.
void GatewayLink::send(const boost::json::value& message) const {
  if (!shared_->open.load()) return;
  (void)tx_.send(GatewayOutbound{GatewayOutbound::Text{json::to_compact(message)}});
}

// The wait is stored before the message is queued, so the coroutine finds it when it handles the
// request.
void GatewayLink::request_reconnect(uint64_t wait_ms) const {
  shared_->retry_after_ms.store(wait_ms);
  (void)tx_.send(GatewayOutbound{GatewayOutbound::Reconnect{}});
}

void GatewayLink::reconnect() const { request_reconnect(0); }

namespace gateway {

// The nominal delay doubles from 600 ms up to 8000 and is scaled by a random factor from 0.5 to
// just under 1.5. With attempts at 3, 4800 gives 2400 to 7199 ms; from 4 on, 9600 is cut to 8000,
// giving 4000 to 11999. Attempt 0 adds up to 2999 ms more, which spreads out clients that lost the
// service together. Limiting the shift to 4 keeps it defined for any count.
uint64_t reconnect_delay_ms(uint32_t attempts, Random& random) {
  uint64_t nominal = std::min<uint64_t>(600ull << std::min<uint32_t>(attempts, 4), 8000);
  // 52 random bits give the fraction in [0, 1).
  double fraction = static_cast<double>(random.next_u64() >> 12) * 0x1p-52;
  auto delay = static_cast<uint64_t>(static_cast<double>(nominal) * (fraction + 0.5));
  if (attempts == 0) delay += random.next_u64() % 3000;
  return delay;
}

std::expected<Url, std::string> parse_url(std::string_view url) {
  Url u;
  std::string_view rest;
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::unexpected("URL sem esquema: " + std::string(url));
  std::string scheme(url.substr(0, scheme_end));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "wss") {
    u.tls = true;
  } else if (scheme != "ws") {
    return std::unexpected("esquema não suportado: " + scheme);
  }
  rest = url.substr(scheme_end + 3);
  auto auth_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, auth_end);
  std::string_view tail = auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);
  if (authority.find('@') != std::string_view::npos)
    return std::unexpected("URL com credenciais não é aceita");
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("endereço IPv6 inválido");
    u.host = std::string(authority.substr(1, close - 1));
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("porta inválida");
      port = after.substr(1);
    }
  } else {
    auto colon = authority.rfind(':');
    u.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (u.host.empty()) return std::unexpected("URL sem host");
  // Tokens and the identity secret travel on the gateway: in clear only inside this machine.
  if (!u.tls && !endpoints::is_loopback_host(u.host))
    return std::unexpected("ws:// sem TLS só é aceito para este computador: " + u.host);
  if (port.empty()) {
    u.port = u.tls ? "443" : "80";
  } else {
    // The length and digit tests come first, so std::stoul gets at most five digits and cannot
    // throw.
    if (port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(std::string(port)) > 65535)
      return std::unexpected("porta inválida");
    u.port = std::string(port);
  }
  // A fragment is not part of an HTTP request target, so it is cut off before the target is built.
  auto hash = tail.find('#');
  if (hash != std::string_view::npos) tail = tail.substr(0, hash);
  u.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  return u;
}

// Verifies the certificate chain against the built-in roots. The host name is checked separately,
// by the callback that open_steps installs on each stream.
std::shared_ptr<ssl::context> builtin_tls_context() {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  ctx->set_verify_mode(ssl::verify_peer);
  tls::load_builtin_roots(ctx->native_handle());
  return ctx;
}

namespace {

using net::PlainWs;
using net::TlsWs;

// How long a requested reconnect waits for the server's answer to the close frame.
constexpr std::chrono::seconds kCloseAnswerLimit{1};

// Closes the TCP socket directly, with no WebSocket or TLS farewell, so it does not wait for the
// peer. Operations still pending then complete with an error. Errors are ignored because the
// socket may already be closed.
void release(auto& ws) {
  error_code ec;
  beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(ws).socket().close(ec);
}

// The steps of one opening. Each step checks `abandoned` so a timed-out attempt cannot carry on
// (and reopen a socket) after the task has moved on.
struct OpenState {
  // Set when the spawned steps have ended, whether by success, error or exception.
  bool done = false;
  bool abandoned = false;
  std::string error;  // empty on success
};

// After a timeout this coroutine can outlive open_ws, so it takes the URL by value and shares
// ownership of the stream, the resolver and the state.
template <class Ws>
asio::awaitable<void> open_steps(std::shared_ptr<Ws> ws, std::shared_ptr<tcp::resolver> resolver,
                                 Url url, std::shared_ptr<OpenState> st) {
  error_code ec;
  auto results =
      co_await resolver->async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
  if (st->abandoned) co_return;
  if (ec) {
    st->error = "resolução de nome: " + ec.message();
    co_return;
  }
  co_await net::connect(beast::get_lowest_layer(*ws), results, ec);
  if (st->abandoned) co_return;
  if (ec) {
    st->error = "conexão TCP: " + ec.message();
    co_return;
  }
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    auto* ssl_handle = ws->next_layer().native_handle();
    error_code addr_ec;
    asio::ip::make_address(url.host, addr_ec);
    if (addr_ec && !SSL_set_tlsext_host_name(ssl_handle, url.host.c_str())) {
      st->error = "TLS: nome do servidor recusado";
      co_return;
    }
    // Must be set before the handshake: the chain check alone would accept a valid certificate
    // issued for another host.
    ws->next_layer().set_verify_callback(ssl::host_name_verification(url.host));
    co_await net::tls_handshake(ws->next_layer(), ssl::stream_base::client, ec);
    if (st->abandoned) co_return;
    if (ec) {
      st->error = "TLS: " + ec.message();
      co_return;
    }
  }
  ws->read_message_max(kMessageMax);
  // Only the standard handshake headers: Beast would add its own user agent otherwise.
  ws->set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.erase(beast::http::field::user_agent); }));
  // The port appears in the Host header only when it is not the scheme's default: "::1" with port
  // 8080 over ws becomes "[::1]:8080".
  bool default_port = url.port == (url.tls ? "443" : "80");
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  if (!default_port) host += ":" + url.port;
  co_await net::handshake(*ws, host, url.target, ec);
  if (st->abandoned) co_return;
  if (ec) st->error = "handshake: " + ec.message();
}

enum class Opening { open, failed, timed_out };

// Races the opening steps against one deadline. The steps run as a separate coroutine on the same
// strand, so this one can give up while a step is still pending, and plain flags are enough
// between them.
template <class Ws>
asio::awaitable<Opening> open_ws(std::shared_ptr<Ws> ws, const Url& url, Sleeper& sleeper,
                                 Instant deadline, std::string& error) {
  auto ex = co_await asio::this_coro::executor;
  auto resolver = std::make_shared<tcp::resolver>(ex);
  auto st = std::make_shared<OpenState>();
  auto wake = sleeper.waker();
  asio::co_spawn(ex, open_steps(ws, resolver, url, st), [st, wake](std::exception_ptr e) {
    // An exception must leave a text in error, because an empty one means the connection opened.
    if (e && st->error.empty()) st->error = "falha interna";
    st->done = true;
    wake();
  });
  // The sleeper can also be woken by the outgoing channel, so each wake-up checks the state again.
  // Completion is tested before the deadline: steps that have finished count even if the time has
  // just run out.
  while (!st->done) {
    if (sleeper.now() >= deadline) {
      st->abandoned = true;
      resolver->cancel();
      release(*ws);
      co_return Opening::timed_out;
    }
    co_await sleeper.wait_until(deadline);
  }
  if (!st->error.empty()) {
    error = st->error;
    co_return Opening::failed;
  }
  co_return Opening::open;
}

// What the pump keeps across the read in flight; shared with the read's completion.
struct ReadSlot {
  // The pending read writes into this buffer, so it lives in the shared slot and not in the pump's
  // own frame.
  beast::flat_buffer buffer;
  bool in_flight = false;
  // A read has completed and the pump has not handled its result yet.
  bool done = false;
  bool text = false;
  error_code ec;
  Instant last_received{};
};

// Affects only the reason that gets logged: an ending by the server, including TLS cut without its
// closing message, is told apart from a read error.
bool end_of_stream(const error_code& ec) {
  return ec == websocket::error::closed || ec == asio::error::eof ||
         ec == beast::http::error::end_of_stream || ec == ssl::error::stream_truncated;
}

// Which ready wait goes first needs no reproducible source: tests look at outcomes, not order.
size_t pick_index(size_t n) {
  // n must be at least 1, since n - 1 would wrap at zero; the pump waits instead of calling this
  // when nothing is ready.
  thread_local std::minstd_rand gen{std::random_device{}()};
  return std::uniform_int_distribution<size_t>(0, n - 1)(gen);
}

// Serves three sources on an open connection: outgoing items, the completed read and the ping
// timer. Each pass handles one ready source, and the returned text says why the connection ended;
// the caller compares it with "reconnect".
template <class Ws>
asio::awaitable<std::string> pump(std::shared_ptr<Ws> ws, Receiver<GatewayOutbound>& rx,
                                  const GatewayReport& report, Sleeper& sleeper) {
  auto slot = std::make_shared<ReadSlot>();
  WaitClock* clock = &sleeper.clock();
  slot->last_received = clock->now();
  Instant next_tick = slot->last_received + kPingPeriod;
  std::weak_ptr<ReadSlot> weak_slot = slot;
  // Pings, pongs and close frames count as signs of life too. The callback can outlive this
  // call (it lives in the stream), so it owns what it touches.
  ws->control_callback([weak_slot, clock = sleeper.clock_handle()](websocket::frame_type, beast::string_view) {
    if (auto s = weak_slot.lock()) s->last_received = clock->now();
  });
  auto wake = sleeper.waker();
  // Closing the socket makes a read in flight complete with an error. Its handler owns the slot
  // and the stream, so it may run after the pump has returned.
  auto finish = [&](std::string reason) {
    release(*ws);
    return reason;
  };

  for (;;) {
    // A stream allows one outstanding read at a time, and the next must not start before the
    // previous message has left the buffer.
    if (!slot->in_flight && !slot->done) {
      slot->in_flight = true;
      net::start_read(*ws, slot->buffer, [slot, ws, wake](error_code ec, std::size_t) {
        slot->in_flight = false;
        slot->done = true;
        slot->ec = ec;
        slot->text = ws->got_text();
        wake();
      });
    }
    // Codes of the ready sources: 0 for the channel, 1 for the read, 2 for the ping tick. Picking
    // at random among them keeps a busy source from starving the others.
    std::array<int, 3> ready{};
    size_t n = 0;
    if (!rx.empty() || rx.is_finished()) ready[n++] = 0;
    if (slot->done) ready[n++] = 1;
    if (clock->now() >= next_tick) ready[n++] = 2;
    if (n == 0) {
      co_await sleeper.wait_until(next_tick);
      continue;
    }
    int pick = ready[pick_index(n)];
    if (pick == 0) {
      auto item = rx.try_recv();
      // Nothing to take although the channel was ready means that it is finished.
      if (!item) co_return finish("fim");
      if (auto* text = std::get_if<GatewayOutbound::Text>(&item->item)) {
        error_code ec;
        co_await net::write_text(*ws, text->text, ec);
        if (ec) co_return finish("falha ao enviar");
      } else {
        error_code ec;
        websocket::stream_base::timeout limits{};
        // This limit also covers the closing handshake, so a silent server cannot hold up the
        // reconnect. The result of the close is ignored, as the socket is released either way.
        limits.handshake_timeout = kCloseAnswerLimit;
        limits.idle_timeout = websocket::stream_base::none();
        limits.keep_alive_pings = false;
        ws->set_option(limits);
        co_await net::close(*ws, websocket::close_code::none, ec);
        co_return finish("reconnect");
      }
    } else if (pick == 1) {
      slot->done = false;
      slot->last_received = clock->now();
      if (slot->ec) co_return finish(end_of_stream(slot->ec) ? "servidor fechou" : "erro de leitura");
      // Binary messages and texts that do not parse are dropped without ending the connection.
      if (slot->text) {
        auto data = slot->buffer.data();
        auto value = parse_frame(std::string_view(static_cast<const char*>(data.data()), data.size()));
        if (value) report(GatewayEvent{GatewayEvent::Frame{std::move(*value)}});
      }
      // Done after parsing, which views these bytes. Reads append to the buffer, so leftovers
      // would become the start of the next message.
      slot->buffer.consume(slot->buffer.size());
    } else {
      // Counting from the planned time keeps the pace steady; after a late wake-up, several ticks
      // may follow one another.
      next_tick += kPingPeriod;
      Instant now = clock->now();
      // Silence is judged only on ticks, so it can be noticed up to about one ping period after
      // the limit. The first comparison guards against a last reception later than this clock
      // reading.
      if (now > slot->last_received && now - slot->last_received > kSilenceLimit)
        co_return finish("sem resposta");
      error_code ec;
      co_await net::ping(*ws, ec);
      if (ec) co_return finish("falha no ping");
    }
  }
}

struct Task {
  std::string url;
  Receiver<GatewayOutbound> rx;
  std::shared_ptr<GatewayShared> shared;
  GatewayReport report;
  GatewayOptions options;
};

long long elapsed_ms(Instant from, Instant to) {
  if (to <= from) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

struct Session {
  std::optional<std::string> reason;  // absent when the attempt did not open
  // Meaningful only when reason is present.
  Instant opened_at{};
};

// One attempt and, when it opens, the pump.
template <class Ws>
asio::awaitable<Session> connect_and_pump(Task& t, const Url& url,
                                                             std::shared_ptr<Ws> ws, Sleeper& sleeper,
                                                             Instant start) {
  std::string error;
  // The deadline counts from the start of the attempt and covers name resolution, TCP, TLS and the
  // WebSocket handshake together.
  auto opening_task = open_ws(ws, url, sleeper, start + kOpenDeadline, error);
  auto opening = co_await std::move(opening_task);
  if (opening == Opening::timed_out) {
    log::warn(kLogTarget, "gateway demorou para abrir");
    // A failed attempt also reports Closed, so an observer can receive it with no Opened before
    // it.
    t.report(GatewayEvent{GatewayEvent::Closed{}});
    co_return Session{};
  }
  if (opening == Opening::failed) {
    log::warn_fields(kLogTarget, "gateway não abriu", {{"error", error}});
    t.report(GatewayEvent{GatewayEvent::Closed{}});
    co_return Session{};
  }
  log::debug_fields(kLogTarget, "gateway conectado",
                    {{"ms", std::to_string(elapsed_ms(start, sleeper.now()))}});
  // Whatever was queued before this socket existed was meant for no one.
  while (t.rx.try_recv()) {
  }
  // The open time is noted before the report goes out, so no observer of Opened can act
  // before the connection's age starts counting.
  Session session;
  session.opened_at = sleeper.now();
  // Set after the queue is emptied, or a text accepted by send could be thrown away with the old
  // ones, and before Opened is reported, so an observer can send at once.
  t.shared->open.store(true);
  t.report(GatewayEvent{GatewayEvent::Opened{}});
  auto pumping = pump(ws, t.rx, t.report, sleeper);
  session.reason = co_await std::move(pumping);
  co_return session;
}

// Runs attempts one after another until the channel is finished. The attempts counter drives the
// delay; a lasting connection or an immediate reconnect request during the wait sets it back to
// zero.
asio::awaitable<void> run_on_strand(Task t) {
  auto strand = co_await asio::this_coro::executor;
  Sleeper sleeper(strand, t.options.clock);
  // Lets a newly queued item interrupt both the pump's wait and the wait between attempts.
  t.rx.set_waker(sleeper.waker());
  uint32_t attempts = 0;
  for (;;) {
    Instant start = sleeper.now();
    log::debug_fields(kLogTarget, "conectando ao gateway", {{"url", t.url}});
    Session session;
    // A URL that is refused counts as a failed attempt: the loop reports it, waits and tries
    // again, so it still notices the end of the channel.
    auto url = parse_url(t.url);
    if (!url) {
      log::warn_fields(kLogTarget, "gateway não abriu", {{"error", url.error()}});
      t.report(GatewayEvent{GatewayEvent::Closed{}});
    } else if (url->tls) {
      auto ws = std::make_shared<TlsWs>(strand, *t.options.tls);
      auto attempt = connect_and_pump(t, *url, ws, sleeper, start);
      session = co_await std::move(attempt);
    } else {
      auto ws = std::make_shared<PlainWs>(strand);
      auto attempt = connect_and_pump(t, *url, ws, sleeper, start);
      session = co_await std::move(attempt);
    }
    if (session.reason) {
      // Cleared before Closed is reported, so a text sent in response to that event is dropped and
      // not queued.
      t.shared->open.store(false);
      log::info_fields(kLogTarget, "gateway fechou", {{"reason", *session.reason}});
      t.report(GatewayEvent{GatewayEvent::Closed{}});
      Instant now = sleeper.now();
      // A connection that ends soon after opening keeps the count, so a server that accepts and
      // then hangs up still meets growing delays.
      if (now > session.opened_at && now - session.opened_at > kLastingConnection) attempts = 0;
      // An immediate reconnect skips the delay and leaves the counter alone. With a requested
      // wait, it goes on to the delay below.
      if (*session.reason == "reconnect" && t.shared->retry_after_ms.load() == 0) continue;
    }

    uint64_t delay = reconnect_delay_ms(attempts, *t.options.random);
    // The exchange uses up the requested wait, so it applies once. It can only lengthen the delay:
    // 30000 ms wins over a first backoff, which is at most 3898.
    delay = std::max(delay, t.shared->retry_after_ms.exchange(0));
    // Stops at the maximum, since wrapping to 0 would bring back the short delays.
    if (attempts < UINT32_MAX) ++attempts;
    Instant until = deadline_after<std::chrono::milliseconds>(sleeper.now(), delay);
    for (;;) {
      if (auto item = t.rx.try_recv()) {
        // Texts can still be in the queue from just before the connection closed; they are
        // discarded.
        if (std::holds_alternative<GatewayOutbound::Text>(item->item)) continue;
        uint64_t wait = t.shared->retry_after_ms.exchange(0);
        if (wait > 0) {
          // A request with a wait replaces the current deadline, even with an earlier one; a
          // request without a wait starts the next attempt right away.
          until = deadline_after<std::chrono::milliseconds>(sleeper.now(), wait);
          continue;
        }
        attempts = 0;
        break;
      }
      if (t.rx.is_finished()) co_return;
      if (sleeper.now() >= until) break;
      co_await sleeper.wait_until(until);
    }
  }
}

}  // namespace

// Fills in the options left unset and runs the loop on its own strand, where its coroutines and
// stream handlers do not overlap, so their state needs no lock. The TLS context is made once and
// serves every attempt. Awaiting the spawned body makes run finish when the loop does.
asio::awaitable<void> run(std::string url, Receiver<GatewayOutbound> outbound,
                          std::shared_ptr<GatewayShared> shared, GatewayReport report,
                          GatewayOptions options) {
  if (!options.clock) options.clock = system_wait_clock();
  if (!options.random) options.random = default_random();
  if (!options.tls) options.tls = builtin_tls_context();
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  // Throughout this module an awaited call is made into a named awaitable first: g++ 12 can
  // destroy by-value arguments and temporaries of a co_await expression twice.
  Task task{std::move(url), std::move(outbound), std::move(shared), std::move(report),
            std::move(options)};
  auto body = run_on_strand(std::move(task));
  co_await asio::co_spawn(strand, std::move(body), asio::use_awaitable);
}

}  // namespace gateway
}  // namespace zuna
