// The application menu as a menu bar the layer draws itself, for windows the desktop gives no
// menu bar (frameless windows on Linux): hidden until Alt is pressed and released alone, then
// shown across the top of the window above everything, driven by the keyboard (Left and Right
// between menus, Up and Down in the open menu, Enter runs the item, Escape closes the menu and
// then the bar) or the pointer. Each item shows the keystroke its action is bound to.
//
// The bar is a view of its own that exists only while it shows: a hidden bar is a null pointer
// in the window, so it renders, lays out and allocates nothing.
//
// Thread contract: UI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "gui/src/menu.hpp"

namespace gui {

class MenuBar {
 public:
  size_t menu = 0;     // the highlighted menu
  bool open = false;   // its items dropped down
  size_t item = 0;     // the highlighted item of the open menu
  AnyElement render(Window& w, Context<MenuBar>& cx);
};

// "ctrl-shift-k" as the bar shows it: "Ctrl+Shift+K".
std::string keystroke_label(const std::string& keystroke);

// Shown on Normal windows of an app with an application menu; hiding drops the view.
void show_menu_bar(Window& w);
void hide_menu_bar(Window& w);
bool menu_bar_visible(const Window& w);
// The bar's view while it shows.
std::optional<Entity<MenuBar>> menu_bar(const Window& w);

namespace detail {
// The window's input and frame steps call these.
// A key down: true when the bar took it (a bare Alt always is: it only arms the bar).
bool menu_bar_key_down(Window& w, const KeyDownEvent& e);
// A key up: true when it was the Alt that shows or hides the bar.
bool menu_bar_key_up(Window& w, const KeyUpEvent& e);
// A press of the pointer: Alt then a click is no bare Alt.
void menu_bar_pointer_down(Window& w);
// The window lost the focus (Alt+Tab takes the Alt's release elsewhere): the bar goes, and
// the Alt held then is no bare Alt.
void menu_bar_window_left(Window& w);
// The frame's tree with the bar drawn over it while it shows; the tree itself otherwise.
AnyElement menu_bar_layer(Window& w, AnyElement tree);
void forget_menu_bar(const Window& w);
}  // namespace detail

}  // namespace gui
