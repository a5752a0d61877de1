/*
 * Collects, while a frame is painted, where the web views and the elements lying over them are,
 * and hands this to the host afterwards. Markers take their clipped rectangle in prepaint and
 * queue a report in paint; occluders queue theirs the same way, so the host receives both in paint
 * order. The final sync is put off one step further, and must be queued once per frame for the
 * reports to take effect.
 */
#include "zuna-app/src/ui/webview_slots.hpp"

#include <algorithm>

namespace zuna::webview {

// Each thread has its own pointer, initially null, so a host set on another thread is not seen
// here.
std::shared_ptr<SlotHost>& slot_host() {
  thread_local std::shared_ptr<SlotHost> host;
  return host;
}

// Intersects the two rectangles edge by edge. Bounds from x 10 to 110 under a clip from 50 to 200
// give x 50 and width 60.
gui::Bounds slot_rect(gui::Bounds b, gui::Window& w) {
  gui::Bounds mask = w.current_clip().value_or(gui::Bounds{{0, 0}, w.viewport_size()});
  float x = std::max(b.origin.x, mask.origin.x), y = std::max(b.origin.y, mask.origin.y);
  float right = std::min(b.origin.x + b.size.width, mask.origin.x + mask.size.width);
  float bottom = std::min(b.origin.y + b.size.height, mask.origin.y + mask.size.height);
  return {{x, y}, {std::max(0.f, right - x), std::max(0.f, bottom - y)}};
}

namespace {

// The slot name and rectangle are captured by value because the callback outlives the paint call.
// The host is looked up when it runs, so one removed in between is simply skipped.
void queue_report(gui::Window& w, std::string slot, gui::Bounds rect) {
  w.on_next_frame([slot = std::move(slot), rect](gui::Window&, gui::App&) {
    if (auto host = slot_host()) host->report_slot_bounds(slot, rect);
  });
}

}  // namespace

void preview_slot_marker(gui::Bounds rect, gui::Window& w) {
  queue_report(w, std::string(kPreviewSlot), rect);
}

void slot_marker(const SlotDesc& desc, gui::Bounds rect, gui::Window& w) {
  auto host = slot_host();
  // Runs on every paint, so the host must cope with repeated requests for the same slot. When it
  // answers false nothing is reported, and the slot counts as absent from this frame.
  if (!host || !host->open_app_webview(w, desc)) return;
  queue_report(w, desc.slot, rect);
}

namespace {

class Occluding final : public gui::Element {
 public:
  explicit Occluding(gui::AnyElement child) : child_(std::move(child)) {}
  // Hands on the child's own layout id, so the wrapper adds no box and cannot alter the layout.
  gui::LayoutId request_layout(gui::Window& w) override { return lid_ = child_->request_layout(w); }
  void prepaint(gui::Window& w, gui::Point origin) override {
    const gui::Bounds b = w.layout_engine().bounds(lid_);
    // Layout bounds are relative to `origin`; the sum is kept for paint, which is given no origin.
    bounds_ = {origin + b.origin, b.size};
    child_->prepaint(w, origin);
  }
  void paint(gui::Window& w) override {
    child_->paint(w);
    // Queued like the slots' reports, so the paint order decides what lies over what.
    w.on_next_frame([rect = bounds_](gui::Window&, gui::App&) {
      if (auto host = slot_host()) host->report_occluder(rect);
    });
  }

 private:
  gui::AnyElement child_;
  gui::LayoutId lid_ = 0;
  gui::Bounds bounds_;
};

}  // namespace

gui::AnyElement occluding(gui::AnyElement child) { return Occluding(std::move(child)); }

void sync_after_frame(gui::Window& w) {
  // Deferred once more so that it runs after every report of the frame, whatever the order in
  // which their elements were painted.
  w.on_next_frame([](gui::Window&, gui::App& app) {
    app.defer([](gui::App&) {
      if (auto host = slot_host()) host->sync_slots();
    });
  });
}

namespace {

// The clips are those of layout's prepaint pass: the rectangle is taken there.
template <class F>
gui::AnyElement marker_canvas(F mark) {
  // The rectangle returned by the first callback is the one the second receives as `rect`.
  return gui::canvas([](gui::Bounds b, gui::Window& w, gui::App&) { return slot_rect(b, w); },
                     [mark = std::move(mark)](gui::Bounds, gui::Bounds& rect, gui::Window& w,
                                              gui::App&) { mark(rect, w); })
      .size_full();
}

}  // namespace

gui::AnyElement slot_element(SlotDesc desc) {
  return marker_canvas([desc = std::move(desc)](gui::Bounds rect, gui::Window& w) {
    slot_marker(desc, rect, w);
  });
}

gui::AnyElement preview_slot_element() {
  return marker_canvas([](gui::Bounds rect, gui::Window& w) { preview_slot_marker(rect, w); });
}

gui::AnyElement cover_element() { return occluding(gui::AnyElement(gui::div().size_full())); }

}  // namespace zuna::webview
