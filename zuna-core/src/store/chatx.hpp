// Text helpers of the chat actions: invite codes in pasted text, the web origin of the gateway
// address, URL hosts, the room-key table, and carrying local file paths across a reload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-core/src/records/chat.hpp"

namespace zuna::store {

// The invite code of an invite link in `text`, or the trimmed text itself.
std::string chat_link_target(std::string_view text);
// "https://host[:port]" for "wss://", "http://..." for "ws://"; none for anything else, an empty
// authority or one with user information.
std::optional<std::string> web_origin_of(std::string_view url);
// The host part (port kept) of a URL; empty without "://".
std::string host_of(std::string_view url);

struct RoomKey {
  std::string_view id;
  std::string_view art;
  bool operator==(const RoomKey&) const = default;
};
std::optional<RoomKey> quick_reaction(std::string_view id);
// Every room key (the cheers), in the order the reactions popover shows them.
std::span<const RoomKey> room_keys();

// Copies each old message's local file path onto the new file message with the same id.
void keep_local_file_paths(std::vector<records::Msg>& fresh, const std::vector<records::Msg>& old);

struct RecentConversation {
  std::string chat;
  std::string peer;
  int64_t at = 0;
  bool operator==(const RecentConversation&) const = default;
};

}  // namespace zuna::store
