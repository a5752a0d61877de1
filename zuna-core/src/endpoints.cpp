#include "zuna-core/src/endpoints.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <optional>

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

std::string gateway_url() { return env_or("TAVRO_ZUNA_RELAY", kGatewayUrl); }

std::string base_url() { return without_trailing_slashes(env_or("TAVRO_ZUNA_TAVRO_URL", kBaseUrl)); }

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
  for (size_t i = 0; i < path.size(); ++i)
    if (encodes_dot_or_slash(path, i)) return false;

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
