// What the views draw for a user, built by Store::user.
#pragma once

#include <optional>
#include <string>

#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/records/users.hpp"

namespace zuna::store {

inline constexpr std::string_view kDefaultTone = "#6b6b70";

struct UserCard {
  std::string id;
  std::string name;
  std::string tone = std::string(kDefaultTone);
  std::optional<std::string> photo;
  std::optional<std::string> building;
  std::optional<records::CodeActivity> activity;
  json::Framing frame;
  bool online = false;
  bool operator==(const UserCard&) const = default;
};

}  // namespace zuna::store
