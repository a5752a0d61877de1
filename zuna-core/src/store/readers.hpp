// Tolerant readers of the gateway's payloads: a missing or mistyped member reads as its kind's
// default, a required member that is missing refuses only its own record, and list walks skip
// the elements their reader refuses. Beside them, small text and value helpers.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna::store {

using JsonValue = boost::json::value;

struct FeedFriend {
  UserCard user;
  std::optional<std::string> room;
  bool with_me = false;
  bool operator==(const FeedFriend&) const = default;
};

struct FeedRoom {
  std::string room, cid, community, photo, channel;
  uint64_t n = 0;
  bool member = false;
  bool productive = false;
  std::vector<UserCard> friends;
  std::vector<JsonValue> reasons;
  bool operator==(const FeedRoom&) const = default;
};

struct FeedActivity {
  UserCard user;
  std::vector<std::pair<std::string, uint64_t>> cheers;
  JsonValue data;
  std::string id;
  int64_t at = 0;
  std::string kind;
  std::optional<std::string> mine;
  bool operator==(const FeedActivity&) const = default;
};

struct ImageLink {
  std::string key;
  std::optional<std::string> url;
  bool operator==(const ImageLink&) const = default;
};

struct ProjectSummary {
  std::string id, name, description;
  ImageLink cover;
  std::string visibility, role;
  UserCard owner;
  std::optional<std::pair<std::string, std::string>> community;  // (id, name)
  uint64_t reactions = 0;
  uint64_t score = 0;
  uint32_t pos = 0;
  bool operator==(const ProjectSummary&) const = default;
};

struct NameRef {
  std::string id, name;
  bool operator==(const NameRef&) const = default;
};

struct ProfileLink {
  std::string kind, url;
  bool operator==(const ProfileLink&) const = default;
};

struct WallPost {
  std::string id, topic, author, name;
  std::optional<std::string> photo;
  int64_t at = 0;
  int64_t edited = 0;
  bool material = false;
  std::string title, text;
  std::vector<records::FileInfo> files;
  bool pinned = false;
  uint64_t comments = 0;
  bool operator==(const WallPost&) const = default;
};

struct EventTicket {
  int64_t before = 0;
  int64_t after = 0;
  bool operator==(const EventTicket&) const = default;
};

struct EventInfo {
  std::vector<records::PersonRef> faces;
  std::string id, community, title, description, cover;
  int64_t start_at = 0, ends_at = 0, duration = 0;
  std::string tz;
  int64_t tz_offset = 0;
  std::optional<std::string> link_kind, link_channel;
  bool is_public = false;
  bool featured = false;
  uint64_t going = 0;
  bool me = false;
  std::optional<EventTicket> ticket;
  std::optional<int64_t> price_cents;
  bool operator==(const EventInfo&) const = default;
};

struct SponsoredItem {
  std::string token, campaign, title, text, cta, image, destKind, destName;
  uint64_t slot = 0;
  bool operator==(const SponsoredItem&) const = default;
};

struct CreatorState {
  bool on = false;
  bool payouts = false;
  std::string state = "none";
  std::vector<records::Entitlement> entitlements;
  std::set<std::string> locked;
  bool operator==(const CreatorState&) const = default;
};

struct CommunityCard {
  std::string id, name, photo, icon;
  json::Framing cover_frame, icon_frame;
  uint64_t members = 0;
  bool joined = false;
  bool hidden = false;
  bool operator==(const CommunityCard&) const = default;
};

using VoiceMap = std::map<std::string, std::map<std::string, records::VoiceFlags>>;

// Each returns none for an element (or value) it refuses.
std::optional<UserCard> user_card_from_item(const JsonValue& v);
// Never refuses: the id is plain text; online false.
UserCard user_card_ref_from_json(const JsonValue& v);
std::optional<FeedFriend> feed_friend_from_json(const JsonValue& v);
std::optional<FeedRoom> feed_item_from_json(const JsonValue& v);
std::optional<FeedActivity> cheer_from_json(const JsonValue& v);
std::optional<ProjectSummary> project_summary_from_json(const JsonValue& v);
std::optional<NameRef> name_ref_from_json(const JsonValue& v);
std::optional<ProfileLink> profile_link_from_json(const JsonValue& v);
WallPost wall_post_from_json(const JsonValue& v);
EventInfo event_from_json(const JsonValue& v);
std::optional<SponsoredItem> sponsored_from_json(const JsonValue& v);
ImageLink link_from_json(const JsonValue& v);
CreatorState creator_from_json(const JsonValue& v);
std::optional<CommunityCard> community_card_from_json(const JsonValue& v);
std::optional<std::string> gift_from_json(std::string_view kind, const JsonValue& v);
VoiceMap voice_rooms_from_json(const JsonValue& v);
records::Reactions reactions_from_json(const JsonValue& v);
// (name as received, value) for the checksum header, compared without ASCII case.
std::optional<std::pair<std::string, std::string>> checksum_header_of(std::string_view name,
                                                                      const JsonValue& value);
// Every passing header of an upload grant's header object, in object order.
std::vector<std::pair<std::string, std::string>> checksum_headers(const JsonValue& headers);

struct LastId {
  std::string id;
  Instant at{};
};
// The same id within 5 whole seconds (or a stamp in the future).
bool same_id(std::string_view id, const LastId& last, Instant now);

inline constexpr uint64_t kDefaultUploadLimit = 524'288'000;
inline constexpr uint64_t kOverdueUploadLimit = 26'214'400;
uint64_t limits_from_json(const JsonValue* account);

std::string unescape_html(std::string_view text);
std::string clean_input_text(std::string_view text);
std::string capture_error_code(std::string_view error);

// A list walk: every element the reader accepts, in order.
template <typename F>
auto read_list(const JsonValue& v, F reader) {
  std::vector<typename decltype(reader(v))::value_type> out;
  if (const auto* a = v.if_array())
    for (const auto& e : *a)
      if (auto r = reader(e)) out.push_back(std::move(*r));
  return out;
}

}  // namespace zuna::store
