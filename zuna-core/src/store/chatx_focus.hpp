// Conversation focus: the community announced to the server, and the invite being opened.
#pragma once

#include <optional>
#include <string>

namespace zuna::store {

struct InvitePreview {
  std::string code;
  std::optional<std::string> name;
  bool operator==(const InvitePreview&) const = default;
};

struct ChatFocus {
  std::optional<std::string> focus_community;
  // Stand-in for the invite title preview of the invite lookup module.
  std::optional<InvitePreview> pending_invite;
};

}  // namespace zuna::store
