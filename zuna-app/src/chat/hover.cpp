/*
 * Lays out the centred chat column and keeps one set of hovered region names, which set_hovered
 * edits and is_hovered queries through registry().
 */
#include "zuna-app/src/chat/hover.hpp"

#include <set>

#include "zuna-app/src/ui/app_state.hpp"

namespace zuna::chat {

gui::Div conversation_column(gui::AnyElement direct_message_view) {
  return gui::div()
      .id("chat-column")
      .flex()
      .flex_col()
      .w_full()
      .max_w(gui::px(kColumnMaxWidth))
      .mx_auto()
      .px(gui::px(kColumnPadding))
      .child(std::move(direct_message_view));
}

}  // namespace zuna::chat

namespace zuna::ui {

namespace {
// The transparent comparator lets find and contains take a string_view without building a
// std::string.
struct HoverNames {
  std::set<std::string, std::less<>> names;
};
std::set<std::string, std::less<>>& registry() { return app_state<HoverNames>().names; }
}  // namespace

void set_hovered(std::string_view name, bool hovered) {
  if (hovered) {
    // Stores its own copy of the name, uncounted: after two enters, one leave clears it.
    registry().emplace(name);
  } else if (auto it = registry().find(name); it != registry().end()) {
    registry().erase(it);
  }
}

bool is_hovered(std::string_view name) { return registry().contains(name); }

}  // namespace zuna::ui
