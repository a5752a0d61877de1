/*
 * Picks the first usable "turns:" URL in list order, cuts off its query and splits the rest at the
 * last colon into host and port; an entry lacking username or credential is skipped with its URLs.
 */
#include "zuna-media/src/turn/server.hpp"

#include <charconv>
#include <string_view>

namespace zuna::turn {
namespace {

// from_chars takes no leading plus, hence the strip. Empty text, trailing characters or a value
// over 65535 give 443: "80x" and "70000" both do.
uint16_t parse_port(std::string_view p) {
  if (!p.empty() && p.front() == '+') p.remove_prefix(1);
  uint16_t v = 0;
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
  if (p.empty() || ec != std::errc() || end != p.data() + p.size()) return 443;
  return v;
}

}  // namespace

std::optional<TurnServer> TurnServer::from_ice_servers(const std::vector<audio::IceServer>& servers) {
  for (const auto& s : servers) {
    if (!s.username || !s.credential) continue;
    for (std::string_view url : s.urls) {
      if (url.size() < 6 || !url.starts_with("turns:")) continue;
      std::string_view rest = url.substr(6);
      // Without a query, find returns npos and substr keeps everything.
      rest = rest.substr(0, rest.find('?'));
      TurnServer out;
      auto colon = rest.rfind(':');
      if (colon == std::string_view::npos) {
        out.host = std::string(rest);
      } else {
        out.host = std::string(rest.substr(0, colon));
        out.port = parse_port(rest.substr(colon + 1));
      }
      out.username = *s.username;
      out.credential = *s.credential;
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace zuna::turn
