// One element of a view drawn inside the demo's Shell, redrawn whenever the store or the Shell
// changes (as the shell root is). The shots and the view tests both put views on screen this way.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"

namespace zuna::demo {

using ShellRender = std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)>;

// Where the element sits: at the top left as a column (tests read bounds), or centred on the
// app's dark background (shots).
enum class Placement : uint8_t { Column, Centred };

struct ViewHost {
  gui::Entity<Shell> shell;
  ShellRender f;
  Placement placement = Placement::Column;
  std::vector<gui::Subscription> watch;
  gui::AnyElement render(gui::Window& w, gui::Context<ViewHost>& cx) {
    if (watch.empty()) {
      watch.push_back(cx.observe(shell.read(cx.app()).core(), [](ViewHost&, gui::Context<ViewHost>& c) { c.notify(); }));
      watch.push_back(cx.observe(shell, [](ViewHost&, gui::Context<ViewHost>& c) { c.notify(); }));
    }
    return shell.update(cx.app(), [&](Shell& s, gui::Context<Shell>& scx) {
      gui::Div frame = gui::div().size_full();
      if (placement == Placement::Centred)
        frame.flex_row().justify_center().items_center().bg(gui::hsla(0.1667f, 0.03f, 0.05f));
      else
        frame.flex_col();
      return gui::AnyElement(std::move(frame).child(f(s, w, scx)));
    });
  }
};

// Opens the demo's window on `f` and draws it once.
inline void show_in_shell(Demo& d, ShellRender f, gui::Size size, Placement placement = Placement::Column) {
  auto view = d.app.new_entity<ViewHost>(ViewHost{d.shell, std::move(f), placement, {}});
  d.window = d.t.open_window(size, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  d.window->draw();
}

}  // namespace zuna::demo
