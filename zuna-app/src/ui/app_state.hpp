// View state kept beside the views rather than in an entity (hover names, open flags, eased
// toggles), held by the app it belongs to.
//
// Thread contract: UI thread.
//
// Decisions:
// - It lives and ends with the current `gui::App`: its instants are of that app's clock, and an
//   app made after another (each test's, whose clock starts where the last one's did) found the
//   last one's state, its toggles still moving in its future, and rendered every frame until
//   its clock got there. Without an app (a measurement, a unit of pure code) it is the thread's.
#pragma once

#include "gui/src/app.hpp"

namespace zuna::ui {

template <class T>
T& app_state() {
  if (gui::App* app = gui::App::current()) {
    if (T* s = app->try_global<T>()) return *s;
    app->set_global(T{});
    return app->global<T>();
  }
  thread_local T without_app;
  return without_app;
}

}  // namespace zuna::ui
