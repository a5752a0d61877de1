// Reading, writing, closing and pings on the TLS WebSocket, compiled once (see streams.hpp).
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace zuna::net {

ZUNA_NET_WEBSOCKET_IO(TlsWs)

}  // namespace zuna::net
