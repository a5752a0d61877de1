// The state pump's pieces that callers and tests reach: the tray snapshot of the store, the
// notice target of a queued desktop notice, and the hook of the mini-app steps.
//
// Thread contract: UI thread.
#pragma once

#include <functional>

#include "gui/src/app.hpp"
#include "gui/src/notifications.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

// What the tray shows for the store now.
TrayState tray_state_of(const Store& s);
// A chat key ("dm:<peer>" or "<community>/<channel>") as the place that shows it.
std::optional<Place> place_of_chat(std::string_view key);
// What a click on the queued notice opens.
NoticeTarget notice_target_of(const store::NotificationRecord& n);

inline constexpr size_t kNoticeTargetsKept = 64;

// The desktop-services step on its own: notices, the tray state, shortcuts and keep-awake.
void desktop_services_step(Sistema& sys, Store& s, gui::App& app);

struct PumpHooks {
  // Page messages to room views and the web view housekeeping (the mini-app host's steps).
  std::function<void(Store&, gui::App&)> apps_step;
  // Posts a desktop notification; gui's notification service when empty.
  std::function<void(gui::App&, const gui::DesktopNotification&)> post;
};
PumpHooks& pump_hooks();

}  // namespace zuna
