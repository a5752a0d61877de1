// Click handlers that run on the Shell while it exists, and running an operation on the Store
// from a Shell handler.
//
// Thread contract: UI thread.
#pragma once

#include <type_traits>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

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

// `op` on the store inside an update of Core, which is notified after.
template <class F>
void with_core(Shell& s, gui::App& app, F op) {
  s.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
    op(*k.store);
    kc.notify();
  });
}

}  // namespace zuna::shell
