// The voice overlay window on X11: a small panel in a screen corner that lists the room's people
// and who speaks, raised again every 2 s while shown, never taking the pointer.
//
// `sync` runs on every media poll and after every state pump: it works out what the overlay
// should show, keeps it in the app's `State`, and when something changed schedules one deferred
// `open_voice_overlay`, which opens, updates, maps, unmaps or closes the window. Mapping,
// raising, unmapping and emptying the input region go to the X server from short background
// tasks over a connection of their own.
//
// Decisions:
// - The window is the gui layer's ordinary window kind (as the main window), frameless, without
//   focus, transparent and fixed in place; its view is the one `OverlayView` entity kept here.
// - A window that went away unseen is noticed when its view is next given rows.
//
// Thread contract: UI thread, except the three X11 tasks (background pool, window id only).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-app/src/overlay/overlay_view.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
class Store;
}

namespace zuna::overlay {

inline constexpr std::string_view kLogTarget = "tavro_zuna::overlay";
inline constexpr std::string_view kX11LogTarget = "tavro_zuna::overlay::native::x11";
inline constexpr float kWidth = 240, kHeight = 302, kMargin = 18;
inline constexpr size_t kMostRows = 8;

struct State {
  std::vector<SpeakerRow> rows;
  uint64_t hidden = 0;
  bool reduce_motion = false;
  uint8_t corner = 0;
  std::optional<gui::Instant> refresh_at;
  gui::Window* window = nullptr;
  std::optional<gui::Entity<OverlayView>> view;
  std::optional<uint32_t> x11_window;
  bool wanted = false;
  bool show_rows = false;
  bool rows_changed = false;
  bool geometry_dirty = false;
  bool disabled = false;
  // Whether a compositing manager runs, asked of the X server once a run (a round trip).
  std::optional<bool> composited;
  bool apply_scheduled = false;
  bool mapped = false;
  std::optional<uint8_t> window_corner;
};
// None before the first sync during a voice session.
State* state(gui::App& app);

// The X11 side, replaceable for tests; the defaults talk to the server named by DISPLAY.
struct NativeOps {
  std::function<std::optional<uint64_t>(gui::Window&)> window_id;  // none: not an X11 window
  std::function<void(uint32_t window)> pass_through, show, hide;
  // Whether a compositing manager runs, so a translucent window shows what lies beneath
  // (without one its clear pixels are black). Left empty, the window opens.
  std::function<bool()> composited;
};
NativeOps& native_ops();
// A compositing manager owns the screen's "_NET_WM_CM_S<n>" selection.
bool x11_composited();
void x11_pass_through(uint32_t window);
void x11_show(uint32_t window);
void x11_hide(uint32_t window);

// WAYLAND_DISPLAY set to a non-empty value (an empty one counts as unset).
bool wayland_display_set();

// The rows for the room as the store and the speaker list report it, and how many were left out.
struct Rows {
  std::vector<SpeakerRow> rows;
  uint64_t hidden = 0;
};
Rows overlay_rows(const Store& s, const std::vector<audio::PeerLevel>& speakers);

// The window's place for `corner` on the primary display (18, 18 without one).
gui::Bounds overlay_geometry(uint8_t corner, const std::optional<gui::App::Display>& primary);

void sync(const Store& s, const std::vector<audio::PeerLevel>& speakers, gui::App& app);
void open_voice_overlay(gui::App& app);
void close_window(gui::App& app);

}  // namespace zuna::overlay
