// A view host for the apps views' tests: one apps element drawn inside the demo's Shell, redrawn
// whenever the store or the Shell changes (as the shell root is).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"

namespace zuna::apps_testing {

using Render = std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)>;

struct Host {
  gui::Entity<Shell> shell;
  Render f;
  std::vector<gui::Subscription> watch;
  gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
    // Redrawn whenever the store or the shell changes, as the shell root is.
    if (watch.empty()) {
      watch.push_back(cx.observe(shell.read(cx.app()).core(), [](Host&, gui::Context<Host>& c) { c.notify(); }));
      watch.push_back(cx.observe(shell, [](Host&, gui::Context<Host>& c) { c.notify(); }));
    }
    return shell.update(cx.app(), [&](Shell& s, gui::Context<Shell>& scx) {
      return gui::AnyElement(gui::div().size_full().flex_col().child(f(s, w, scx)));
    });
  }
};

inline void show(demo::Demo& d, Render f, gui::Size size = {900, 900}) {
  auto view = d.app.new_entity<Host>(Host{d.shell, std::move(f), {}});
  d.window = d.t.open_window(size, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  d.window->draw();
}

inline bool has(demo::Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

inline void redraw(demo::Demo& d) {
  d.pump();
  d.window->draw();
}

}  // namespace zuna::apps_testing
