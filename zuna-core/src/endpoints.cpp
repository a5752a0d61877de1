#include "zuna-core/src/endpoints.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <boost/asio/ip/address.hpp>

#include <cstdlib>
#include <optional>

#include "zuna-base/src/log.hpp"

namespace zuna::endpoints {
namespace {

constexpr std::string_view kGatewayUrl = "wss://gateway.tavrofanu.com.br/gateway";
constexpr std::string_view kBaseUrl = "https://tavrofanu.com.br";
constexpr std::string_view kMediaBase = "https://releases.tavrofanu.com.br/releases/zuna/media";
constexpr std::string_view kMediaBaseAlternate =
    "https://releases.tavrofanu.com.br/releases/vimo/media";
constexpr std::string_view kAppsOrigin = "https://apps.tavrofanu.com.br";

bool valid_utf8(std::string_view s) {
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  if (v && *v && valid_utf8(v)) return v;
  return std::string(fallback);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// An override of a URL that carries credentials: refused with a warning when it would send
// them in clear to another machine.
std::string checked_env_or(const char* name, std::string_view fallback, std::string_view secure,
                           std::string_view plain) {
  std::string v = env_or(name, fallback);
  if (v == fallback || transport_allowed(v, secure, plain)) return v;
  log::warn("zuna_core::endpoints", "{} ignorado: só {}://, ou {}:// para este computador; usando {}",
            name, secure, plain, fallback);
  return std::string(fallback);
}

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// "%2e", "%2f", "%5c" in any case.
bool encodes_dot_or_slash(std::string_view s, size_t i) {
  if (s[i] != '%' || i + 2 >= s.size()) return false;
  char hi = s[i + 1], lo = static_cast<char>(s[i + 2] | 0x20);
  return (hi == '2' && (lo == 'e' || lo == 'f')) || (hi == '5' && lo == 'c');
}

}  // namespace

std::string gateway_url() { return checked_env_or("TAVRO_ZUNA_RELAY", kGatewayUrl, "wss", "ws"); }

std::string base_url() {
  return without_trailing_slashes(checked_env_or("TAVRO_ZUNA_TAVRO_URL", kBaseUrl, "https", "http"));
}

bool is_loopback_host(std::string_view host) {
  if (iequals(host, "localhost")) return true;
  // Only what an address is written with: the parser below stops at a NUL and takes "%..."
  // for a zone.
  for (char c : host) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                    c == '.' || c == ':';
    if (!ok) return false;
  }
  boost::system::error_code ec;
  auto addr = boost::asio::ip::make_address(std::string(host), ec);
  return !ec && addr.is_loopback();
}

bool transport_allowed(std::string_view url, std::string_view secure, std::string_view plain) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, scheme_end);
  if (iequals(scheme, secure)) return true;
  if (!iequals(scheme, plain)) return false;
  std::string_view rest = url.substr(scheme_end + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A userinfo part, even inside brackets, makes URL parsers take what follows it as the host;
  // a zone id ("%") or a backslash has no place in a loopback address either.
  if (authority.find_first_of("@%\\") != std::string_view::npos) return false;
  std::string_view host, port;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    port = authority.substr(close + 1);
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  // Only ":digits" may follow the host: a userinfo part, a backslash or any other byte could
  // make a URL parser see a different host than this check does.
  if (!port.empty()) {
    if (port.front() != ':') return false;
    for (char c : port.substr(1))
      if (c < '0' || c > '9') return false;
  }
  return is_loopback_host(host);
}

std::string media_base(bool alternate) {
  return without_trailing_slashes(
      env_or("ZUNA_MEDIA_BASE", alternate ? kMediaBaseAlternate : kMediaBase));
}

std::string apps_origin() { return without_trailing_slashes(env_or("ZUNA_APPS_ORIGIN", kAppsOrigin)); }

bool is_api_path(std::string_view path) {
  constexpr std::string_view kPrefix = "/api/zuna/";
  if (!path.starts_with(kPrefix)) return false;
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos)
    return false;
  // Encoded dots and slashes matter in the path only: a query value ("busca=a%2Fb") is data.
  const std::string_view route = path.substr(0, path.find('?'));
  for (size_t i = 0; i < route.size(); ++i)
    if (encodes_dot_or_slash(route, i)) return false;

  int32_t i = 0;
  const auto n = static_cast<int32_t>(path.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(path.data(), i, n, c);
    if (c < 0) return false;  // not UTF-8
    if (c == '\\' || u_charType(c) == U_CONTROL_CHAR || u_isUWhiteSpace(c)) return false;
  }
  return true;
}

}  // namespace zuna::endpoints
