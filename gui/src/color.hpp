// Colours: HSLA with every component in 0..1 (what views are written in) and 8-bit sRGB (what
// the painter takes). The conversions round to nearest, so any 8-bit colour survives
// rgba -> hsla -> rgba unchanged. Gradients are interpolated in sRGB.
#pragma once

#include <cstdint>

namespace gui {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Rgba, Rgba) = default;
};

struct Hsla {
  float h = 0, s = 0, l = 0, a = 0;

  Hsla alpha(float alpha) const { return {h, s, l, alpha}; }
  Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
  bool is_transparent() const { return a <= 0; }
  Rgba to_rgba() const;
  static Hsla from_rgba(Rgba c);
  friend bool operator==(Hsla, Hsla) = default;
};

inline Hsla hsla(float h, float s, float l, float a = 1) { return {h, s, l, a}; }
// 0xRRGGBB, opaque.
Hsla rgb(uint32_t hex);
// 0xRRGGBBAA.
Hsla rgba(uint32_t hex);
inline Hsla white() { return {0, 0, 1, 1}; }
inline Hsla black() { return {0, 0, 0, 1}; }
inline Hsla transparent() { return {0, 0, 0, 0}; }
// Per-channel sRGB mix: weight `t` of `a`, 1 - t of `b`.
Hsla mix(Hsla a, Hsla b, float t);

}  // namespace gui
