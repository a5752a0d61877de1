// Menus as models: the application menu and the dock menu are lists of action items (label,
// action name, optional system role), separators and submenus, kept by the app even where the
// desktop shows no menu bar, so the product and its tests can read them. They are installed
// with the key map (each item carries the keystroke bound to its action) and an activated item
// runs its action as a key would: along the focused window's focus path first, so editing
// items reach the focused text field, then the app's handlers.
#pragma once

#include <string>
#include <vector>

#include "gui/src/app.hpp"

namespace gui {

enum class MenuRole : uint8_t { None, About, Preferences, Quit, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuItem {
  enum class Kind : uint8_t { Action, Separator, Submenu } kind = Kind::Action;
  std::string label;
  std::string action;  // registered action name
  MenuRole role = MenuRole::None;
  std::vector<MenuItem> items;  // submenu entries
  std::string keystroke;        // bound to the action ("ctrl-k"), filled at install

  static MenuItem action_item(std::string label, std::string action, MenuRole role = MenuRole::None) {
    return {Kind::Action, std::move(label), std::move(action), role, {}, {}};
  }
  static MenuItem separator() { return {Kind::Separator, {}, {}, MenuRole::None, {}, {}}; }
  static MenuItem submenu(std::string label, std::vector<MenuItem> items) {
    return {Kind::Submenu, std::move(label), {}, MenuRole::None, std::move(items), {}};
  }
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

struct Menus {
  std::vector<Menu> app_menus;
  std::vector<MenuItem> dock_menu;
};

// The app's menus (an app global).
inline Menus& menus(App& app) {
  if (!app.has_global<Menus>()) app.set_global(Menus{});
  return app.global<Menus>();
}
// The keystroke of each action item from the app's key map: a binding that holds anywhere
// first, else the first in any context.
void fill_keystrokes(App& app, std::vector<MenuItem>& items);
void set_menus(App& app, std::vector<Menu> m);
void set_dock_menu(App& app, std::vector<MenuItem> items);
// Runs an action item's action; false when nothing took it.
bool activate_menu_item(App& app, const MenuItem& item);

}  // namespace gui
