// TLS over the TCP stream and the WebSocket over that, compiled once (see streams.hpp); the
// frames themselves are in streams_tls_io.cpp.
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

template class boost::beast::websocket::stream<zuna::net::TlsStream, true>;

namespace zuna::net {

asio::awaitable<void> tls_handshake(TlsStream& s, asio::ssl::stream_base::handshake_type side, error_code& ec) {
  co_await s.async_handshake(side, ops::with(ec));
}

ZUNA_NET_WEBSOCKET_OPEN(TlsWs)

}  // namespace zuna::net
