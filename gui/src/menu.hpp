// Menus as models: the application menu and the dock menu are lists of action items (label,
// action name, optional system role), separators and submenus, kept by the app even where the
// desktop shows no menu bar, so the product and its tests can read them.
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

  static MenuItem action_item(std::string label, std::string action, MenuRole role = MenuRole::None) {
    return {Kind::Action, std::move(label), std::move(action), role, {}};
  }
  static MenuItem separator() { return {Kind::Separator, {}, {}, MenuRole::None, {}}; }
  static MenuItem submenu(std::string label, std::vector<MenuItem> items) {
    return {Kind::Submenu, std::move(label), {}, MenuRole::None, std::move(items)};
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
inline void set_menus(App& app, std::vector<Menu> m) { menus(app).app_menus = std::move(m); }
inline void set_dock_menu(App& app, std::vector<MenuItem> items) { menus(app).dock_menu = std::move(items); }

}  // namespace gui
