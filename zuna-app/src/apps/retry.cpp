/*
 * Holds one process-wide set of hooks and runs its app-open request inside a store update, doing
 * nothing while unset.
 */
#include "zuna-app/src/apps/retry.hpp"

#include "zuna-app/src/shell/controls.hpp"

namespace zuna::apps {

AppHooks& app_hooks() {
  static AppHooks hooks;
  return hooks;
}

void retry_room_app(gui::App& app, const gui::Entity<Core>& core, std::string_view app_id) {
  shell::with_store(app, core, [&](Store& s) {
    if (app_hooks().request_app_open) app_hooks().request_app_open(s, app_id);
  });
}

}  // namespace zuna::apps
