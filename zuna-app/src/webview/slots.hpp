// The UI thread's registry of web view slots: which view each slot name shows, where its element
// was painted this frame, what was drawn over it, and, once per frame, which views are visible.
// Slot names are "room:" + a voice channel id, or "preview"; the name is also the view id.
//
// Rectangles are the window's logical pixels; the program hears physical pixels, each value
// times the view's scale (taken when the view opened) rounded half away from zero.
//
// Thread contract: UI thread only.
#pragma once

#include <boost/json/value.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/webview/host.hpp"

namespace zuna {
class Store;
}

namespace zuna::webview {

inline constexpr std::string_view kSlotLogTarget = "tavro_zuna::webview";
inline constexpr std::string_view kRoomSlotPrefix = "room:";

enum class WebviewSupport : uint8_t { Available, NeedsX11, NeedsWebKitGtk };

// The handle of one view in the program; dropping it closes the view.
class AppWebview {
 public:
  AppWebview(std::string id, float scale) : id_(std::move(id)), scale_(scale) {}
  ~AppWebview();
  AppWebview(const AppWebview&) = delete;
  AppWebview& operator=(const AppWebview&) = delete;

  const std::string& id() const { return id_; }
  float scale() const { return scale_; }
  std::optional<std::array<float, 4>> last_rect;
  std::optional<bool> last_visible;

 private:
  std::string id_;
  float scale_;
};

struct Slot {
  Target target;
  std::unique_ptr<AppWebview> view;
  std::string key;
  bool shown = false;
  uint32_t stamp = 0;
  gui::Bounds bounds{};
  Instant opened_at{};
  bool loaded = false;
};

struct SlotRegistry {
  std::map<std::string, Slot, std::less<>> slots;
  std::map<std::string, std::string, std::less<>> failed_keys;
  std::vector<std::pair<uint32_t, gui::Bounds>> occluders;
  uint32_t paint_stamp = 0;
  bool covered = false;
};

SlotRegistry& slot_registry();
// Drops every slot and the program's copy and starts over with `options` (tests; a new run).
void reset_host(HostOptions options = {});

// The parent window's X11 id, or the reason there is none.
std::expected<uint64_t, std::string> parent_window_id(gui::Window& w);

// Makes slot `name` show `target` for attempt `key`; whether it does.
bool open_slot(std::string_view name, std::string_view key, const Target& target,
               const std::expected<uint64_t, std::string>& parent, float scale, const EventSender& sender);
bool open_app_webview(gui::Window& w, std::string_view name, std::string_view key, const Target& target,
                      const EventSender& sender);

void report_slot_bounds(std::string_view name, gui::Bounds rect);
void report_occluder(gui::Bounds rect);
// Once per frame, after every report of the frame.
void sync_webviews(Instant now);
void sync_webviews();
void push_webview_bounds(AppWebview& view, gui::Bounds rect, bool show);

bool slot_loading(std::string_view name);
// While `name`'s view is open and neither loaded nor past its grace: how long until the grace is
// over (a view that shows the loading notice wakes then, as nothing else notifies it).
std::optional<std::chrono::milliseconds> loading_left(std::string_view name);
bool open_failed(std::string_view name, std::string_view key);
void remove_slot(std::string_view name);
void post_to_slot(std::string_view name, const boost::json::value& message);

// Reads WAYLAND_DISPLAY; the first call of a run starts the program (blocking up to 5 s).
WebviewSupport availability();
std::string unavailable_notice(WebviewSupport answer, bool english);

// Applies one program event on the UI thread; whether views must redraw.
bool apply_helper_event(Store& s, const HelperEvent& e);

// Pixels for the program: `v * scale`, half away from zero, saturating, NaN as 0.
int64_t physical(float v, float scale);

}  // namespace zuna::webview
