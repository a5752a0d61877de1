// HTTP/1.1 reading and writing over both streams, compiled once (see streams.hpp).
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

// Reads requests and writes responses for both stream types through one pair of templates, with
// the Beast code instantiated here.
template class boost::beast::http::basic_fields<std::allocator<char>>;

namespace zuna::net {

namespace {

template <class Stream>
asio::awaitable<void> read_request_on(Stream& s, beast::flat_buffer& b, RequestParser& p, error_code& ec) {
  // The stream, buffer, parser and error code are held by reference across the suspension, so the
  // caller keeps them alive until the awaited read ends.
  co_await http::async_read(s, b, p, ops::with(ec));
}
template <class Stream>
asio::awaitable<void> write_response_on(Stream& s, Response& r, error_code& ec) {
  co_await http::async_write(s, r, ops::with(ec));
}

}  // namespace

// Not a coroutine itself: it hands back the template's awaitable, so the overload adds no second
// frame, and nothing is read until the caller awaits it.
asio::awaitable<void> read_request(PlainStream& s, beast::flat_buffer& b, RequestParser& p, error_code& ec) {
  return read_request_on(s, b, p, ec);
}
asio::awaitable<void> read_request(TlsStream& s, beast::flat_buffer& b, RequestParser& p, error_code& ec) {
  return read_request_on(s, b, p, ec);
}
asio::awaitable<void> write_response(PlainStream& s, Response& r, error_code& ec) { return write_response_on(s, r, ec); }
asio::awaitable<void> write_response(TlsStream& s, Response& r, error_code& ec) { return write_response_on(s, r, ec); }

}  // namespace zuna::net
