// What the community frames keep beside the community list: member, ban and invite lists, the
// member paging, the last invite created, and the moderation state of the user (slow mode).
// The frames arrive through the dispatcher's community slot (Store::on_community_frame).
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/store/conta_readers.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

// One row of a member or ban list. byName, at and reason are empty in member lists.
struct CommunityMember {
  std::string id;
  std::string name;
  std::string role;
  std::optional<std::string> username;
  std::optional<std::string> photo;
  bool online = false;
  int64_t joinedAt = 0;
  std::optional<int64_t> timeoutUntil;  // Unix ms
  std::string byName;
  int64_t at = 0;
  std::string reason;
  bool operator==(const CommunityMember&) const = default;
  static CommunityMember from_value(const boost::json::value& v);
};

struct LastInvite {
  Invite invite;
  std::string community;
  Instant at{};
};

// Points the dispatcher's community slot, the removal and member-change hooks and the upload
// notices at this module. Called once by wire_social.
void wire_community(Store& s);

}  // namespace zuna::store
