// The address this machine would send from towards the internet, for the host candidate.
#pragma once

#include <boost/asio/ip/address.hpp>

namespace zuna::net {

// Routes a UDP socket towards 1.1.1.1:53 without sending anything and reads its source
// address; 127.0.0.1 when any step fails.
boost::asio::ip::address local_ip();

}  // namespace zuna::net
