// The TLS handshake and the client side of the WebSocket opening over TLS, compiled once (see
// streams.hpp).
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace zuna::net {

asio::awaitable<void> tls_handshake(TlsStream& s, asio::ssl::stream_base::handshake_type side, error_code& ec) {
  co_await s.async_handshake(side, ops::with(ec));
}

ZUNA_NET_WEBSOCKET_HANDSHAKE(TlsWs)

}  // namespace zuna::net
