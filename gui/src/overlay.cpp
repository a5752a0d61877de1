/*
 * Lays anchored content out of the flow, then at prepaint moves it to its chosen corner and back
 * inside the window.
 */
#include "gui/src/overlay.hpp"

#include <algorithm>

namespace gui {

LayoutId Anchored::request_layout(Window& w) {
  style_.position = Position::Absolute;
  style_.direction = FlexDirection::Column;
  style_.align_items = Align::Start;
  std::vector<LayoutId> kids;
  for (auto& c : children_) kids.push_back(c->request_layout(w));
  lid_ = w.layout_engine().add(style_, kids);
  return lid_;
}

void Anchored::prepaint(Window& w, Point parent_origin) {
  Bounds b = w.layout_engine().bounds(lid_);
  Point at = position_ ? *position_ : parent_origin + b.origin;
  Size s = b.size;
  if (corner_ == Corner::TopRight || corner_ == Corner::BottomRight) at.x -= s.width;
  if (corner_ == Corner::BottomLeft || corner_ == Corner::BottomRight) at.y -= s.height;
  Size vp = w.viewport_size();
  // With a viewport 800 wide, margin 8 and content 200 wide, x = 700 becomes 592. The outer max
  // wins when content is too large, keeping its left edge in view.
  at.x = std::max(margin_, std::min(at.x, vp.width - margin_ - s.width));
  at.y = std::max(margin_, std::min(at.y, vp.height - margin_ - s.height));
  for (auto& c : children_) c->prepaint(w, at);
}

void Anchored::paint(Window& w) {
  for (auto& c : children_) c->paint(w);
}

}  // namespace gui
