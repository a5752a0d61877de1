// A one-shot redraw of a view some time from now: how a time-limited mark (a "copied" label)
// turns back when nothing else on screen changes. Detached; nothing when the view is gone.
#pragma once

#include <utility>

#include "gui/src/app.hpp"

namespace zuna::ui {

template <class T>
void redraw_after(gui::WeakEntity<T> view, gui::App& app, gui::Duration delay) {
  app.after(delay, [view = std::move(view)](gui::App& a) {
    view.update(a, [](T&, gui::Context<T>& cx) { cx.notify(); });
  }).detach();
}

}  // namespace zuna::ui
