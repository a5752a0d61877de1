// Communities (`RelayCommunity`) and the records of their channel tree, custom emojis and
// custom roles. A bad nested element fails its whole community.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuna::records {

// A channel as it appears in `RelayCommunity::channels`, or read alone through `from_value`.
struct RelayChannel {
  std::string id;
  std::string name;
  std::string kind;
  // Unset means the key gave no limit, which stays distinct from a limit of 0; `slow` has no such
  // state and reads as 0 when absent.
  std::optional<uint32_t> limit;
  std::string topic;
  uint32_t slow = 0;
  std::optional<std::string> cat;
  std::string emoji;
  bool operator==(const RelayChannel&) const = default;
  static const json::Spec<RelayChannel>& json_spec();
  static Result<RelayChannel> from_value(const Value& v);
};

struct RelayCategory {
  std::string id;
  std::string name;
  std::string emoji;
  bool operator==(const RelayCategory&) const = default;
  static const json::Spec<RelayCategory>& json_spec();
  static Result<RelayCategory> from_value(const Value& v);
};

// Has no defaulted or optional part: a value that was read successfully had all three keys.
struct CEmoji {
  std::string id;
  std::string name;
  std::string file;
  bool operator==(const CEmoji&) const = default;
  static const json::Spec<CEmoji>& json_spec();
  static Result<CEmoji> from_value(const Value& v);
};

struct RoleDef {
  std::string id;
  std::string name;
  std::string color;
  // Plain strings, kept as received; reading does not check them against a list of known
  // permissions.
  std::vector<std::string> perms;
  bool operator==(const RoleDef&) const = default;
  static const json::Spec<RoleDef>& json_spec();
  static Result<RoleDef> from_value(const Value& v);
};

// Members in `std::optional` keep "not sent" apart from false, zero or empty text, so test them
// before use. The plain members lose that difference: `adult` is false both when the key is absent
// and when it was sent as false.
struct RelayCommunity {
  std::string id;
  std::string name;
  std::string tagline;
  std::string photo;
  std::string owner;
  std::vector<std::string> members;
  // A key of its own, not derived from `members`; the two can disagree, for instance an empty
  // `members` beside a count of 500.
  std::optional<uint64_t> memberCount;
  std::optional<bool> joined;
  std::optional<std::string> invite;
  // The underscore is needed because `public` is a C++ keyword.
  std::optional<bool> public_;  // key "public"
  std::vector<RelayChannel> channels;
  std::string icon;
  Framing coverFrame;
  Framing iconFrame;
  std::string accent;
  std::optional<bool> listed;
  std::vector<RelayCategory> categories;
  std::string welcome;
  std::optional<std::string> rulesChannel;
  std::optional<std::string> landing;
  std::string notify;
  std::optional<bool> membersInvite;
  std::string gate;
  uint32_t slowDefault = 0;
  std::string vanity;
  std::string rules;
  bool rulesAccept = false;
  int64_t rulesAt = 0;
  std::optional<int64_t> rulesAccepted;
  // Text to text, whereas `memberRoles` holds a list of texts per key; the two maps are filled
  // from separate keys and not merged on reading.
  std::unordered_map<std::string, std::string> roles;
  std::unordered_map<std::string, int64_t> timeouts;
  bool adult = false;
  std::optional<bool> ai;
  std::string topic;
  std::string country;
  std::string access;
  std::optional<int64_t> priceCents;
  std::optional<bool> google;
  std::optional<uint64_t> online;
  std::optional<uint64_t> calls;
  std::optional<bool> requested;
  // Held as raw JSON with no record type behind it, so whoever uses it must check its shape.
  std::optional<Value> nextEvent;
  std::vector<RoleDef> customRoles;
  std::unordered_map<std::string, std::vector<std::string>> memberRoles;
  std::vector<CEmoji> emojis;
  std::string sidebar;
  std::optional<bool> banner;
  bool joinMsg = false;
  std::string joinText;

  // Compares every member. Order counts in the vectors, so the same channels in another order make
  // two communities unequal, while the unordered maps compare by content alone.
  bool operator==(const RelayCommunity&) const = default;
  static const json::Spec<RelayCommunity>& json_spec();
  static Result<RelayCommunity> from_value(const Value& v);
  // The `communities` lists: each item on its own, failing ones left out; not an array: empty.
  static std::vector<RelayCommunity> read_items(const Value& v);
};

}  // namespace zuna::records
