// The main window: the one top-level window whose root view is Shell. It opens at the bounds
// the user left it in (window.json in the data directory), saves them 400 ms after the last
// move or resize, and handles its close button, close-to-tray included.
//
// Thread contract: UI thread; the delayed save is a UI-thread timer.
//
// Decisions:
// - The initial bounds are a pure function of the file's text and the display list, so every
//   placement rule is tested without a screen.
// - window.json is written by a plain create-or-replace write, not the atomic write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/geometry.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {

inline constexpr gui::Size kDefaultWindowSize{1400, 900};
inline constexpr gui::Size kMinWindowSize{1000, 660};
inline constexpr std::chrono::milliseconds kWindowSaveDelay{400};
inline constexpr std::string_view kWindowTitle = "Tavro Fanu";
inline constexpr std::string_view kAppId = "ai.melvaro.zuna";

struct SavedBounds {
  float x = 0, y = 0, w = 0, h = 0;
};
// Lenient: any JSON number for each of x, y, w, h; none when one is missing or not a number.
std::optional<SavedBounds> read_window_state(std::string_view text);
// One compact line, members x, y, w, h, each with a decimal point; null when not finite.
std::string window_state_json(const gui::Bounds& b);

struct InitialBounds {
  gui::Bounds bounds;
  std::optional<uint64_t> display;
};
InitialBounds initial_bounds(std::optional<std::string_view> file_text,
                             const std::vector<gui::App::Display>& displays);

// Writes window.json unless the size is below 200 x 100.
void save_window_state(const std::filesystem::path& data_dir, const gui::Bounds& b);

// Opens a new main window (callers check that none is open).
void open_main_window(gui::Entity<Core> core, gui::App& app);
// The close button: saves at once, runs the hidden step and the first-time notice when
// close-to-tray applies; always lets the window close.
bool close_to_tray_notice(gui::Window& w, gui::App& app);

// The notice's texts.
struct TrayNotice {
  std::string title;
  std::string body;
};
TrayNotice tray_notice(bool english);
inline constexpr std::string_view kTrayNoticeId = "zuna-tray";

// Development aid for demos and end-to-end runs: with ZUNA_SCREENSHOT set to a file, the main
// window's frame is written there as PNG ZUNA_SCREENSHOT_AFTER_MS (default 3000) after start.
void schedule_screenshot_from_env(gui::App& app);

}  // namespace zuna
