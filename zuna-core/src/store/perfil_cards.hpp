// Profile cards as the server sends them ("profile:card"), kept per user id.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna::store {

struct HighlightCard {
  std::string kind, id;
  std::optional<std::string> url;  // https only
  std::string title, text, cover;
  std::string cta = "learn";  // "buy", "join", "learn" or "subscribe"
  bool missing = false;
  CommunityCard community;
  bool operator==(const HighlightCard&) const = default;
};

struct ProfileCard {
  std::string id;
  bool self = false;
  bool hidden = false;
  bool limited = false;
  std::string bio, banner;
  json::Framing banner_frame;
  std::string intro;
  std::vector<ProfileLink> links;
  std::optional<HighlightCard> highlight;
  std::vector<CommunityCard> communities;
  bool communities_off = false;
  bool google = false;
  bool google_ok = false;
  std::vector<std::string> earned;
  bool operator==(const ProfileCard&) const = default;
};

ProfileCard profile_card_from_json(const JsonValue& v);

}  // namespace zuna::store
