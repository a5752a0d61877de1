// The hovered message of a chat view (whose action bar is shown), the conversation column,
// and the hover registry of named regions.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"

namespace zuna::chat {

// A hover listener's flag: the new state, or unchanged.
enum class Hover : uint8_t { off = 0, on = 1, unchanged = 2 };

struct HoveredMessage {
  std::optional<std::string> id;
  uint64_t seq = 0;  // the hover counter when this id was set
  bool row = false;  // the pointer is over the message
  bool bar = false;  // the pointer is over its action bar
};

// The one message-hover operation of a chat view.
class MessageHover {
 public:
  // The message listener passes (id, state, unchanged), the action bar's (id, unchanged,
  // state). True when the view must render again. A leave of a message that is not the held
  // one changes nothing, so a late leave of A never hides B.
  bool set_row_state(std::string_view id, Hover row, Hover bar);
  const HoveredMessage& held() const { return held_; }

 private:
  HoveredMessage held_;
  uint64_t counter_ = 0;
};

// The conversation column: the full width up to 880 px, centred, 28 px padding each side.
gui::Div conversation_column(gui::AnyElement direct_message_view);

}  // namespace zuna::chat

namespace zuna::ui {
// The hover registry: names of hovered regions, per UI thread.
void set_hovered(std::string_view name, bool hovered);
bool is_hovered(std::string_view name);
}  // namespace zuna::ui
