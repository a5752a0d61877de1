// Where files dragged onto the main window would go: the open channel, the open direct
// conversation or the chat of the voice room I am in, with the texts the drop zone shows.
//
// Thread contract: UI thread; pure readers of the Store.
#pragma once

#include <string>
#include <string_view>

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::chat {

struct DropTarget {
  enum class Kind : uint8_t { refused, room_chat, conversation };
  std::string title;
  std::string detail;  // empty when accepted
  Kind kind = Kind::refused;
  std::string key;  // the conversation's key
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

// A refusal with `reason` as its detail.
DropTarget drop_rejected_entry(bool english, std::string reason);
// The drop decision for the shell's current state.
DropTarget DropToChatPanel(const Shell& sh, const Store& s);

}  // namespace zuna::chat
