/*
 * Solves a unit bezier's x polynomial for its parameter and returns y there; cubic_bezier captures
 * the control points in an Easing.
 */
#include "gui/src/animation.hpp"

#include <algorithm>
#include <cmath>

namespace gui {

float ease_cubic_bezier(float x1, float y1, float x2, float y2, float x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Polynomial coefficients for a curve from (0, 0) to (1, 1): x1 = 0.25, x2 = 0.75 give cx =
  // 0.75, bx = 0.75, ax = -0.5, so fx(0.5) = 0.5.
  float cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
  float cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
  auto fx = [&](float t) { return ((ax * t + bx) * t + cx) * t; };
  auto dfx = [&](float t) { return (3 * ax * t + 2 * bx) * t + cx; };
  auto fy = [&](float t) { return ((ay * t + by) * t + cy) * t; };
  float t = x;
  bool solved = false;
  for (int i = 0; i < 8; ++i) {
    float err = fx(t) - x;
    if (std::abs(err) < 1e-6f) {
      solved = true;
      break;
    }
    float d = dfx(t);
    // Dividing by a nearly flat slope would throw t far off, so bisection takes over.
    if (std::abs(d) < 1e-6f) break;
    t -= err / d;
  }
  if (!solved) {
    float lo = 0, hi = 1;
    for (int i = 0; i < 32; ++i) {
      t = (lo + hi) / 2;
      if (x > fx(t)) lo = t;
      else hi = t;
    }
    t = (lo + hi) / 2;
  }
  return std::clamp(fy(t), 0.f, 1.f);
}

Easing cubic_bezier(float x1, float y1, float x2, float y2) {
  return [=](float x) { return ease_cubic_bezier(x1, y1, x2, y2, x); };
}

}  // namespace gui
