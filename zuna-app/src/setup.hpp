// The set-up run: on the UI thread, once, before any window exists, it builds everything the
// running app consists of in a fixed order (fonts, globals, the Store and Core with its loops,
// launch requests, actions and menus, the updater and its status, the quit and window-closed
// handlers) and opens the main window unless the start is hidden in the tray. What the first
// frame's pixels do not need (the code-share clean-up, the desktop services, the performance
// sampler, the update check) runs once after that frame (`gui::after_first_frame`).
//
// Thread contract: UI thread. Nothing here waits for the network, the gateway or the secret
// store; every failure is ignored or logged.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <typeindex>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-app/src/entry.hpp"
#include "zuna-app/src/links.hpp"
#include "zuna-app/src/updater_port.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

struct Core;

struct Rt {
  std::shared_ptr<Runtime> runtime;
};

// The editor bridge's global: exists only with a hand-over listener. `last_sub` is the sub of
// the last runtime file written: none before the first write, then none-or-text.
struct Bridge {
  std::string key;
  uint16_t port = 0;
  std::optional<std::optional<std::string>> last_sub;
};

// Test seams for the set-up run.
struct SetupOptions {
  StoreOptions store;
  // Called with the Store right after it is made (tests point it at a fake backend).
  std::function<void(Store&)> after_store;
  // The updater; the self-updater from the environment when empty.
  std::function<std::shared_ptr<UpdaterPort>()> make_updater;
};

void app_run_setup(gui::App& app, entry::RunValues values, SetupOptions options = {});

// Drains the launch-request channel on the UI thread: Show brings the main window forward,
// every other request goes to the editor bridge's dispatcher.
void run_launch_requests(gui::App& app, LaunchReceiver rx);
// Removes entries of "code-shares" older than 259,200 s; returns how many went.
size_t clean_code_shares(const std::filesystem::path& data_dir,
                         std::filesystem::file_time_type now);
inline constexpr std::chrono::seconds kCodeShareAge{259200};
// "linux ID VERSION_ID" from /etc/os-release text, white space collapsed, 48 characters.
std::string os_label(std::string_view os_release);

// The set-up's work the pixels do not need runs after the main window's first frame
// (`gui::after_first_frame`), or after this wait when the window draws nothing (never exposed).
inline constexpr std::chrono::seconds kFirstFrameWait{3};
// A start hidden in the tray waits this long for the tray to come; without it the main window
// opens, or the app would be left with no way in.
inline constexpr std::chrono::seconds kTrayWait{3};
// Opens the main window unless the app keeps running in a tray or has one open.
void open_unless_in_tray(gui::App& app, const gui::WeakEntity<Core>& core);

// The voice overlay window (its root is the overlay view): it alone never keeps the app running.
bool is_overlay_window(const gui::Window& w);

// The application handlers.
void on_quit(gui::App& app);
void on_window_closed(gui::App& app);

}  // namespace zuna
