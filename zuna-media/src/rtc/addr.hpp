// Socket addresses as plain values: the stack never owns a socket, so it only needs to compare,
// hash, print and parse them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::rtc {

using Bytes = std::vector<uint8_t>;

struct SocketAddr {
  bool v6 = false;
  std::array<uint8_t, 16> ip{};  // IPv4 uses the first 4 bytes
  uint16_t port = 0;

  static SocketAddr v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port);
  // "1.2.3.4:5", "[::1]:5"; nothing when malformed.
  static std::optional<SocketAddr> parse(std::string_view text);
  // An IP without a port ("1.2.3.4", "::1").
  static std::optional<SocketAddr> parse_ip(std::string_view ip, uint16_t port);

  std::string ip_string() const;
  std::string to_string() const;
  // Addresses a candidate must never carry: unspecified, broadcast, link-local, multicast.
  bool is_unusable() const;
  bool is_loopback() const;

  bool operator==(const SocketAddr&) const = default;
  auto operator<=>(const SocketAddr&) const = default;
};

}  // namespace zuna::rtc

template <>
struct std::hash<zuna::rtc::SocketAddr> {
  size_t operator()(const zuna::rtc::SocketAddr& a) const noexcept {
    size_t h = a.v6 ? 0x9e3779b97f4a7c15ull : 0;
    for (uint8_t b : a.ip) h = h * 131 + b;
    return h * 65599 + a.port;
  }
};
