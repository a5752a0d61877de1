/*
 * Converts socket addresses to and from text and sorts out special ranges. Address bytes are kept
 * in network order, IPv4 in the first four, and the v6 flag decides how they are read. Only
 * numeric hosts parse, since no name lookup takes place.
 */
#include "zuna-media/src/rtc/addr.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace zuna::rtc {

SocketAddr SocketAddr::v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  SocketAddr s;
  s.ip[0] = a;
  s.ip[1] = b;
  s.ip[2] = c;
  s.ip[3] = d;
  s.port = port;
  return s;
}

std::optional<SocketAddr> SocketAddr::parse_ip(std::string_view ip, uint16_t port) {
  // inet_pton needs a terminated string; this limit leaves at least one of the buffer's zeros
  // after the text.
  if (ip.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buf[INET6_ADDRSTRLEN] = {};
  std::memcpy(buf, ip.data(), ip.size());
  SocketAddr s;
  s.port = port;
  if (inet_pton(AF_INET, buf, s.ip.data()) == 1) return s;
  if (inet_pton(AF_INET6, buf, s.ip.data()) == 1) {
    s.v6 = true;
    return s;
  }
  return std::nullopt;
}

std::optional<SocketAddr> SocketAddr::parse(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  uint16_t p = 0;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
  // The port must be digits to its end and fit 16 bits: "80x", "65536" and an empty port are
  // refused.
  if (ec != std::errc{} || ptr != port.data() + port.size() || port.empty()) return std::nullopt;
  return parse_ip(host, p);
}

std::string SocketAddr::ip_string() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, ip.data(), buf, sizeof buf);
  return buf;
}

std::string SocketAddr::to_string() const {
  return v6 ? "[" + ip_string() + "]:" + std::to_string(port) : ip_string() + ":" + std::to_string(port);
}

bool SocketAddr::is_unusable() const {
  if (!v6) {
    uint32_t a = (uint32_t(ip[0]) << 24) | (uint32_t(ip[1]) << 16) | (uint32_t(ip[2]) << 8) | ip[3];
    if (a == 0 || a == 0xffffffffu) return true;
    if ((a & 0xffff0000u) == 0xa9fe0000u) return true;  // 169.254/16
    if ((a & 0xf0000000u) == 0xe0000000u) return true;  // 224/4
    return false;
  }
  bool zero = true;
  for (uint8_t b : ip) zero = zero && b == 0;
  if (zero) return true;
  // The mask keeps the second byte's top two bits, so fe80 through febf match.
  if (ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80) return true;  // fe80::/10
  if (ip[0] == 0xff) return true;
  return false;
}

bool SocketAddr::is_loopback() const {
  if (!v6) return ip[0] == 127;
  for (int i = 0; i < 15; ++i)
    if (ip[i] != 0) return false;
  return ip[15] == 1;
}

}  // namespace zuna::rtc
