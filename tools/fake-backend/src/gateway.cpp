// The gateway endpoint: the WebSocket handshake, frames recorded as they come, and what a test
// or a script tells the newest connection to send, close or drop.
#include "tools/fake-backend/src/impl.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>

#include <array>

namespace zuna::fake {

namespace websocket = beast::websocket;
using namespace std::chrono_literals;

namespace {

// The sending side of one connection. Items wait in `out` and one `write_loop` at a time drains
// them, since Beast allows no two writes in flight on a WebSocket stream. `impl.gateways` holds
// weak pointers, so the coroutines and posted handlers are what keep a connection alive.
template <class Ws>
struct Conn : GatewayConn, std::enable_shared_from_this<Conn<Ws>> {
  explicit Conn(std::shared_ptr<Ws> w) : ws(std::move(w)) {}
  std::shared_ptr<Ws> ws;
  std::deque<GatewayItem> out;
  bool ready = false;
  bool writing = false;
  bool done = false;
  size_t seen_from = 0;  // index into impl->frames where this connection's frames begin
  std::vector<std::string> mine;

  // Posts to the stream's executor, so a caller on another thread does not touch `out` itself. The
  // captured shared pointer keeps the connection alive until the handler has run.
  void push(GatewayItem item) override {
    asio::post(ws->get_executor(), [self = this->shared_from_this(), item = std::move(item)]() mutable {
      self->out.push_back(std::move(item));
      self->flush();
    });
  }
  // Items pushed while the handshake is still under way wait for it.
  void flush() {
    if (!ready || writing || out.empty()) return;
    // Set before the loop is spawned: a second push arriving before the loop's first turn must
    // find it taken, or two loops would write at once.
    writing = true;
    asio::co_spawn(ws->get_executor(), write_loop(), asio::detached);
  }

  asio::awaitable<void> write_loop() {
    // The loop runs detached, so this copy holds the connection across each co_await. Items pushed
    // during a write are picked up by the next turn of the loop.
    auto self = this->shared_from_this();
    while (!out.empty() && !done) {
      auto item = std::move(out.front());
      out.pop_front();
      error_code ec;
      if (auto* text = std::get_if<std::string>(&item)) {
        co_await net::write_text(*ws, *text, ec);
      } else if (auto* code = std::get_if<uint16_t>(&item)) {
        co_await net::close(*ws, websocket::close_reason(*code), ec);
      } else {
        // A drop goes below the WebSocket and any TLS layer: no close frame is sent, and the
        // client sees the connection vanish.
        beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(*ws).socket().close(ec);
      }
      if (ec) break;
    }
    writing = false;
  }
};

template <class C>
asio::awaitable<void> play(FakeBackend::Impl& impl, std::shared_ptr<C> conn, std::vector<GatewayStep> steps);

template <class Ws>
asio::awaitable<void> serve_gateway_on(FakeBackend::Impl& impl, std::shared_ptr<Ws> ws, Request req) {
  error_code ec;
  // Known before the handshake ends, so what a test sends as soon as the client reports the
  // opening is not lost.
  auto conn = std::make_shared<Conn<Ws>>(ws);
  impl.bump([&] { impl.gateways.push_back(conn); });
  co_await net::accept(*ws, req, ec);
  // A failed handshake changes neither `opened` nor `ended`, so the two counts cover the same
  // connections.
  if (ec) co_return;
  bool silent;
  std::vector<GatewayStep> steps;
  // The switch and the script are copied under the lock, so changing them later affects later
  // connections and not this one.
  impl.bump([&] {
    ++impl.opened;
    silent = impl.switches.silent;
    steps = impl.script;
  });
  // Must come before `flush`, which returns at once while `ready` is false.
  conn->ready = true;
  conn->flush();
  impl.observe({{"kind", "gateway-open"}});
  // The script runs beside the read loop below, because its wait_frame steps depend on frames
  // which that loop records.
  if (!steps.empty()) asio::co_spawn(impl.io, play(impl, conn, std::move(steps)), asio::detached);
  if (silent) {
    // Raw bytes are read and thrown away below the WebSocket layer, so pings stay unanswered
    // and frames unseen, while the peer's close still ends the connection.
    std::array<char, 4096> sink;
    while (!ec)
      co_await beast::get_lowest_layer(*ws).socket().async_read_some(
          asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
  } else {
    beast::flat_buffer buffer;
    for (;;) {
      co_await net::read(*ws, buffer, ec);
      if (ec) break;
      // Binary messages are read and dropped: neither recorded nor answered.
      if (ws->got_text()) {
        std::string text = beast::buffers_to_string(buffer.data());
        impl.bump([&] {
          impl.frames.push_back(text);
          conn->mine.push_back(text);
        });
        impl.observe({{"kind", "frame"}, {"text", text}});
        std::vector<std::string> answers;
        {
          // The rule state is shared by the connections, so the lock is held for the whole answer.
          // `rule_clock` is called with `mu` held and must not take it again.
          std::lock_guard l(impl.mu);
          const uint64_t before = impl.rule_state.next_id, changes = impl.rule_state.changes;
          answers = replies_for(impl.reply_rules, text, impl.rule_state,
                                impl.rule_clock ? impl.rule_clock() : wall_now_ms());
          // The files are written when a counter moved: with `next_id` 7 before and 8 after, the
          // new id is kept, while a frame that no rule answers writes nothing.
          if (impl.rule_state.next_id != before) impl.keep_next_id();
          if (impl.rule_state.changes != changes) impl.keep_state();
        }
        for (auto& a : answers) conn->push(std::move(a));
      }
      // Without this the next message would be appended to this one and read as a single text.
      buffer.consume(buffer.size());
    }
  }
  conn->done = true;
  impl.bump([&] { ++impl.ended; });
  impl.observe({{"kind", "gateway-closed"}, {"error", ec.message()}});
}

template <class C>
asio::awaitable<void> play(FakeBackend::Impl& impl, std::shared_ptr<C> conn, std::vector<GatewayStep> steps) {
  // Carried across steps, so each wait_frame starts after the frame that met the one before. The
  // loop's increment also runs on a match: with frames a, b, a wait for b uses up both, and a
  // later wait for a needs a new one.
  size_t seen = 0;
  for (auto& step : steps) {
    switch (step.kind) {
      case GatewayStep::Kind::send: conn->push(step.text); break;
      case GatewayStep::Kind::close: conn->push(step.code); break;
      case GatewayStep::Kind::drop: conn->push(std::monostate{}); break;
      case GatewayStep::Kind::sleep: {
        asio::steady_timer t(impl.io, step.duration);
        error_code ec;
        co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        break;
      }
      case GatewayStep::Kind::wait_frame: {
        // Polls this connection's frames: simple, and only the hand-run program uses scripts.
        for (;;) {
          bool found = false, gone = false;
          {
            std::lock_guard l(impl.mu);
            for (; seen < conn->mine.size() && !found; ++seen) {
              error_code pec;
              // A frame that is not JSON parses to null with `pec` set, so it is passed over as
              // one without a "t".
              auto v = json::parse(conn->mine[seen], pec);
              auto* o = v.if_object();
              auto* t = o ? o->if_contains("t") : nullptr;
              found = t && t->is_string() && t->get_string() == step.text;
            }
            // Read under the same lock as the frames; once the connection has ended the wait
            // stops, and the check after the switch ends the script.
            gone = conn->done;
          }
          if (found || gone) break;
          asio::steady_timer t(impl.io, 20ms);
          error_code ec;
          co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        break;
      }
    }
    if (conn->done) co_return;
  }
}

}  // namespace

// The socket moves out of `*stream` into the WebSocket stream, so the caller must not use its
// stream afterwards.
asio::awaitable<void> FakeBackend::Impl::serve_gateway(std::shared_ptr<PlainStream> stream, Request req) {
  auto ws = std::make_shared<websocket::stream<PlainStream>>(std::move(*stream));
  return serve_gateway_on(*this, std::move(ws), std::move(req));
}

asio::awaitable<void> FakeBackend::Impl::serve_gateway(std::shared_ptr<TlsStream> stream, Request req) {
  auto ws = std::make_shared<websocket::stream<TlsStream>>(std::move(*stream));
  return serve_gateway_on(*this, std::move(ws), std::move(req));
}

}  // namespace zuna::fake
