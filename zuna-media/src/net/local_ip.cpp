/*
 * Connecting a UDP socket makes the system choose a route and with it the source address; the
 * steps share one error code, so the first failure skips the rest.
 */
#include "zuna-media/src/net/local_ip.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace zuna::net {

boost::asio::ip::address local_ip() {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  ip::udp::socket sock(io);
  boost::system::error_code ec;
  sock.open(ip::udp::v4(), ec);
  if (!ec) sock.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
  if (!ec) sock.connect(ip::udp::endpoint(ip::make_address_v4("1.1.1.1"), 53), ec);
  ip::udp::endpoint local;
  if (!ec) local = sock.local_endpoint(ec);
  if (ec || local.address().is_unspecified()) return ip::address_v4::loopback();
  return local.address();
}

}  // namespace zuna::net
