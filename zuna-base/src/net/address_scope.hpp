// Which addresses count as this machine or its network: the rule that keeps fetches driven by
// other people's data (picture addresses in messages) from probing local services.
#pragma once

#include <sys/socket.h>

#include <boost/asio/ip/address.hpp>

#include <string_view>

namespace zuna::net {

// Loopback, private (10/8, 172.16/12, 192.168/16, fc00::/7), link-local (169.254/16, fe80::/10),
// site-local (fec0::/10), shared address space (100.64/10), benchmarking (198.18/15), protocol
// assignments (192.0.0/24), reserved (240/4, with the broadcast address), the local-use NAT64
// prefix (64:ff9b:1::/48) or unspecified (0/8, ::); IPv4-mapped IPv6 and the well-known NAT64
// prefix (64:ff9b::/96) by the IPv4 address they carry.
bool non_public_address(const boost::asio::ip::address& a);
// The same for a socket address; true for a family that is neither IPv4 nor IPv6.
bool non_public_address(const sockaddr* sa, socklen_t len);
// "localhost" and every name under ".localhost" (RFC 6761), any case, a trailing dot allowed.
bool localhost_name(std::string_view host);

}  // namespace zuna::net
