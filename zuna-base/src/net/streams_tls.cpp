// The WebSocket over TLS, compiled once (see streams.hpp); its opening is in
// streams_tls_open.cpp (client) and streams_tls_accept.cpp (server), its frames in
// streams_tls_io.cpp.
#include "zuna-base/src/net/ops.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

template class boost::beast::websocket::stream<zuna::net::TlsStream, true>;
