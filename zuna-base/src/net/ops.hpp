// The operations of streams.hpp as templates over the stream type, for the files that compile
// them once per type (streams_*.cpp). Include nowhere else.
#pragma once

#include "zuna-base/src/net/streams.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace zuna::net::ops {

// Makes an operation awaitable and stores its error in ec instead of throwing. The token holds a
// reference, so ec must outlive the operation.
inline auto with(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// The views do not own their characters: the caller keeps host and target alive until the awaited
// handshake ends, and the same holds for the reference parameters throughout.
template <class Ws>
asio::awaitable<void> handshake(Ws& ws, std::string_view host, std::string_view target, error_code& ec) {
  co_await ws.async_handshake(host, target, with(ec));
}
// Answers an upgrade request that has already been read and parsed, so the handshake is not read
// from the stream again.
template <class Ws>
asio::awaitable<void> accept(Ws& ws, const Request& req, error_code& ec) {
  co_await ws.async_accept(req, with(ec));
}
// Completes after one whole message, appended to the buffer; the result is the number of bytes
// added. The caller consumes them before the next read, or messages run together.
template <class Ws>
asio::awaitable<std::size_t> read(Ws& ws, beast::flat_buffer& b, error_code& ec) {
  co_return co_await ws.async_read(b, with(ec));
}
template <class Ws>
asio::awaitable<void> write_text(Ws& ws, std::string_view text, error_code& ec) {
  // The text setting stays on the stream and applies to messages started after it, so it is set
  // before the write.
  ws.text(true);
  // The buffer only points at the text, which must stay unchanged until the write completes.
  co_await ws.async_write(asio::buffer(text.data(), text.size()), with(ec));
}
// Sends the close frame and then waits for the peer's, so it can take as long as the peer does
// unless a timeout ends it.
template <class Ws>
asio::awaitable<void> close(Ws& ws, const websocket::close_reason& reason, error_code& ec) {
  co_await ws.async_close(reason, with(ec));
}
// Sends an empty payload; completion means the ping was sent, not that a pong came back.
template <class Ws>
asio::awaitable<void> ping(Ws& ws, error_code& ec) {
  co_await ws.async_ping({}, with(ec));
}

}  // namespace zuna::net::ops

// One stream type's WebSocket operations: the opening handshake on the client side, on the
// server side, then reading, writing, closing and pings. Each part is compiled by one file per
// stream type.
#define ZUNA_NET_WEBSOCKET_HANDSHAKE(Ws)                                                                  \
  asio::awaitable<void> handshake(Ws& ws, std::string_view h, std::string_view t, error_code& ec) {      \
    return ops::handshake(ws, h, t, ec);                                                                  \
  }

// The wrapper is a plain function that hands on the awaitable from ops, adding no coroutine frame
// of its own.
#define ZUNA_NET_WEBSOCKET_ACCEPT(Ws) \
  asio::awaitable<void> accept(Ws& ws, const Request& r, error_code& ec) { return ops::accept(ws, r, ec); }

// start_read differs from the rest: it begins at once and returns without waiting, so the stream
// and the buffer must live until the callback runs, and the error arrives only there.
#define ZUNA_NET_WEBSOCKET_IO(Ws)                                                                         \
  asio::awaitable<std::size_t> read(Ws& ws, beast::flat_buffer& b, error_code& ec) {                      \
    return ops::read(ws, b, ec);                                                                          \
  }                                                                                                       \
  void start_read(Ws& ws, beast::flat_buffer& b, ReadDone done) { ws.async_read(b, std::move(done)); }   \
  asio::awaitable<void> write_text(Ws& ws, std::string_view t, error_code& ec) {                          \
    return ops::write_text(ws, t, ec);                                                                    \
  }                                                                                                       \
  asio::awaitable<void> close(Ws& ws, const websocket::close_reason& r, error_code& ec) {                \
    return ops::close(ws, r, ec);                                                                         \
  }                                                                                                       \
  asio::awaitable<void> ping(Ws& ws, error_code& ec) { return ops::ping(ws, ec); }
