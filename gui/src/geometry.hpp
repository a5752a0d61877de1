// Geometry in logical pixels (floats). Bounds are origin + size; Edges and Corners are the
// per-side and per-corner quadruples that styles and primitives share.
#pragma once

#include <algorithm>
#include <cmath>

namespace gui {

struct Point {
  float x = 0, y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(Size, Size) = default;
};

struct Bounds {
  Point origin;
  Size size;
  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  // Half-open: the left and top edges belong to the box, the right and bottom ones do not. With
  // two boxes 10 wide at x 0 and x 10, a point at x 10 falls in the second alone.
  bool contains(Point p) const {
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  // Boxes that do not meet give a zero size, not a negative one: spans 0..10 and 20..30 give l =
  // 20 and r = 10, so width 0 at x 20.
  Bounds intersect(const Bounds& o) const {
    float l = std::max(left(), o.left()), t = std::max(top(), o.top());
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
  }
  // A negative d grows the box. Past half the size the extent stops at 0 while the origin still
  // moves by d.
  Bounds inset(float d) const {
    return {{origin.x + d, origin.y + d},
            {std::max(0.f, size.width - 2 * d), std::max(0.f, size.height - 2 * d)}};
  }
  Bounds offset(Point d) const { return {origin + d, size}; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

template <class T>
struct Edges {
  // Clockwise from the top; positional braces depend on this order.
  T top{}, right{}, bottom{}, left{};
  static Edges all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Edges&, const Edges&) = default;
};

struct Corners {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  static Corners all(float v) { return {v, v, v, v}; }
  bool is_zero() const {
    return top_left <= 0 && top_right <= 0 && bottom_right <= 0 && bottom_left <= 0;
  }
  // Radii no larger than half the box, as CSS scales overlapping radii.
  Corners clamped(Size s) const {
    // One limit from the shorter side: a 100 x 20 box caps radii at 10, so 16 becomes 10 and 4
    // stays.
    float lim = std::min(s.width, s.height) / 2;
    return {std::min(top_left, lim), std::min(top_right, lim), std::min(bottom_right, lim),
            std::min(bottom_left, lim)};
  }
  // Rounding for an edge lying d further in; a corner with a radius below d turns square.
  Corners shrunk(float d) const {
    return {std::max(0.f, top_left - d), std::max(0.f, top_right - d),
            std::max(0.f, bottom_right - d), std::max(0.f, bottom_left - d)};
  }
  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace gui
