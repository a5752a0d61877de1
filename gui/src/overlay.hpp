// Overlays: `deferred(child, priority)` lays its child out in place but prepaints and paints it
// after the main tree (higher priorities later), so popovers, menus and tooltips draw above the
// page and get the pointer first. `anchored()` places its content at a window point (or its own
// place in the layout), on a chosen corner, and shifts it to stay inside the window.
#pragma once

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {

class Deferred final : public Element {
 public:
  Deferred(AnyElement child, int priority) : child_(std::move(child)), priority_(priority) {}
  LayoutId request_layout(Window& w) override { return child_->request_layout(w); }
  void prepaint(Window& w, Point origin) override { w.defer_element(child_.get(), origin, priority_); }
  void paint(Window&) override {}

 private:
  AnyElement child_;
  int priority_;
};

inline Deferred deferred(AnyElement child, int priority = 0) { return Deferred(std::move(child), priority); }

enum class Corner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

class Anchored final : public Element {
 public:
  // Window point to place the anchor corner at; without one the element's own layout place.
  Anchored&& position(Point p) && {
    position_ = p;
    return std::move(*this);
  }
  Anchored&& anchor(Corner c) && {
    corner_ = c;
    return std::move(*this);
  }
  // Margin kept from the window edges when shifting inside.
  Anchored&& edge_margin(float m) && {
    margin_ = m;
    return std::move(*this);
  }
  Anchored&& child(AnyElement e) && {
    children_.push_back(std::move(e));
    return std::move(*this);
  }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;

 private:
  std::optional<Point> position_;
  Corner corner_ = Corner::TopLeft;
  float margin_ = 0;
  std::vector<AnyElement> children_;
  Style style_;
  LayoutId lid_ = 0;
};

inline Anchored anchored() { return Anchored(); }

}  // namespace gui
