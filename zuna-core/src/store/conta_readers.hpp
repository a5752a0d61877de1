// Lenient readers of two values the gateway sends (a voice room's status line, a community
// invite) and the test whether the assistant may answer in a channel. They keep no state.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-core/src/records/community.hpp"

namespace zuna::store {

struct RoomStatus {
  std::optional<std::string> text;  // trimmed; absent when empty
  std::optional<std::string> by;
  boost::json::value room;  // the whole room value as received
  static RoomStatus from_value(const boost::json::value& v);
};

struct Invite {
  std::string code;
  std::string by;
  std::string byName;
  int64_t createdAt = 0;
  std::optional<int64_t> expiresAt;  // absent: never expires
  std::optional<int64_t> maxUses;    // absent: no limit
  int64_t uses = 0;
  bool operator==(const Invite&) const = default;
  static Invite from_value(const boost::json::value& v);
};

// The channel's community (the part before the first "/") decides: listed as assistant-off
// gives false; else a known community's own flag (absent counts as on); else true.
bool ai_allowed_in(std::string_view channel_key, const std::set<std::string>& ai_off,
                   const std::vector<records::RelayCommunity>& communities);

}  // namespace zuna::store
