/*
 * Shifts the colours of an RGBA picture in place and blends soft markings into it, both driven by
 * one PetLook. A first pass finds the box around the nearly opaque pixels, and marks are placed
 * relative to that box, so they follow the figure and not the canvas. The second pass recolours
 * through HSV where needed, then adds the marks. Alpha is read but never written.
 */
#include "zuna-app/src/images/recolour.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zuna::images {
namespace {

struct Shape {
  float cx, cy, r;
};

float finite_or(float v, float neutral) { return std::isfinite(v) ? v : neutral; }

// Xorshift: a zero state would stay zero, which is why recolour replaces a zero seed by 1. The
// order of draws decides which marks a seed gives.
uint32_t step(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}
float u(uint32_t s) { return float(s % 10000) / 10000.0f; }

float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float wrap_hue(float h) {
  h = std::fmod(h, 360.0f);
  if (h < 0) h += 360.0f;
  return h;
}

// HSV (hue in degrees) to RGB in 0..1.
void hsv_to_rgb(float hue, float sat, float val, float rgb[3]) {
  const float c = val * sat;
  const float hp = hue / 60.0f;
  const float x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
  // The clamp covers a hue of exactly 360, which wrap_hue can return by rounding for a tiny
  // negative input; sector 5 with x at 0 then gives hue 0's red.
  const int sector = std::clamp(int(std::floor(hp)), 0, 5);
  static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
  // Each sector names which of (C, X, 0) goes to r, g and b.
  const float parts[3] = {c, x, 0};
  const float m = val - c;
  for (int i = 0; i < 3; ++i) rgb[i] = parts[kOrder[sector][i]] + m;
}

uint8_t to_byte(float v) {
  // Saturating: a NaN becomes 0, never an undefined conversion.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint8_t(v * 255.0f);
}

}  // namespace

void recolour(std::span<uint8_t> px, int w, int h, const PetLook& look_in) {
  if (w <= 0 || h <= 0 || px.size() < size_t(w) * h * 4) return;
  const float hue_shift = finite_or(look_in.hue_shift, 0), sat_f = finite_or(look_in.saturation, 1),
              val_f = finite_or(look_in.value, 1), mark_hue = finite_or(look_in.mark_hue, 0);

  int min_x = w, min_y = h, max_x = -1, max_y = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[(size_t(y) * w + x) * 4 + 3] > 200) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
  // With a single opaque column or row, box_w or box_h would be zero and the divisions below
  // invalid, so such a picture is left wholly unchanged.
  if (max_x < 0 || max_x <= min_x || max_y <= min_y) return;
  const float box_w = float(max_x - min_x), box_h = float(max_y - min_y);

  uint32_t seed = look_in.mark_seed == 0 ? 1 : look_in.mark_seed;
  std::vector<Shape> shapes;
  bool stripes = false;
  float theta = 0;
  auto make = [&](int n, float lo, float hi) {
    for (int i = 0; i < n; ++i) {
      const float a = u(step(seed)), b = u(step(seed)), c = u(step(seed));
      shapes.push_back({0.2f + 0.6f * a, 0.3f + 0.6f * b, lo + c * (hi - lo)});
    }
  };
  if (look_in.mark == "freckles") {
    make(26, 0.012f, 0.022f);
  } else if (look_in.mark == "spots") {
    make(7, 0.05f, 0.09f);
  } else if (look_in.mark == "patch") {
    make(1, 0.18f, 0.24f);
  } else if (look_in.mark == "stripes") {
    stripes = true;
    theta = std::numbers::pi_v<float> * u(step(seed));
  }
  const bool pattern = !shapes.empty() || stripes;
  float mark_rgb[3];
  hsv_to_rgb(wrap_hue(mark_hue), 0.55f, 0.42f, mark_rgb);

  const bool change = hue_shift != 0 || std::fabs(sat_f - 1) > 0.01f || std::fabs(val_f - 1) > 0.01f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      if (p[3] == 0) continue;
      float c[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      if (change) {
        const float v = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = v - mn;
        float hue = 0;
        if (d != 0) {
          if (v == c[0]) {
            hue = std::fmod((c[1] - c[2]) / d, 6.0f);
            if (hue < 0) hue += 6;
            hue *= 60;
          } else if (v == c[1]) {
            hue = 60 * ((c[2] - c[0]) / d + 2);
          } else {
            hue = 60 * ((c[0] - c[1]) / d + 4);
          }
        }
        const float sat = v == 0 ? 0 : d / v;
        hsv_to_rgb(wrap_hue(hue + hue_shift), std::clamp(sat * sat_f, 0.0f, 1.0f), std::clamp(v * val_f, 0.0f, 1.0f), c);
      }
      if (pattern && p[3] > 220) {
        const float nx = (x - min_x) / box_w, ny = (y - min_y) / box_h;
        float strength = 0;
        for (const auto& s : shapes) {
          const float dist = std::hypot(nx - s.cx, ny - s.cy);
          // A shape has full strength up to 0.7 of its radius and fades out at the edge: with r
          // 0.2, a distance of 0.17 gives t 0.5 and strength 0.5. Overlaps take the maximum, not
          // the sum.
          const float t = std::clamp((dist - 0.7f * s.r) / (0.3f * s.r), 0.0f, 1.0f);
          strength = std::max(strength, 1 - t * t * (3 - 2 * t));
        }
        if (stripes && ny > 0.25f) {
          float sw = std::sin((nx * std::cos(theta) + ny * std::sin(theta)) * 9 * std::numbers::pi_v<float>);
          // A stripe starts where the sine passes 0.55 and is full from 0.8; lower values leave
          // gaps.
          sw = std::clamp((sw - 0.55f) * 4, 0.0f, 1.0f);
          sw = sw * sw * (3 - 2 * sw) * 0.8f;
          strength = std::max(strength, sw);
        }
        const float L = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        // The weight rises between L 0.18 and 0.32 and falls between 0.9 and 0.97, so very dark
        // and near-white pixels keep their colour.
        const float mid = smooth((L - 0.18f) / 0.14f) * (1 - smooth((L - 0.9f) / 0.07f));
        float k = mid * strength;
        if (k > 0) {
          k *= 0.38f;
          // Scaling the mark colour by L keeps the shading under the mark. As k is at most 0.38,
          // at least 62 percent of the pixel's colour stays.
          for (int i = 0; i < 3; ++i) c[i] = c[i] * (1 - k) + k * (L * mark_rgb[i] * 1.7f);
        }
      }
      for (int i = 0; i < 3; ++i) p[i] = to_byte(std::clamp(c[i], 0.0f, 1.0f));
    }
  }
}

}  // namespace zuna::images
