// The server side of the WebSocket opening over TLS, compiled once (see streams.hpp).
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace zuna::net {

ZUNA_NET_WEBSOCKET_ACCEPT(TlsWs)

}  // namespace zuna::net
