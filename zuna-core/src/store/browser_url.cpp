/*
 * Tests an address by plain string checks: forbidden bytes first, then one authority rule for
 * https and a stricter one for loopback http.
 */
#include "zuna-core/src/store/browser_url.hpp"

#include <algorithm>

namespace zuna::store {

bool browser_url_ok(std::string_view url) {
  // A backslash is refused as well, because browsers read it as "/" in web addresses.
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '\\';
      }))
    return false;
  auto authority_of = [&](std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); };
  if (url.starts_with("https://")) {
    const std::string_view authority = authority_of(url.substr(8));
    // Without an "@", npos + 1 wraps to 0 and the whole authority is the host.
    const std::string_view host = authority.substr(authority.rfind('@') + 1);
    return !host.empty() && host.front() != ':';
  }
  if (!url.starts_with("http://")) return false;
  std::string_view authority = authority_of(url.substr(7));
  std::string_view host = authority.substr(0, authority.find(':'));
  if (host != "localhost" && host != "127.0.0.1") return false;
  std::string_view port = authority.substr(host.size());
  if (port.empty()) return true;
  port.remove_prefix(1);
  // Digits alone may follow the colon, so "localhost:80@x" is refused.
  return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace zuna::store
