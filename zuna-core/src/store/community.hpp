// The store-side community records that the rail, the community view and the lookups read:
// `Community` with its `Category` and `Channel` lists. They are rebuilt from the gateway's raw
// records (or made from the built-in tables for the official communities) and never edited in
// place.
//
// Field names follow the gateway's keys where the record copies one (`memberRoles`, `joinText`);
// `public` is a C++ keyword, so that flag is `is_public`. Every field starts empty, false or absent:
// the defaults that replace an empty raw text ("lime", "all", "BR", "open") belong to the code
// that builds a record from a raw one, because the built-in official records leave them empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/records/community.hpp"

namespace zuna::store {

// Ordered: a higher level may act on every lower one.
enum class RoleLevel : uint8_t { member = 0, moderator = 1, admin = 2, owner = 3 };

// A text in Portuguese and in English.
struct TextPair {
  std::string pt;
  std::string en;
  const std::string& pick(bool english) const { return english ? en : pt; }
  bool operator==(const TextPair&) const = default;
};

struct Channel {
  std::string id;
  std::string name;
  std::string emoji;
  std::optional<TextPair> topic;
  std::optional<uint32_t> user_limit;
  uint32_t slow = 0;  // slow-mode interval, 0 = off
  bool voice = false;
  // The name in Portuguese and in English, for channels that carry one (the built-in ones).
  std::optional<TextPair> names;
  bool operator==(const Channel&) const = default;
};

struct Category {
  std::string id;
  std::string name_pt;
  std::string name_en;
  std::vector<Channel> channels;
  bool operator==(const Category&) const = default;
};

struct Community {
  std::string id;
  std::string name;
  std::string tagline;
  std::string icon;
  std::string owner;
  std::string welcome;
  std::string topic;
  std::string gate;
  std::string vanity;
  std::string rules;
  std::string sidebar;
  std::string joinText;
  std::string accent;
  std::string notify;
  std::string country;
  std::string access;
  std::optional<std::string> invite;
  std::optional<std::string> rulesChannel;
  std::optional<std::string> landing;
  std::vector<std::string> members;
  std::map<std::string, std::string> roles;
  std::map<std::string, std::vector<std::string>> memberRoles;
  std::map<std::string, int64_t> timeouts;
  std::vector<records::RoleDef> customRoles;
  std::vector<records::CEmoji> emojis;
  json::Framing coverFrame;
  json::Framing iconFrame;
  std::optional<uint64_t> priceCents;
  uint64_t memberCount = 0;
  int64_t rulesAt = 0;
  int64_t rulesAccepted = 0;
  uint32_t slowDefault = 0;
  bool is_public = false;
  bool listed = false;
  bool membersInvite = false;
  bool ai = false;
  bool google = false;
  bool banner = false;
  bool adult = false;
  bool rulesAccept = false;
  bool joinMsg = false;

  TextPair description;
  std::string cover_art;
  std::vector<Category> categories;
  // (category id, category name) for every raw category, channels or not.
  std::vector<std::pair<std::string, std::string>> category_labels;
  // Topic labels (Portuguese, English) of the built-in official communities.
  std::vector<TextPair> labels;
  // True for communities from the server, false for the built-in official ones.
  bool hosted = false;

  RoleLevel role_of(std::string_view user) const;
  // The custom roles `user` holds, in the community's own order.
  std::vector<records::RoleDef> member_roles(std::string_view user) const;
  bool has_permission(std::string_view user, std::string_view perm) const;
  bool can_manage(std::string_view actor, std::string_view target, std::string_view perm) const;
  // 24-bit RGB of the first custom role with a colour; hosted communities only.
  std::optional<uint32_t> member_color(std::string_view user) const;
  // (timed out now, until) from `timeouts`; until is absent without an entry.
  std::pair<bool, std::optional<int64_t>> timeout_of(std::string_view user, int64_t now_ms) const;
  const Channel* find_channel(std::string_view channel_id) const;
  // The first text channel in category order, else the first channel of the first non-empty
  // category.
  const Channel* first_channel() const;
};

// The store-side record of a raw community the user belongs to.
Community build_community(const records::RelayCommunity& raw);
// Whether a raw record belongs in the user's list: `joined`, else my id among its members.
bool is_member_record(const records::RelayCommunity& raw, std::string_view me);
// The picture reference that stands for the community.
std::string community_image_ref(const Community& community);
// The store's channel entry of one directory channel record: a voice channel only for kind
// "voice" exactly; a blank topic is dropped, a kept one stays untrimmed.
Channel channel_entry(const records::RelayChannel& record);

}  // namespace zuna::store
