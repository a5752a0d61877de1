// Replies that break the HTTP framing on purpose, for the clients' limit and failure tests:
// a stated length unlike the body, a body dripped a byte at a time, a connection cut mid-body.
#include "tools/fake-backend/src/impl.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>

namespace zuna::fake {
namespace {

// Sends head and body by hand, because the stated length and the bytes sent may differ. With a
// 10-byte body and cut_after 4, the head says 10, four bytes follow and the connection ends.
template <class Stream>
asio::awaitable<void> write_on(Stream& stream, const HttpReply& r, error_code& ec) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\n";
  if (!r.content_type.empty()) head += "Content-Type: " + r.content_type + "\r\n";
  for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
  head += "Content-Length: " + (r.stated_length ? *r.stated_length : std::to_string(r.body.size())) + "\r\n";
  head += "Connection: close\r\n\r\n";
  // Failures land in ec instead of being thrown out of the coroutine.
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  // The buffer doesn't own its bytes; head lives in the coroutine frame and so outlasts the wait.
  co_await asio::async_write(stream, asio::buffer(head), token);
  if (ec) co_return;
  const size_t end = std::min(r.body.size(), r.cut_after.value_or(r.body.size()));
  if (r.drip.count() > 0) {
    asio::steady_timer t(co_await asio::this_coro::executor);
    for (size_t i = 0; i < end && !ec; ++i) {
      co_await asio::async_write(stream, asio::buffer(r.body.data() + i, 1), token);
      t.expires_after(r.drip);
      co_await t.async_wait(token);
    }
  } else if (end > 0) {
    co_await asio::async_write(stream, asio::buffer(r.body.data(), end), token);
  }
  // A separate code, so that a failed shutdown doesn't overwrite the result in ec.
  error_code ignored;
  // Acts on the socket beneath any TLS layer, so a TLS client gets no closing alert either.
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(stream).close();
}

}  // namespace

asio::awaitable<void> write_shaped(PlainStream& stream, const HttpReply& reply, error_code& ec) {
  co_await write_on(stream, reply, ec);
}
asio::awaitable<void> write_shaped(TlsStream& stream, const HttpReply& reply, error_code& ec) {
  co_await write_on(stream, reply, ec);
}

}  // namespace zuna::fake
