// The room apps area's retry button ("ah-retry").
#pragma once

#include <functional>
#include <string_view>

#include "gui/src/app.hpp"

namespace zuna {
struct Core;
class Store;
}  // namespace zuna

namespace zuna::apps {

// The store's app-open request, which the mini-apps work fills: clears the app's failure mark
// and, unless the app is already open for this account, asks the apps server to open it.
struct AppHooks {
  std::function<void(Store&, std::string_view app_id)> request_app_open;
};
AppHooks& app_hooks();

void retry_room_app(gui::App& app, const gui::Entity<Core>& core, std::string_view app_id);

}  // namespace zuna::apps
