// Click handlers of the apps views: on the Shell while it exists, or on the store inside an
// update of Core (which then redraws).
//
// Thread contract: UI thread.
#pragma once

#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::apps {

template <class F>
gui::ClickHandler on_shell(gui::Context<Shell>& cx, F f) {
  return [weak = cx.weak_entity(), f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { f(sh, w, c); });
  };
}

template <class F>
gui::ClickHandler on_store(gui::Context<Shell>& cx, F f) {
  return on_shell(cx, [f = std::move(f)](Shell& sh, gui::Window&, gui::Context<Shell>& c) {
    shell::with_store(c.app(), sh.core(), [&](Store& s) { f(s); });
  });
}

}  // namespace zuna::apps
