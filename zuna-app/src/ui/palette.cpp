/*
 * Blends colours on their RGB channels while callers keep working in HSLA. Mixing sends both
 * inputs through to_rgb, and the packed form splits its bytes, but both end in from_rgb. Hue is a
 * fraction of a full turn.
 */
#include "zuna-app/src/ui/palette.hpp"

#include <algorithm>
#include <cmath>

namespace zuna::ui {
namespace {

struct Rgbf {
  float r, g, b;
};

// Lime (hue 0.20303, lightness 0.676471) has 6h = 1.218, so k = 1, cc = 0.647, x = 0.506 and m =
// 0.353, giving 0.859, 1, 0.353, which is #DBFF5A.
Rgbf to_rgb(gui::Hsla c) {
  float cc = (1 - std::fabs(2 * c.l - 1)) * c.s;
  float x = cc * (1 - std::fabs(std::fmod(6 * c.h, 2.f) - 1));
  float m = c.l - cc / 2;
  int k = int(std::floor(6 * c.h));
  Rgbf v;
  switch (k) {
    case 0: case 6: v = {cc, x, 0}; break;
    case 1: v = {x, cc, 0}; break;
    case 2: v = {0, cc, x}; break;
    case 3: v = {0, x, cc}; break;
    case 4: v = {x, 0, cc}; break;
    default: v = {cc, 0, x}; break;
  }
  auto cl = [](float f) { return std::clamp(f, 0.f, 1.f); };
  return {cl(v.r + m), cl(v.g + m), cl(v.b + m)};
}

gui::Hsla from_rgb(Rgbf c, float alpha) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float l = (mx + mn) / 2, chroma = mx - mn;
  float s = 0;
  // Black and white would divide by zero here, so they keep saturation 0.
  if (l > 0 && l < 1) s = l < 0.5f ? chroma / (2 * l) : chroma / (2 - 2 * l);
  float h = 0;
  if (chroma > 0) {
    if (mx == c.r) {
      h = std::fmod((c.g - c.b) / chroma, 6.f);
      // fmod keeps the sign: (1, 0, 0.5) gives -0.5, which wraps to 5.5.
      if (h < 0) h += 6;
    } else if (mx == c.g) {
      h = (c.b - c.r) / chroma + 2;
    } else {
      h = (c.r - c.g) / chroma + 4;
    }
    h /= 6;
  }
  return {h, s, l, alpha};
}

}  // namespace

gui::Hsla mix_colors(gui::Hsla a, gui::Hsla b, float t) {
  Rgbf x = to_rgb(a), y = to_rgb(b);
  return from_rgb({x.r * t + y.r * (1 - t), x.g * t + y.g * (1 - t), x.b * t + y.b * (1 - t)},
                  a.a * t + b.a * (1 - t));
}

gui::Hsla packed_rgb(uint32_t rgb) {
  return from_rgb({((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f}, 1);
}

}  // namespace zuna::ui
