// The TURN server a session may use: the first "turns:" URL of an ICE server entry that has
// credentials. The relay speaks TURN over TLS only, so "turn:" URLs are never chosen.
#pragma once

#include "zuna-media/src/audio/links.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuna::turn {

struct TurnServer {
  std::string host;  // a host name or an address literal, as in the URL
  uint16_t port = 443;
  std::string username;
  std::string credential;

  static std::optional<TurnServer> from_ice_servers(const std::vector<audio::IceServer>& servers);
};

}  // namespace zuna::turn
