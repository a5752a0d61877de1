// The store-side community records that the rail, the community view and the lookups read:
// `Community` with its `Category` and `Channel` lists. They are rebuilt from the gateway's raw
// records (or made from the built-in tables for the official communities) and never edited in
// place.
//
// Field names follow the gateway's keys where the record copies one (`memberRoles`, `joinText`);
// `public` is a C++ keyword, so that flag is `is_public`. Every field starts empty, false or absent:
// the defaults that replace an empty raw text ("lime", "all", "BR", "open") belong to the code
// that builds a record from a raw one, because the built-in official records leave them empty.
// The fields that need the wire records' types (custom roles, emojis, framings) join when the
// code that fills them does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna::store {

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
};

}  // namespace zuna::store
