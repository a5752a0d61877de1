// A click handler that runs on the Shell while it exists, and keeps the click from reaching the
// elements under the one clicked (a row's button inside a clickable row).
//
// Thread contract: UI thread.
#pragma once

#include <type_traits>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::shell {

// `f` takes (Shell&, Window&, Context<Shell>&), or (Shell&, Context<Shell>&) when it needs no
// window.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
      if constexpr (std::is_invocable_v<F&, Shell&, gui::Window&, gui::Context<Shell>&>) f(sh, w, cx);
      else f(sh, cx);
    });
  };
}

}  // namespace zuna::shell
