// Running an operation on the Store from the UI: inside one update of Core, which is notified
// after, so the views following Core draw the change. One form for each handle a caller holds:
// Core's strong handle (declared with the Shell's controls, shell/controls.hpp), a weak one, and
// the Shell.
//
// Thread contract: UI thread.
#pragma once

#include <concepts>
#include <utility>

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/controls.hpp"

namespace zuna {

class Shell;

namespace shell {

// Nothing once Core is gone.
template <class F>
void with_store(gui::App& app, const gui::WeakEntity<Core>& core, F&& f) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    f(*k.store);
    cx.notify();
  });
}

// Through the Shell's handle on Core (a template only so that Shell may stay incomplete here).
template <class S, class F>
  requires std::same_as<S, Shell>
void with_store(S& shell, gui::App& app, F&& f) {
  with_store(app, shell.core(), std::forward<F>(f));
}

}  // namespace shell
}  // namespace zuna
