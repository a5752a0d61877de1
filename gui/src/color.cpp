/*
 * Converts colours between 8-bit RGBA and float HSLA, and builds on that for hex literals and
 * mixing. Hue is a fraction of a full turn, not degrees. Mixing goes through the 8-bit form, so
 * its results carry that rounding.
 */
#include "gui/src/color.hpp"

#include <algorithm>
#include <cmath>

namespace gui {
namespace {

uint8_t to8(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

double hue_channel(double p, double q, double t) {
  // The caller passes a hue in 0 to 1 shifted by at most a third, so a single wrap is enough.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

Rgba Hsla::to_rgba() const {
  // Hue wraps while saturation and lightness clamp: -0.25 becomes 0.75.
  double hh = h - std::floor(h), ss = std::clamp<double>(s, 0, 1), ll = std::clamp<double>(l, 0, 1);
  double r, g, b;
  if (ss == 0) {
    r = g = b = ll;
  } else {
    double q = ll < 0.5 ? ll * (1 + ss) : ll + ss - ll * ss;
    double p = 2 * ll - q;
    r = hue_channel(p, q, hh + 1.0 / 3);
    g = hue_channel(p, q, hh);
    b = hue_channel(p, q, hh - 1.0 / 3);
  }
  return {to8(r), to8(g), to8(b), to8(a)};
}

Hsla Hsla::from_rgba(Rgba c) {
  double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, h = 0, s = 0;
  if (mx != mn) {
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // With red largest and green below blue the quotient is negative; adding 6 keeps the hue from
    // going below zero.
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  return {static_cast<float>(h), static_cast<float>(s), static_cast<float>(l),
          static_cast<float>(c.a / 255.0)};
}

Hsla rgb(uint32_t hex) {
  return Hsla::from_rgba({uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), 255});
}

Hsla rgba(uint32_t hex) {
  // Red sits in the top byte and alpha in the lowest: 0xff000080 is red with alpha 128.
  return Hsla::from_rgba({uint8_t(hex >> 24), uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex)});
}

// t is the weight of a: channels 200 and 100 at t = 0.25 give 50 + 75 = 125. Alpha is mixed the
// same way and does not weight the colours.
Hsla mix(Hsla a, Hsla b, float t) {
  Rgba x = a.to_rgba(), y = b.to_rgba();
  auto m = [t](uint8_t p, uint8_t q) {
    return static_cast<uint8_t>(std::lround(std::clamp(p * t + q * (1 - t), 0.f, 255.f)));
  };
  return Hsla::from_rgba({m(x.r, y.r), m(x.g, y.g), m(x.b, y.b), m(x.a, y.a)});
}

}  // namespace gui
