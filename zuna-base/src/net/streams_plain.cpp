// The plain TCP stream and the WebSocket over it, compiled once (see streams.hpp).
#include "zuna-base/src/net/ops.hpp"

template class boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor,
                                          boost::beast::unlimited_rate_policy>;
template class boost::beast::websocket::stream<zuna::net::PlainStream, true>;

namespace zuna::net {

asio::awaitable<void> connect(PlainStream& s, const asio::ip::tcp::resolver::results_type& e, error_code& ec) {
  co_await s.async_connect(e, ops::with(ec));
}

ZUNA_NET_WEBSOCKET_HANDSHAKE(PlainWs)
ZUNA_NET_WEBSOCKET_ACCEPT(PlainWs)
ZUNA_NET_WEBSOCKET_IO(PlainWs)

}  // namespace zuna::net
