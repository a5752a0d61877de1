// Pixel arithmetic the QPainter renderer's files share: premultiplied blends of one pixel, a
// row or a span (SSE2 and, where the processor has it, AVX2 paths giving the scalar loops'
// results), the rounded-rectangle coverage the direct fills, masked copies and shadows reckon
// with, and the whole-image passes (box blurs, shrinking, growing, stretching) over premultiplied
// ARGB32 images. Internal to gui/src/renderer*.cpp and raster.cpp.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "gui/src/color.hpp"

namespace gui::raster {

inline uint32_t scale_px(uint32_t src, uint32_t k) {  // k in 0..256
  uint32_t rb = ((src & 0x00ff00ff) * k >> 8) & 0x00ff00ff;
  uint32_t ag = ((src >> 8 & 0x00ff00ff) * k) & 0xff00ff00;
  return rb | ag;
}

// x * a / 255 per channel, rounded as Qt's raster engine does it.
inline uint32_t byte_mul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0x00ff00ff) * a;
  t = ((t + ((t >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
  x = ((x >> 8) & 0x00ff00ff) * a;
  x = (x + ((x >> 8) & 0x00ff00ff) + 0x00800080) & 0xff00ff00;
  return x | t;
}

// Source-over of premultiplied `src` (alpha `a`): the destination is scaled with Qt's rounding
// of x * a / 255, so a blend over an opaque pixel stays opaque.
inline uint32_t blend_px(uint32_t d, uint32_t src, uint32_t a) {
  if (a >= 255) return src;
  return src + byte_mul(d, 255 - a);
}

#if defined(__SSE2__)
// Four pixels of byte_mul(x, a) in 16-bit lanes: the same rounding, so the same results.
inline __m128i byte_mul4(__m128i x16, __m128i a16) {
  __m128i t = _mm_mullo_epi16(x16, a16);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Four destination pixels under `src` (premultiplied) at coverages k[0..3], as the scalar loop
// of draw_glyphs blends them.
inline void glyph_blend4(uint32_t* d, const uint8_t* k, uint32_t src) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t kw;
  std::memcpy(&kw, k, 4);
  __m128i kk = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(kw)), zero);  // k0..k3, 16 bits each
  kk = _mm_unpacklo_epi16(kk, kk);
  __m128i klo = _mm_unpacklo_epi32(kk, kk), khi = _mm_unpackhi_epi32(kk, kk);
  __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(src)), zero);
  __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  auto half = [&](__m128i d16, __m128i kv) {
    __m128i sv = byte_mul4(s16, kv);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xff), 0xff);
    return _mm_add_epi16(sv, byte_mul4(d16, _mm_sub_epi16(_mm_set1_epi16(255), a)));
  };
  __m128i lo = half(_mm_unpacklo_epi8(dst, zero), klo), hi = half(_mm_unpackhi_epi8(dst, zero), khi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

// Four pixels of blend_px(d, s, alpha of s).
inline void blend4(uint32_t* d, const uint32_t* s) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  auto half = [&](__m128i s16, __m128i d16) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
    return _mm_add_epi16(s16, byte_mul4(d16, _mm_sub_epi16(_mm_set1_epi16(255), a)));
  };
  __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dst, zero));
  __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dst, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// Eight pixels at a time where the processor has AVX2 (the translucent fills and pictures of a
// voice room's frosted tiles and glows are most of its raster): byte_mul4's arithmetic in
// 256-bit registers, so the same results as the four-pixel loops. unpack and pack work within
// each 128-bit half, and undo each other's order there.
[[gnu::target("avx2")]] inline __m256i byte_mul8(__m256i x16, __m256i a16) {
  __m256i t = _mm256_mullo_epi16(x16, a16);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

[[gnu::target("avx2")]] inline int blend_span8(uint32_t* d, int n, uint32_t src, uint32_t a) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(src)), zero), inv = _mm256_set1_epi16(short(255 - a));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
    __m256i lo = _mm256_add_epi16(s16, byte_mul8(_mm256_unpacklo_epi8(dst, zero), inv));
    __m256i hi = _mm256_add_epi16(s16, byte_mul8(_mm256_unpackhi_epi8(dst, zero), inv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}

// Eight pixels of blend_px(d, s, alpha of s); a transparent source pixel leaves its pixel as it
// is and an opaque one replaces it, as blend_px does.
[[gnu::target("avx2")]] inline int blend_row8(uint32_t* d, const uint32_t* s, int n) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    if (_mm256_testz_si256(sv, sv)) continue;
    __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
    const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xff), 0xff);
    const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xff), 0xff);
    __m256i lo = _mm256_add_epi16(slo, byte_mul8(_mm256_unpacklo_epi8(dst, zero), _mm256_sub_epi16(full, alo)));
    __m256i hi = _mm256_add_epi16(shi, byte_mul8(_mm256_unpackhi_epi8(dst, zero), _mm256_sub_epi16(full, ahi)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}

// Read in a static initialiser, which may run before libgcc's own: initialise it first.
inline const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Source-over of n premultiplied pixels; runs of transparent ones are stepped over.
inline void blend_row(uint32_t* d, const uint32_t* s, int n) {
  int x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  if (kHasAvx2 && n >= 8) x = blend_row8(d, s, n);
#endif
#if defined(__SSE2__)
  for (; x + 4 <= n; x += 4) {
    uint32_t any, all;
    any = s[x] | s[x + 1] | s[x + 2] | s[x + 3];
    all = s[x] & s[x + 1] & s[x + 2] & s[x + 3];
    if (!any) continue;
    if (all >= 0xff000000u) std::memcpy(d + x, s + x, 16);
    else blend4(d + x, s + x);
  }
#endif
  for (; x < n; ++x)
    if (uint32_t sp = s[x]) d[x] = blend_px(d[x], sp, sp >> 24);
}

// n pixels under one premultiplied colour of alpha a < 255 (a translucent fill's interior).
inline void blend_span(uint32_t* d, int n, uint32_t src, uint32_t a) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(src)), zero), inv = _mm_set1_epi16(short(255 - a));
#if defined(__x86_64__)
  if (kHasAvx2 && n >= 8) x = blend_span8(d, n, src, a);
#endif
  for (; x + 4 <= n; x += 4) {
    __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    __m128i lo = _mm_add_epi16(s16, byte_mul4(_mm_unpacklo_epi8(dst, zero), inv));
    __m128i hi = _mm_add_epi16(s16, byte_mul4(_mm_unpackhi_epi8(dst, zero), inv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) d[x] = blend_px(d[x], src, a);
}

static_assert(sizeof(wchar_t) == 4);
// libc's wmemset is vectorised; a plain fill loop is not at this optimisation level.
inline void fill_px(uint32_t* row, int n, uint32_t px) {
  if (n > 0) std::wmemset(reinterpret_cast<wchar_t*>(row), wchar_t(px), size_t(n));
}

inline uint32_t premultiplied(Hsla color) {
  Rgba c = color.to_rgba();
  auto pm = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
  return uint32_t(c.a) << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
}

// Rounded-rectangle coverage: exact area of a pixel inside the shape, and each row's spans.
struct RRect {
  float l, t, r, b;
  float tl, tr, br, bl;
};

inline float overlap(float a0, float a1, float b0, float b1) {
  return std::clamp(std::min(a1, b1) - std::max(a0, b0), 0.f, 1.f);
}

inline float corner_cov(float x, float y, float cx, float cy, float rad) {
  float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - rad;
  return std::clamp(0.5f - d, 0.f, 1.f);
}

inline float coverage(const RRect& r, int px, int py) {
  float c = overlap(float(px), float(px + 1), r.l, r.r) * overlap(float(py), float(py + 1), r.t, r.b);
  if (c <= 0) return 0;
  float x = float(px) + 0.5f, y = float(py) + 0.5f;
  if (r.tl > 0 && x < r.l + r.tl && y < r.t + r.tl) c = std::min(c, corner_cov(x, y, r.l + r.tl, r.t + r.tl, r.tl));
  if (r.tr > 0 && x > r.r - r.tr && y < r.t + r.tr) c = std::min(c, corner_cov(x, y, r.r - r.tr, r.t + r.tr, r.tr));
  if (r.br > 0 && x > r.r - r.br && y > r.b - r.br) c = std::min(c, corner_cov(x, y, r.r - r.br, r.b - r.br, r.br));
  if (r.bl > 0 && x < r.l + r.bl && y > r.b - r.bl) c = std::min(c, corner_cov(x, y, r.l + r.bl, r.b - r.bl, r.bl));
  return c;
}

// Horizontal inset of a corner arc of radius `rad` at vertical distance `dy` from its centre.
inline float arc_inset(float rad, float dy) {
  if (dy <= 0) return 0;
  if (dy >= rad) return rad;
  return rad - std::sqrt(rad * rad - dy * dy);
}

// Pixels of row `py` where `r` covers fully: [x0, x1); and where it may cover at all: [z0, z1).
inline void row_spans(const RRect& r, int py, int& x0, int& x1, int& z0, int& z1) {
  float top = float(py), bot = float(py + 1);
  z0 = int(std::floor(r.l)), z1 = int(std::ceil(r.r));
  x0 = 1, x1 = 0;
  if (bot <= r.t || top >= r.b) {
    z0 = 1, z1 = 0;
    return;
  }
  // Insets at the row's far edge (for full coverage) and near edge (for any coverage).
  float far_l = 0, far_r = 0, near_l = 0, near_r = 0;
  auto corner = [&](float rad, float cy, bool upper, float& far, float& near) {
    if (rad <= 0) return;
    if (upper && top < cy) {
      far = std::max(far, arc_inset(rad, cy - top));
      near = std::max(near, arc_inset(rad, cy - std::min(bot, cy)));
    } else if (!upper && bot > cy) {
      far = std::max(far, arc_inset(rad, bot - cy));
      near = std::max(near, arc_inset(rad, std::max(top, cy) - cy));
    }
  };
  corner(r.tl, r.t + r.tl, true, far_l, near_l);
  corner(r.bl, r.b - r.bl, false, far_l, near_l);
  corner(r.tr, r.t + r.tr, true, far_r, near_r);
  corner(r.br, r.b - r.br, false, far_r, near_r);
  z0 = int(std::floor(r.l + near_l)) - 1;
  z1 = int(std::ceil(r.r - near_r)) + 1;
  if (top < r.t || bot > r.b) return;
  x0 = int(std::ceil(r.l + far_l)) + (far_l > 0 ? 1 : 0);
  x1 = int(std::floor(r.r - far_r)) - (far_r > 0 ? 1 : 0);
}

inline void full_span(const RRect& r, int py, int& x0, int& x1) {
  int z0, z1;
  row_spans(r, py, x0, x1, z0, z1);
}

// Pixels [a, b) of [lo, hi) that `coverage(r, x, y)` gives the same value for in any row: whole
// pixels inside the sides and clear of every corner's columns, where it is the row's overlap
// alone. The tests are coverage()'s own comparisons, so the run holds exactly.
inline void flat_span(const RRect& r, int lo, int hi, int& a, int& b) {
  auto left_ok = [&](int px) {
    const float x = float(px) + 0.5f;
    return float(px) >= r.l && (r.tl <= 0 || x >= r.l + r.tl) && (r.bl <= 0 || x >= r.l + r.bl);
  };
  auto right_ok = [&](int px) {
    const float x = float(px) + 0.5f;
    return float(px + 1) <= r.r && (r.tr <= 0 || x <= r.r - r.tr) && (r.br <= 0 || x <= r.r - r.br);
  };
  a = std::clamp(int(std::ceil(r.l + std::max({0.f, r.tl, r.bl}) - 0.5f)), lo, hi);
  while (a > lo && left_ok(a - 1)) --a;
  while (a < hi && !left_ok(a)) ++a;
  b = std::clamp(int(std::floor(r.r - std::max({0.f, r.tr, r.br}) - 0.5f)) + 1, a, hi);
  while (b < hi && right_ok(b)) ++b;
  while (b > a && !right_ok(b - 1)) --b;
}

// Whole-image passes (raster.cpp).

// One box pass along rows; past a row's ends the pixels are transparent or, with `extend`,
// repeat the end pixels.
void box_blur_h(const uint32_t* src, uint32_t* dst, int w, int h, int r, bool extend);
#if defined(__SSE2__)
// The same pass down the columns, four pixels at a time, to the same pixels.
void box_blur_v(const uint32_t* src, uint32_t* dst, int w, int h, int r, bool extend);
#endif
// Source-over of `src`'s pixels in `r` onto the same pixels of `dst`, faded by `opacity`.
void composite(QImage& dst, const QImage& src, QRect r, float opacity);
// Whether every pixel of `area` (or the whole image) has full alpha.
bool all_opaque(const QImage& img, QRect area);
bool all_opaque(const QImage& img);
// The radius of the three box passes that approximate a Gaussian blur of `radius`.
int box_radius(float radius);
// The pixels `blocks` of `out`: `src` shrunk by `down` in each direction (block means).
void shrink_into(const QImage& src, int down, QImage& out, QRect blocks);
QImage shrink(const QImage& src, int down);
// `from` (the size of `area`) copied into `to` at `area`.
void copy_into(QImage& to, const QImage& from, QRect area, QPoint from_at = {0, 0});
// The box of the pixels of `now` that differ from `was` (placed at `at`) within `within`.
QRect changed_box(const QImage& was, const QImage& now, QPoint at, QRect within);
// `part` of a shrunk image grown back `down` times, into `to` at `at` or as an image.
void grow_into(QImage& to, QPoint at, const QImage& small, int down, QRect part);
QImage grow(const QImage& small, int down, QRect part);
// `source` of `src` stretched over the device box `box`, pixels `part` of it into `to`.
void stretch_into(QImage& to, const QImage& src, const QRectF& source, const QRectF& box, QRect part);
// A w x h image of pixels transposed into an h x w one.
void transpose(const uint32_t* src, uint32_t* dst, int w, int h);

}  // namespace gui::raster
