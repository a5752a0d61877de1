// Lenient list items: looked up key by key, never failing. A missing key, null or a value of the
// wrong kind gives the key's default; a list value that is not an array gives no items; an
// element that is not an object gives an item of defaults.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna {

namespace store {
// A user record with only the five fields a reference carries.
struct UserRef {
  std::string id;
  std::string name;
  std::string tone;
  std::optional<std::string> photo;  // only when non-empty
  json::Framing photoFrame;
  bool operator==(const UserRef&) const = default;
};
// Any value; a non-object (null included) reads as an object without keys.
UserRef user_ref_from_json(const json::Value& v);
}  // namespace store

namespace records {

// The items of a list value: one per element, in order; not an array gives none.
template <typename T>
std::vector<T> read_items(const Value& list) {
  std::vector<T> out;
  if (!list.is_array()) return out;
  out.reserve(list.get_array().size());
  for (const auto& e : list.get_array()) out.push_back(T::from_value(e));
  return out;
}

struct ProjectFile {
  std::string id, name;
  uint64_t size = 0;
  std::string type;
  int64_t at = 0;
  store::UserRef by;
  bool operator==(const ProjectFile&) const = default;
  static ProjectFile from_value(const Value& v);
};

struct PersonRef {
  std::string id, name, photo;
  bool operator==(const PersonRef&) const = default;
  static PersonRef from_value(const Value& v);
  static std::vector<PersonRef> read_list(const Value& list) { return read_items<PersonRef>(list); }
};

struct AdStatRow {
  std::string placement;
  int64_t day = 0;
  std::optional<uint64_t> impressions, clicks;
  bool operator==(const AdStatRow&) const = default;
  static AdStatRow from_value(const Value& v);
};

struct AdTargetEvent {
  std::string id, name;
  int64_t startAt = 0;
  bool operator==(const AdTargetEvent&) const = default;
  static AdTargetEvent from_value(const Value& v);
  static std::vector<AdTargetEvent> read_list(const Value& list) { return read_items<AdTargetEvent>(list); }
};

struct TicketEvent {
  std::string id, community, title;
  int64_t startAt = 0;
  uint64_t holders = 0;
  std::optional<int64_t> price_cents;
  bool operator==(const TicketEvent&) const = default;
  static TicketEvent from_value(const Value& v);
};

struct PaidCommunity {
  std::string id, name, photo;
  bool paid = false;
  uint64_t members = 0, subscribers = 0;
  std::optional<int64_t> price_cents;
  bool operator==(const PaidCommunity&) const = default;
  static PaidCommunity from_value(const Value& v);
};

struct TopProject {
  std::string id, name;
  uint64_t score = 0;
  bool operator==(const TopProject&) const = default;
};

struct RankEntry {
  uint32_t pos = 0;
  std::string id, name, photo;
  uint64_t members = 0;
  int64_t secs = 0;
  std::optional<TopProject> topProject;
  bool operator==(const RankEntry&) const = default;
  static RankEntry from_value(const Value& v);
};

struct MemberRow {
  std::string id, name;
  std::optional<std::string> photo;
  bool online = false;
  std::string role;
  bool operator==(const MemberRow&) const = default;
  static MemberRow from_value(const Value& v);
};

struct MemberGroup {
  std::string key, name;
  uint64_t n = 0, shown = 0;
  bool operator==(const MemberGroup&) const = default;
  static MemberGroup from_value(const Value& v);
};

struct Entitlement {
  std::string kind, ref;
  int64_t until = 0;
  bool operator==(const Entitlement&) const = default;
  static Entitlement from_value(const Value& v);
};

struct ProjectMember {
  store::UserRef user;
  std::string role = "viewer";
  bool operator==(const ProjectMember&) const = default;
  static ProjectMember from_value(const Value& v);
};

struct ProjectLink {
  std::string label, url;
  bool operator==(const ProjectLink&) const = default;
  static ProjectLink from_value(const Value& v);
};

struct CommunityListRow {
  std::string id, name;
  std::optional<std::string> username;
  std::optional<std::string> photo;
  bool online = false;
  std::string role;
  int64_t joinedAt = 0;
  std::optional<int64_t> timeoutUntil;
  std::string byName;
  int64_t at = 0;
  std::string reason;
  bool operator==(const CommunityListRow&) const = default;
  static CommunityListRow from_value(const Value& v);
};

struct AdCreative {
  std::string id, image;
  int64_t w = 0, h = 0;
  std::string title, text, cta;
  bool operator==(const AdCreative&) const = default;
  static AdCreative from_value(const Value& v);
  // {id, image, w, h, title, text, cta}, in that order.
  Value to_json() const;
};

struct RadioState {
  // (layer, level) for "chuva", "mar", "floresta", "vento", "fogueira" in that order, levels
  // clamped to 0..1, layers at 0 left out.
  static std::vector<std::pair<std::string, float>> read_ambient(const Value& radio);
};

// {"id": ...} per slot that holds an uploaded-file id, in slot order.
Value ids_to_objects(const std::vector<std::optional<std::string>>& slots);

}  // namespace records
}  // namespace zuna
