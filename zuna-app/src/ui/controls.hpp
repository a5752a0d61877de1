// Buttons, icon buttons, title-bar buttons and the on/off switch. Builders return one element
// with the caller's id; the caller attaches the click handler. Hover groups are "btn-", "ib-"
// and "tb-" followed by the id.
//
// Decisions:
// - The primary button's hover sound goes through `HoverSound`, a UI global the start-up code
//   sets to forward to `Store::play_sfx`; the store throttles it. Without the global the button
//   is silent, so the kit does not depend on the store.
// - The switch remembers, per thread and per id, its last state and when it changed; a flip
//   starts a fresh keyed animation, so an interrupted glide restarts from the end of the state
//   it leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/src/element.hpp"

namespace zuna::ui {

enum class ButtonKind : uint8_t { Primary = 0, Light = 1, Outline = 2, Glass = 3, Danger = 4 };

// Interface sound requests by number (set by the start-up code).
struct HoverSound {
  std::function<void(gui::App&, uint8_t sound)> play;
};

gui::Div button(std::string id, ButtonKind kind, std::string label);
inline gui::Div button_owned(std::string id, ButtonKind kind, std::string label) {
  return button(std::move(id), kind, std::move(label));
}
gui::Div icon_button(std::string id, std::string_view icon_name, gui::Hsla color, float size);
gui::Div title_bar_button(std::string id, std::string_view icon_name, bool dimmed);
inline gui::Div bar_icon_button(std::string id, std::string_view icon_name, bool dimmed) {
  return title_bar_button(std::move(id), icon_name, dimmed);
}

gui::Div toggle_switch(std::string id, bool on);
// Track and knob at progress t (0: the state being left, 1: `on`).
gui::Div switch_frame(bool on, gui::Div layer, float t);

}  // namespace zuna::ui
