#include "zuna-base/src/net/address_scope.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zuna::net {
namespace {

// Each address by itself and as a socket address, the form libcurl hands to the connect check.
bool by_socket(const boost::asio::ip::address& a) {
  if (a.is_v4()) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(a.to_v4().to_uint());
    return non_public_address(reinterpret_cast<const sockaddr*>(&in), sizeof in);
  }
  sockaddr_in6 in{};
  in.sin6_family = AF_INET6;
  const auto b = a.to_v6().to_bytes();
  std::memcpy(&in.sin6_addr, b.data(), b.size());
  return non_public_address(reinterpret_cast<const sockaddr*>(&in), sizeof in);
}

TEST(AddressScope, TranslatorsReservedAndBenchmarkingNetworksByTheirRule) {
  struct Case {
    const char* address;
    bool non_public;
  };
  const Case cases[] = {
      {"198.18.0.1", true},
      {"198.19.255.254", true},
      {"198.17.255.255", false},
      {"198.20.0.0", false},
      {"::ffff:198.18.3.4", true},
      // Protocol assignments and the reserved block up to the broadcast address.
      {"192.0.0.1", true},
      {"192.0.0.255", true},
      {"191.255.255.255", false},
      {"192.0.1.0", false},
      {"240.0.0.1", true},
      {"255.255.255.255", true},
      {"239.255.255.255", false},
      {"::ffff:240.0.0.1", true},
      // The well-known NAT64 prefix by the IPv4 address it reaches: an IPv6-only network with
      // DNS64 reaches every public host through it.
      {"64:ff9b::808:808", false},
      {"64:ff9b::101:101", false},
      {"64:ff9b::7f00:1", true},
      {"64:ff9b::c0a8:101", true},
      {"64:ff9b::a00:1", true},
      {"64:ff9b::6440:1", true},
      {"64:ff9b::c000:1", true},
      {"64:ff9b::f000:1", true},
      {"64:ff9b::", true},
      // The local-use prefix embeds the address where its network chose: refused whole.
      {"64:ff9b:1::a00:1", true},
      {"64:ff9b:1:ffff::1", true},
      {"64:ff9b:1::808:808", true},
      // Neighbours of the prefixes are no translators.
      {"64:ff9b:0:0:1::1", false},
      {"64:ff9b:2::1", false},
      {"64:ff9a::1", false},
      // Site-local (fec0::/10), beside link-local.
      {"fec0::1", true},
      {"feff:ffff::1", true},
      {"febf::1", true},
      {"ff02::1", false},
      {"8.8.8.8", false},
      {"2606:4700::1111", false},
      // The rest of the rule as before.
      {"127.0.0.1", true},
      {"100.64.0.1", true},
      {"fd00::1", true},
      {"::1", true},
  };
  for (const auto& c : cases) {
    const auto a = boost::asio::ip::make_address(c.address);
    EXPECT_EQ(non_public_address(a), c.non_public) << c.address;
    EXPECT_EQ(by_socket(a), c.non_public) << c.address << " (socket address)";
  }
}

}  // namespace
}  // namespace zuna::net
