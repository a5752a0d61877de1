// People as the gateway shows them: presence cards (`LiveUser`), friendship cards
// (`FriendUser`), profile highlights, code-editor activity and voice flags.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuna::records {

struct Highlight {
  std::string tipo;
  std::string titulo;
  std::string url;
  bool operator==(const Highlight&) const = default;
  static const json::Spec<Highlight>& json_spec();
  // Null gives an empty list; otherwise the list rule ("expected a sequence").
  static Result<std::vector<Highlight>> read_list(const Value& v);
};

struct CodeActivity {
  std::string app;
  std::optional<std::string> label;
  std::string state;
  int64_t since = 0;
  bool operator==(const CodeActivity&) const = default;
  static const json::Spec<CodeActivity>& json_spec();
  // Null gives none.
  static Result<std::optional<CodeActivity>> from_value(const Value& v);
};

struct LiveUser {
  std::string id;
  std::vector<Highlight> highlights;
  std::string name;
  std::string photo;
  Framing photoFrame;
  std::string tone;
  std::string building;
  std::optional<std::string> username;
  std::optional<std::string> badge;
  std::optional<CodeActivity> activity;
  std::vector<std::string> earned;
  bool operator==(const LiveUser&) const = default;
  static const json::Spec<LiveUser>& json_spec();
  static Result<LiveUser> from_value(const Value& v);
  // A top-level list of cards: each item on its own, failing ones left out; not an array: empty.
  static std::vector<LiveUser> read_items(const Value& v);
};

struct FriendUser {
  std::string id;
  std::optional<std::string> username;
  std::string name;
  std::optional<std::string> photo;
  std::optional<std::string> tone;
  std::optional<std::string> badge;
  bool operator==(const FriendUser&) const = default;
  static const json::Spec<FriendUser>& json_spec();
  static Result<FriendUser> from_value(const Value& v);
};

struct VoiceFlags {
  bool muted = false;
  bool deafened = false;
  bool video = false;
  bool screen = false;
  int64_t at = 0;
  bool operator==(const VoiceFlags&) const = default;
  static const json::Spec<VoiceFlags>& json_spec();
  static Result<VoiceFlags> from_value(const Value& v);
};

}  // namespace zuna::records
