// The conversation column and the hover registry of named regions (the hovered message of a
// chat view is `ChatView::set_row_state`).
//
// Thread contract: UI thread.
#pragma once

#include <string_view>

#include "gui/src/element.hpp"

namespace zuna::chat {

// The conversation column: the full width up to 880 px, centred, 28 px padding each side. The
// lines drawn above the composer (typing, assistant cards) keep to the same measure.
inline constexpr float kColumnMaxWidth = 880;
inline constexpr float kColumnPadding = 28;
gui::Div conversation_column(gui::AnyElement direct_message_view);

}  // namespace zuna::chat

namespace zuna::ui {
// The hover registry: names of hovered regions, per app (ui/app_state.hpp).
void set_hovered(std::string_view name, bool hovered);
bool is_hovered(std::string_view name);
}  // namespace zuna::ui
