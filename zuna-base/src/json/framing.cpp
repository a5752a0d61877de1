/*
 * Reads a crop from JSON within its limits, writes it back rounded, and places the scaled picture
 * over a box.
 */
#include "zuna-base/src/json/framing.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zuna::json {

namespace {

float member(const Value& obj, std::string_view key, float fallback, float lo, float hi) {
  auto d = opt_number(obj, key);
  if (!d || !std::isfinite(*d)) return fallback;
  // Saturate before narrowing: a double beyond the f32 range has no f32 value.
  float f = static_cast<float>(std::clamp(*d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
  return std::min(std::max(f, lo), hi);
}

Value rounded(float v) {
  float r = std::round(v * 1000.0f) / 1000.0f;
  // Tested after scaling, so a finite value whose thousandfold overflows a float also becomes
  // null.
  if (!std::isfinite(r)) return nullptr;
  return static_cast<double>(r);
}

}  // namespace

Framing Framing::from_json(const Value& v) {
  Framing f;
  if (!v.is_object()) return f;
  f.x = member(v, "x", 0.5f, 0.0f, 1.0f);
  f.y = member(v, "y", 0.5f, 0.0f, 1.0f);
  f.z = member(v, "z", 1.0f, 1.0f, 4.0f);
  return f;
}

Value Framing::to_json() const {
  Object o;
  o["x"] = rounded(x);
  o["y"] = rounded(y);
  o["z"] = rounded(z);
  return o;
}

Framing::Rect Framing::crop_rect(float image_w, float image_h, float box_w, float box_h,
                                 float extra_zoom) const {
  // Sides below one count as one, which keeps the ratios from dividing by zero.
  const float sw = std::max(image_w, 1.0f), sh = std::max(image_h, 1.0f);
  const float bw = std::max(box_w, 1.0f), bh = std::max(box_h, 1.0f);
  const float rw = bw / sw, rh = bh / sh;
  // The larger ratio covers both sides: 200x100 in a 100x100 box gives 0.5 and 1, so 1 wins.
  const float s = std::isnan(rh) ? rw : std::max(rw, rh);
  const float k = std::max(extra_zoom, 1.0f) * std::clamp(z, 1.0f, 4.0f) * s;
  const float dw = sw * k, dh = sh * k;
  const float px = std::clamp(x, 0.0f, 1.0f), py = std::clamp(y, 0.0f, 1.0f);
  // Centres the focus, then stops at the picture's edges. With bw 100, dw 200 and px 0.9, 50 - 180
  // = -130 is raised to -100, so no gap opens on the right.
  const float left = std::min(0.0f, std::max(std::min(bw - dw, 0.0f), bw / 2 - px * dw));
  const float top = std::min(0.0f, std::max(std::min(bh - dh, 0.0f), bh / 2 - py * dh));
  return {left, top, dw, dh};
}

}  // namespace zuna::json
