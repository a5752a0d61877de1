// Web view slots: the elements that keep the web view program's native views over the window
// report, during every frame, the rectangle they occupy; once the frame is painted the host
// moves, shows or hides the views to match.
//
// The host side (its registry, the web view program) is behind `SlotHost`, which the mini-app
// host UI implements; with no host set the markers report nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna::webview {

struct AppPageTarget {
  std::string url;
  std::string path_prefix;
  bool operator==(const AppPageTarget&) const = default;
};
struct PreviewTarget {
  std::string url;
  std::string origin;
  bool operator==(const PreviewTarget&) const = default;
};
using Target = std::variant<AppPageTarget, PreviewTarget>;

// What a slot element captures; `key` and `number` are passed to the host unchanged.
struct SlotDesc {
  Target target;
  std::string slot;
  std::string key;
  int64_t number = 0;
};

class SlotHost {
 public:
  virtual ~SlotHost() = default;
  // Makes the web view program show `desc.target` bound to the slot; whether the view is there.
  virtual bool open_app_webview(gui::Window& w, const SlotDesc& desc) = 0;
  virtual void report_slot_bounds(std::string_view slot, gui::Bounds rect) = 0;
  // A rectangle painted over pages in this frame, in paint order with the slot reports.
  virtual void report_occluder(gui::Bounds) {}
  // After a frame: shows the slots reported in it and hides the others.
  virtual void sync_slots() = 0;
};
// The UI thread's host (none until the mini-app host UI sets one).
std::shared_ptr<SlotHost>& slot_host();

inline constexpr std::string_view kPreviewSlot = "preview";

// `bounds` clipped to the window's current clip (the viewport when there is none); a side
// that falls outside gives zero, never a negative size.
gui::Bounds slot_rect(gui::Bounds bounds, gui::Window& w);

// Paint callbacks, given the slot rectangle: each queues a report for after the frame's paint.
void preview_slot_marker(gui::Bounds rect, gui::Window& w);
void slot_marker(const SlotDesc& desc, gui::Bounds rect, gui::Window& w);
// Queued once per frame by the main window's root view, after the frame's reports.
void sync_after_frame(gui::Window& w);

// Wraps a floating element (a popover, a menu, a picker's list) that can lie over a page: once
// painted, its box is reported as an occluder, so the views under it hide for the frame.
gui::AnyElement occluding(gui::AnyElement child);

// A canvas filling its parent that runs `slot_marker` while painted.
gui::AnyElement slot_element(SlotDesc desc);
gui::AnyElement preview_slot_element();
// An empty box filling its parent, reported as an occluder like `occluding`'s (a modal's
// backdrop over an in-room app).
gui::AnyElement cover_element();

}  // namespace zuna::webview
