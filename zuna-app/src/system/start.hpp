// The desktop services start and the UI thread's side of them: `system_start` builds the
// `Sistema` global (settings, open-at-login, the event channel, the X11 shortcuts on an X11
// session), `run_system_events` applies what the desktop asked, and the notification click
// opens what the notice was about.
//
// Thread contract: UI thread. Producers elsewhere only send on the event channel.
#pragma once

#include <filesystem>

#include "gui/src/app.hpp"
#include "zuna-app/src/system/bus.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/system/tray.hpp"

namespace zuna {
struct Core;
}

namespace zuna::system {

// The application icon (1024 x 1024 RGBA) in the embedded assets.
inline constexpr std::string_view kAppIconAsset = "brand/app-icon.png";
QImage app_icon_image();
// The tray's plain and dotted icons at 22, 32 and 64 pixels; a size that cannot be built is left out.
std::pair<std::vector<TrayIcon>, std::vector<TrayIcon>> tray_icon_sets(const QImage& source);

// Builds and stores the Sistema global and starts the session-bus task, the tray, the global
// shortcuts (the portal on Wayland, X11 grabs elsewhere), its event loop and click handler.
// `bus_commands`: the queue of the bus slot the set-up installed (commands sent before the
// start wait in it).
void system_start(gui::App& app, gui::WeakEntity<Core> core, const std::filesystem::path& data_dir,
                  Receiver<BusCmd> bus_commands);

// Applies each event on the UI thread in arrival order until the channel ends.
void run_system_events(gui::App& app, gui::WeakEntity<Core> core, SistemaReceiver rx);
// One event.
void apply_system_event(gui::App& app, const gui::WeakEntity<Core>& core, SistemaEvent event);

// A click on one of our desktop notices: the main window, then the conversation, then the room.
void on_notification_activated(gui::App& app, const gui::WeakEntity<Core>& core, const std::string& id);

// The conflict notice's title and message.
std::pair<std::string, std::string> conflict_notice(bool english, const std::vector<std::string>& names);

}  // namespace zuna::system
