// The Beast stream types the project speaks, and their operations, compiled once (streams_*.cpp).
//
// Instantiating Beast's WebSocket, TLS and HTTP templates costs a minute or more of compiler
// time per file that does it. So the class templates below are instantiated only in
// streams_*.cpp (the `extern template` declarations keep every other file from doing it again),
// and the asynchronous operations, whose templates depend on the completion token, are wrapped
// in plain functions over the two stream types: a caller co_awaits them and never instantiates
// Beast's composed operations itself. Every operation reports its error in `ec`.
//
// Add an operation here (rather than calling the stream's own async_ member) when new code
// needs one, so it too is compiled once.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstddef>
#include <functional>
#include <string_view>

namespace zuna::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;

using PlainStream = beast::tcp_stream;
using TlsStream = asio::ssl::stream<beast::tcp_stream>;
using PlainWs = websocket::stream<PlainStream>;
using TlsWs = websocket::stream<TlsStream>;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using RequestParser = http::request_parser<http::string_body>;

// TCP and TLS.
asio::awaitable<void> connect(PlainStream& stream, const asio::ip::tcp::resolver::results_type& endpoints,
                              error_code& ec);
asio::awaitable<void> tls_handshake(TlsStream& stream, asio::ssl::stream_base::handshake_type side,
                                    error_code& ec);

// HTTP/1.1 over either stream.
asio::awaitable<void> read_request(PlainStream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                   error_code& ec);
asio::awaitable<void> read_request(TlsStream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                   error_code& ec);
asio::awaitable<void> write_response(PlainStream& stream, Response& response, error_code& ec);
asio::awaitable<void> write_response(TlsStream& stream, Response& response, error_code& ec);

// WebSocket, client and server side.
asio::awaitable<void> handshake(PlainWs& ws, std::string_view host, std::string_view target, error_code& ec);
asio::awaitable<void> handshake(TlsWs& ws, std::string_view host, std::string_view target, error_code& ec);
asio::awaitable<void> accept(PlainWs& ws, const Request& request, error_code& ec);
asio::awaitable<void> accept(TlsWs& ws, const Request& request, error_code& ec);
asio::awaitable<std::size_t> read(PlainWs& ws, beast::flat_buffer& buffer, error_code& ec);
asio::awaitable<std::size_t> read(TlsWs& ws, beast::flat_buffer& buffer, error_code& ec);
// A read whose end is reported to `done` (on the stream's executor), for a read kept in
// flight while the caller waits for other things.
using ReadDone = std::function<void(error_code, std::size_t)>;
void start_read(PlainWs& ws, beast::flat_buffer& buffer, ReadDone done);
void start_read(TlsWs& ws, beast::flat_buffer& buffer, ReadDone done);
// One text frame.
asio::awaitable<void> write_text(PlainWs& ws, std::string_view text, error_code& ec);
asio::awaitable<void> write_text(TlsWs& ws, std::string_view text, error_code& ec);
asio::awaitable<void> close(PlainWs& ws, const websocket::close_reason& reason, error_code& ec);
asio::awaitable<void> close(TlsWs& ws, const websocket::close_reason& reason, error_code& ec);
asio::awaitable<void> ping(PlainWs& ws, error_code& ec);
asio::awaitable<void> ping(TlsWs& ws, error_code& ec);

}  // namespace zuna::net

extern template class boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor,
                                                 boost::beast::unlimited_rate_policy>;
extern template class boost::beast::websocket::stream<zuna::net::PlainStream, true>;
extern template class boost::beast::websocket::stream<zuna::net::TlsStream, true>;
extern template class boost::beast::http::basic_fields<std::allocator<char>>;
