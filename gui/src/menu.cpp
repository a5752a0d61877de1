/*
 * Fills each action item's keystroke from the key map as menus are installed, then runs the action
 * of a chosen item through the active window, or through the app's own handlers when no window is
 * active.
 */
#include "gui/src/menu.hpp"

#include "gui/src/keys.hpp"
#include "gui/src/window.hpp"

namespace gui {

void fill_keystrokes(App& app, std::vector<MenuItem>& items) {
  const auto& bindings = keymap(app).bindings();
  for (auto& item : items) {
    if (item.kind == MenuItem::Kind::Submenu) fill_keystrokes(app, item.items);
    if (item.kind != MenuItem::Kind::Action) continue;
    item.keystroke.clear();
    for (const auto& b : bindings) {
      if (b.action != item.action) continue;
      // The first match fills the field and later contextual ones leave it alone; a context-free
      // binding overwrites it and ends the search, so "ctrl-k" in a context gives way to a later
      // context-free "ctrl-p".
      if (item.keystroke.empty() || b.context.empty()) item.keystroke = b.keystroke.to_string();
      if (b.context.empty()) break;
    }
  }
}

void set_menus(App& app, std::vector<Menu> m) {
  for (auto& menu : m) fill_keystrokes(app, menu.items);
  menus(app).app_menus = std::move(m);
}

void set_dock_menu(App& app, std::vector<MenuItem> items) {
  fill_keystrokes(app, items);
  menus(app).dock_menu = std::move(items);
}

bool activate_menu_item(App& app, const MenuItem& item) {
  if (item.kind != MenuItem::Kind::Action) return false;
  auto action = keymap(app).build(item.action);
  if (!action) return false;
  if (Window* w = app.active_window()) return w->dispatch_action(*action);
  return app.batch([&](App& a) { return keymap(a).run_app_handlers(*action, a); });
}

}  // namespace gui
