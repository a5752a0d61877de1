// View state that survives re-renders without living in an entity: open flags and eased
// open/close animations keyed by short texts (per app, never saved), and the delayed
// re-render after a file drag ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/window.hpp"

namespace zuna::ui::sidebar {

bool is_open(std::string_view key);
void set_open(std::string_view key, bool open);
// For an on/off control: stores its new state under `key` and re-renders the view.
template <class V>
std::function<void(bool, gui::Window&, gui::App&)> open_listener(std::string key, gui::WeakEntity<V> view) {
  return [key = std::move(key), view](bool on, gui::Window&, gui::App& app) {
    view.update(app, [&](V&, gui::Context<V>& cx) {
      set_open(key, on);
      cx.notify();
    });
  };
}
template <class V>
std::function<void(bool, gui::Window&, gui::App&)> side_open_listener(gui::WeakEntity<V> view) {
  return open_listener<V>("side", std::move(view));
}
// The animated value of `key` in 0..1 towards `on`; asks `w` for frames while it moves.
float eased_toggle(std::string_view key, bool on, int duration_ms, gui::Window& w);
// Without a window (tests, measurements): `wants_frame` tells whether the value still moves.
float eased_toggle(std::string_view key, bool on, int duration_ms, bool* wants_frame);
void reset_toggle(std::string_view key);
bool has_toggle(std::string_view key);

}  // namespace zuna::ui::sidebar

namespace zuna::ui::soltar {

// Re-renders `view` 160 ms from now, unless it is gone by then. Calls are independent.
template <class V>
void schedule_refresh(gui::App& app, gui::WeakEntity<V> view) {
  app.after(std::chrono::milliseconds(160), [view](gui::App& a) {
    view.update(a, [](V&, gui::Context<V>& cx) { cx.notify(); });
  }).detach();
}

}  // namespace zuna::ui::soltar
