// Click handlers that run on the Shell while it exists (they reach the Store through
// store_update.hpp's `with_store`).
//
// Thread contract: UI thread.
#pragma once

#include <type_traits>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/store_update.hpp"

namespace zuna::shell {

// Runs `f` on the Shell while it exists, and keeps the click from reaching the elements under
// the one clicked (a row's button inside a clickable row). `f` takes (Shell&, Window&,
// Context<Shell>&), or (Shell&, Context<Shell>&) when it needs no window.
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

// Runs `f` (Shell&, Window&, Context<Shell>&) on the Shell while it exists, then notifies the
// Shell. The click goes on to the elements under the one clicked.
template <class F>
gui::ClickHandler on_shell_notified(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) mutable {
    weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      f(s, w, cx);
      cx.notify();
    });
  };
}

}  // namespace zuna::shell
