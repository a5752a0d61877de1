// Input event values handed to element listeners.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/geometry.hpp"

namespace gui {

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };
enum class DispatchPhase : uint8_t { Capture, Bubble };

struct Modifiers {
  bool control = false, alt = false, shift = false, super = false;
  // The platform's primary shortcut modifier (Ctrl on Linux).
  bool secondary() const { return control; }
  friend bool operator==(Modifiers, Modifiers) = default;
};

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

struct ScrollWheelEvent {
  Point position;
  Point delta;  // logical pixels; positive y scrolls content up (towards its end)
  bool precise = false;
  Modifiers modifiers;
};

struct ClickEvent {
  MouseButton button = MouseButton::Left;
  Point down_position, up_position;
  Modifiers modifiers;
  int click_count = 1;
  bool keyboard = false;  // activated from the keyboard (Enter or Space on a focused element)
  bool is_right() const { return button == MouseButton::Right; }
};

}  // namespace gui
