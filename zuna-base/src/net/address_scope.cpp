/*
 * Decides whether an address or host name belongs to this machine, its network or another
 * non-public range. Socket addresses are converted first, IPv6 addresses that carry an IPv4 one
 * are judged by the IPv4 rule, and the rest by their leading bytes. Host names get a purely
 * textual test that resolves nothing.
 */
#include "zuna-base/src/net/address_scope.hpp"

#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace zuna::net {
namespace {

// Takes the address in host byte order, first octet on top. The masks cover ranges of the second
// octet: 172.16 to 172.31, 100.64 to 100.127, 198.18 and 198.19.
bool v4_non_public(uint32_t a) {
  const uint8_t b0 = uint8_t(a >> 24), b1 = uint8_t(a >> 16), b2 = uint8_t(a >> 8);
  return b0 == 0 || b0 == 10 || b0 == 127 || (b0 == 169 && b1 == 254) || (b0 == 172 && (b1 & 0xf0) == 16) ||
         (b0 == 192 && b1 == 168) || (b0 == 100 && (b1 & 0xc0) == 64) || (b0 == 198 && (b1 & 0xfe) == 18) ||
         (b0 == 192 && b1 == 0 && b2 == 0) || (b0 & 0xf0) == 240;
}

}  // namespace

bool non_public_address(const boost::asio::ip::address& a) {
  if (a.is_v4()) return v4_non_public(a.to_v4().to_uint());
  const auto v6 = a.to_v6();
  // Must come before the byte tests, none of which would catch ::ffff:10.0.0.1.
  if (v6.is_v4_mapped()) return v4_non_public(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_uint());
  const auto b = v6.to_bytes();
  // The well-known translator prefix carries the IPv4 address it reaches in its last four
  // bytes, and is never used for a non-public one: judged by that address. The local-use
  // prefix may embed it anywhere (its length is the network's choice) and stays refused.
  const bool well_known = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b &&
                          std::all_of(b.begin() + 4, b.begin() + 12, [](uint8_t x) { return x == 0; });
  // 64:ff9b::a00:1 ends in the bytes 10, 0, 0, 1 and is judged as 10.0.0.1.
  if (well_known) return v4_non_public(uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15]);
  const bool local_use = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && b[4] == 0x00 && b[5] == 0x01;
  const bool site_local = b[0] == 0xfe && (b[1] & 0xc0) == 0xc0;
  return v6.is_loopback() || v6.is_unspecified() || v6.is_link_local() || (b[0] & 0xfe) == 0xfc || site_local ||
         local_use;
}

// A null pointer or a length too short for the family also gives true. The bytes are copied into a
// local structure, so the input needs no particular alignment.
bool non_public_address(const sockaddr* sa, socklen_t len) {
  if (!sa) return true;
  if (sa->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
    sockaddr_in in{};
    std::memcpy(&in, sa, sizeof in);
    return v4_non_public(ntohl(in.sin_addr.s_addr));
  }
  if (sa->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6))) {
    sockaddr_in6 in{};
    std::memcpy(&in, sa, sizeof in);
    boost::asio::ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), &in.sin6_addr, bytes.size());
    return non_public_address(boost::asio::ip::address(boost::asio::ip::address_v6(bytes)));
  }
  return true;
}

bool localhost_name(std::string_view host) {
  std::string h(host);
  std::ranges::transform(h, h.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (h.ends_with('.')) h.pop_back();
  // The leading dot keeps "mylocalhost" from matching.
  return h == "localhost" || h.ends_with(".localhost");
}

}  // namespace zuna::net
