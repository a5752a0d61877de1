#include "gui/src/renderer.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <unordered_set>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "gui/src/picture_scalings.hpp"
#include "gui/src/text.hpp"

namespace gui {

namespace {
thread_local uint64_t scalings = 0;
}  // namespace

uint64_t detail::picture_scalings() { return scalings; }

namespace {

// Whether a clip leaves every pixel of `region` (device pixels) alone: the region lies inside
// the clip's box away from its rounded corners, so the clip can be skipped there.
bool clip_is_moot(const ClipPush& c, const QTransform& t, const QRect& region) {
  const Bounds& b = c.bounds;
  float r = std::max({c.radii.top_left, c.radii.top_right, c.radii.bottom_right, c.radii.bottom_left, 0.f});
  QRectF box(b.left(), b.top(), b.size.width, b.size.height);
  QRectF across = t.mapRect(box.adjusted(r, 0, -r, 0)), down = t.mapRect(box.adjusted(0, r, 0, -r));
  QRectF px(region);
  return across.contains(px) || down.contains(px);
}

// One box pass along rows. Past a row's ends the pixels are transparent or, with `extend`,
// repeat the end pixels (a backdrop continues past the pixels read from the window, and a blur
// of an opaque backdrop must stay opaque at its edges).
void box_blur_h(const uint32_t* src, uint32_t* dst, int w, int h, int r, bool extend) {
  r = std::min(r, 128);  // the packed sums below hold 257 pixels of 255
  const uint32_t n = uint32_t(2 * r + 1);
  // Sums of two channels per word (blue and red, green and alpha) in 16-bit lanes; the mean
  // is a multiply by a 32-bit reciprocal.
  const uint64_t inv = ((uint64_t(1) << 32) + n / 2) / n;
  auto mean = [inv](uint32_t v) { return uint32_t((uint64_t(v) * inv + (uint64_t(1) << 31)) >> 32); };
  // The row with r pixels before it and r + 1 after: the window slides without bounds checks.
  std::vector<uint32_t> line(size_t(w) + 2 * size_t(r) + 1);
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src + size_t(y) * w;
    uint32_t* d = dst + size_t(y) * w;
    std::fill_n(line.begin(), r, extend ? s[0] : 0);
    std::memcpy(line.data() + r, s, size_t(w) * 4);
    std::fill(line.begin() + r + w, line.end(), extend ? s[w - 1] : 0);
    const uint32_t* l = line.data();
    uint32_t rb = 0, ag = 0;
    for (int x = 0; x < 2 * r + 1; ++x) rb += l[x] & 0x00ff00ff, ag += l[x] >> 8 & 0x00ff00ff;
    for (int x = 0; x < w; ++x) {
      d[x] = mean(rb & 0xffff) | mean(ag & 0xffff) << 8 | mean(rb >> 16) << 16 | mean(ag >> 16) << 24;
      const uint32_t in = l[x + n], out = l[x];
      rb += (in & 0x00ff00ff) - (out & 0x00ff00ff);
      ag += (in >> 8 & 0x00ff00ff) - (out >> 8 & 0x00ff00ff);
    }
  }
}

#if defined(__SSE2__)
// One box pass down the columns, four pixels at a time: the running sums of a whole row (16-bit
// lanes, one per channel) move down a row per output row, reading the image row by row. Rows
// past the ends are transparent or, with `extend`, the end rows. The mean is the sum times 1/n
// in floats, rounded to nearest: n is odd, so a sum over n is never within 1/(2n) of a half,
// far beyond the floats' error, and each channel comes out as round(sum / n), as box_blur_h's
// reciprocal gives it: the two passes give the same pixels.
void box_blur_v(const uint32_t* src, uint32_t* dst, int w, int h, int r, bool extend) {
  r = std::min(r, 128);  // 257 pixels of 255 fill a 16-bit lane
  const int n = 2 * r + 1;
  const int quads = w / 4;
  std::vector<uint16_t> sum_lanes(size_t(quads) * 16 + 8);
  auto sum_at = [&](int i) { return reinterpret_cast<__m128i*>(sum_lanes.data() + size_t(i) * 8); };
  std::vector<uint32_t> tail(size_t(w - quads * 4) * 4);  // sums of the last columns, per channel
  const std::vector<uint32_t> zero_row(size_t(w), 0);
  auto row = [&](int y) -> const uint32_t* {
    if (y < 0 || y >= h) {
      if (!extend) return zero_row.data();
      y = std::clamp(y, 0, h - 1);
    }
    return src + size_t(y) * w;
  };
  const __m128i z = _mm_setzero_si128();
  auto add_row = [&](const uint32_t* in, const uint32_t* out) {  // sums += in - out
    for (int q = 0; q < quads; ++q) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * q));
      const __m128i b = out ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * q)) : z;
      __m128i* lo = sum_at(2 * q);
      __m128i* hi = sum_at(2 * q + 1);
      _mm_storeu_si128(lo, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(lo), _mm_unpacklo_epi8(a, z)), _mm_unpacklo_epi8(b, z)));
      _mm_storeu_si128(hi, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(hi), _mm_unpackhi_epi8(a, z)), _mm_unpackhi_epi8(b, z)));
    }
    for (int x = quads * 4; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        tail[size_t(x - quads * 4) * 4 + c] += (in[x] >> (8 * c) & 0xff) - (out ? out[x] >> (8 * c) & 0xff : 0);
  };
  for (int y = -r; y <= r; ++y) add_row(row(y), nullptr);
  const __m128 inv = _mm_set1_ps(1.f / float(n));
  const uint64_t inv32 = ((uint64_t(1) << 32) + uint64_t(n) / 2) / uint64_t(n);
  auto mean16 = [&](__m128i s) {
    const __m128i lo = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(s, z)), inv));
    const __m128i hi = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(s, z)), inv));
    return _mm_packs_epi32(lo, hi);
  };
  for (int y = 0; y < h; ++y) {
    uint32_t* d = dst + size_t(y) * w;
    for (int q = 0; q < quads; ++q)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * q),
                       _mm_packus_epi16(mean16(_mm_loadu_si128(sum_at(2 * q))), mean16(_mm_loadu_si128(sum_at(2 * q + 1)))));
    for (int x = quads * 4; x < w; ++x) {
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c)
        px |= uint32_t((uint64_t(tail[size_t(x - quads * 4) * 4 + c]) * inv32 + (uint64_t(1) << 31)) >> 32) << (8 * c);
      d[x] = px;
    }
    if (y + 1 < h) add_row(row(y + r + 1), row(y - r));
  }
}
#endif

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

[[gnu::target("avx2")]] int blend_span8(uint32_t* d, int n, uint32_t src, uint32_t a) {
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
[[gnu::target("avx2")]] int blend_row8(uint32_t* d, const uint32_t* s, int n) {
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
const bool kHasAvx2 = [] {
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

uint32_t premultiplied(Hsla color) {
  Rgba c = color.to_rgba();
  auto pm = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
  return uint32_t(c.a) << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
}

// A layer image is mapped anew once the pages its past frames touched exceed twice what this
// frame's do by more than this.
constexpr size_t kLayerSlack = 256 * 1024;

// Bytes of the pages clearing `r` touches in an image of `bpl` bytes a row: a narrow area
// touches a page or two of every row it spans, so its rows count more than its pixels.
size_t touched_bytes(QRect r, qsizetype bpl) {
  if (r.isEmpty()) return 0;
  const size_t page = 4096;
  return size_t(r.height()) * std::min(size_t(bpl), size_t(r.width()) * 4 + page);
}

// An ARGB32 premultiplied image in an anonymous mapping of its own: untouched pages cost no
// memory, and dropping it returns the pages at once (from the heap, a window-sized image would
// stay resident after it is freed: the allocator raises its mapping threshold to the size of
// the last mapping it freed).
QImage mapped_image(QSize size) {
  const qsizetype bpl = qsizetype(size.width()) * 4;
  const size_t bytes = size_t(bpl) * size_t(size.height());
  if (bytes == 0) return {};
  void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return QImage(size, QImage::Format_ARGB32_Premultiplied);
  struct Mapping {
    void* mem;
    size_t bytes;
  };
  auto* m = new Mapping{mem, bytes};
  return QImage(
      static_cast<uchar*>(mem), size.width(), size.height(), bpl, QImage::Format_ARGB32_Premultiplied,
      [](void* info) {
        auto* m = static_cast<Mapping*>(info);
        ::munmap(m->mem, m->bytes);
        delete m;
      },
      m);
}

// Sets device pixels of `img` to a premultiplied value (QPainter hands large fills to its
// thread pool, and the wake-ups cost more than the fill).
void fill_device(QImage& img, QRect r, uint32_t px) {
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    fill_px(reinterpret_cast<uint32_t*>(img.scanLine(y)) + r.left(), r.width(), px);
}

// Source-over of `src`'s pixels in `r` onto the same pixels of `dst`, faded by `opacity`.
void composite(QImage& dst, const QImage& src, QRect r, float opacity) {
  r = r.intersected(dst.rect()).intersected(src.rect());
  uint32_t op = uint32_t(std::clamp(opacity, 0.f, 1.f) * 256 + 0.5f);
  if (op == 0) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
    auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    if (op >= 256) {
      blend_row(d + r.left(), s + r.left(), r.width());
      continue;
    }
    for (int x = r.left(); x <= r.right(); ++x)
      if (uint32_t sp = s[x]) {
        sp = scale_px(sp, op);
        d[x] = blend_px(d[x], sp, sp >> 24);
      }
  }
}

// Keys of the kept blurs: the blur's own parameters, its layer depth, and how many identical
// blurs came before it in the scene.
struct BlurKeys {
  std::unordered_map<uint64_t, uint64_t> seen;
  uint64_t next(const BackdropBlurPrim& b, float scale, int depth) {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&](float f) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      h = (h ^ u) * 1099511628211ULL;
    };
    for (float f : {b.bounds.left(), b.bounds.top(), b.bounds.size.width, b.bounds.size.height, b.radius, scale,
                    float(depth)})
      mix(f);
    return h + 0x9e3779b97f4a7c15ULL * seen[h]++;
  }
};

// Whether every pixel of `area` of a premultiplied ARGB32 image has full alpha.
bool all_opaque(const QImage& img, QRect area) {
  area &= img.rect();
  const uchar* bits = img.constBits();
  const qsizetype stride = img.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bits + y * stride) + area.left();
    uint32_t all = 0xff000000u;
    for (int x = 0; x < area.width(); ++x) all &= row[x];
    if (all < 0xff000000u) return false;
  }
  return true;
}
bool all_opaque(const QImage& img) { return all_opaque(img, img.rect()); }

// Three box blurs of width ~ sigma * sqrt(12 / 3 + 1) approximate a Gaussian: the boxes'
// radius. An output pixel reads 3 r pixels on each side.
int box_radius(float radius) {
  const float sigma = radius / 2;
  return std::max(1, int(std::lround(std::sqrt(12.f * sigma * sigma / 3.f + 1.f) / 2.f)));
}

// The pixels `blocks` of `out`, premultiplied ARGB32 `src` shrunk by `down` in each direction:
// each pixel is the mean of a down x down block (a last, partial block of a row or column is
// left out).
void shrink_into(const QImage& src, int down, QImage& out, QRect blocks) {
  const int bw = std::min(down, src.width()), bh = std::min(down, src.height());
  const uint32_t n = uint32_t(bw * bh);
  blocks &= out.rect();
  if (blocks.isEmpty()) return;
  const int x0 = blocks.left(), cw = blocks.width();
#if defined(__SSE2__)
  if (bw == 4 && bh == 4) {
    // A block's four rows of four pixels summed per channel in 16-bit lanes (16 x 255 fits),
    // then (sum + 8) / 16: the same means as the loop below, a block at a time.
    const __m128i z = _mm_setzero_si128(), half = _mm_set1_epi16(8);
    const uchar* bits4 = src.constBits();
    const qsizetype stride4 = src.bytesPerLine();
    uchar* out4 = out.bits();
    const qsizetype ostride4 = out.bytesPerLine();
    for (int y = blocks.top(); y <= blocks.bottom(); ++y) {
      const uchar* r = bits4 + qsizetype(y) * 4 * stride4 + size_t(x0) * 16;
      auto* o = reinterpret_cast<uint32_t*>(out4 + y * ostride4) + x0;
      for (int x = 0; x < cw; ++x) {
        __m128i lo = z, hi = z;
        for (int j = 0; j < 4; ++j) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + j * stride4 + size_t(x) * 16));
          lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, z));
          hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, z));
        }
        __m128i sum = _mm_add_epi16(lo, hi);
        sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, half), 4);
        o[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, z)));
      }
    }
    return;
  }
#endif
  // Two channels a word; 16 pixels of 255 fit a lane.
  std::vector<uint32_t> rb(static_cast<size_t>(cw)), ag(static_cast<size_t>(cw));
  auto mean = [n](uint32_t v) { return (v + n / 2) / n; };
  const uchar* bits = src.constBits();
  const qsizetype stride = src.bytesPerLine();
  uchar* obits = out.bits();
  const qsizetype ostride = out.bytesPerLine();
  for (int y = blocks.top(); y <= blocks.bottom(); ++y) {
    std::fill(rb.begin(), rb.end(), 0);
    std::fill(ag.begin(), ag.end(), 0);
    for (int j = 0; j < bh; ++j) {
      const auto* s = reinterpret_cast<const uint32_t*>(bits + (y * bh + j) * stride) + size_t(x0) * bw;
      for (int x = 0; x < cw; ++x, s += bw)
        for (int i = 0; i < bw; ++i) rb[size_t(x)] += s[i] & 0x00ff00ff, ag[size_t(x)] += s[i] >> 8 & 0x00ff00ff;
    }
    auto* o = reinterpret_cast<uint32_t*>(obits + y * ostride) + x0;
    for (int x = 0; x < cw; ++x) {
      const uint32_t a = rb[size_t(x)], g = ag[size_t(x)];
      o[x] = mean(a & 0xffff) | mean(a >> 16) << 16 | mean(g & 0xffff) << 8 | mean(g >> 16) << 24;
    }
  }
}

QImage shrink(const QImage& src, int down) {
  QImage out(std::max(1, src.width() / down), std::max(1, src.height() / down), QImage::Format_ARGB32_Premultiplied);
  shrink_into(src, down, out, out.rect());
  return out;
}

// `from` (the size of `area`) copied into `to` at `area`.
void copy_into(QImage& to, const QImage& from, QRect area, QPoint from_at = {0, 0}) {
  uchar* bits = to.bits();
  const qsizetype stride = to.bytesPerLine();
  for (int y = 0; y < area.height(); ++y)
    std::memcpy(bits + (area.top() + y) * stride + size_t(area.left()) * 4,
                from.constScanLine(from_at.y() + y) + size_t(from_at.x()) * 4, size_t(area.width()) * 4);
}

// The bounding box of the pixels of `now` at `at` (the size of `was`) that differ from `was`
// within `within` (relative to `at`, as the result); empty when none does.
QRect changed_box(const QImage& was, const QImage& now, QPoint at, QRect within) {
  within &= was.rect();
  if (within.isEmpty()) return QRect();
  const int x0 = within.left(), x1 = within.right(), w = within.width();
  int top = -1, bottom = -1, left = x1 + 1, right = x0 - 1;
  const uchar* nbits = now.constBits();
  const qsizetype nstride = now.bytesPerLine();
  for (int y = within.top(); y <= within.bottom(); ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(was.constScanLine(y));
    const auto* b = reinterpret_cast<const uint32_t*>(nbits + (at.y() + y) * nstride) + at.x();
    if (std::memcmp(a + x0, b + x0, size_t(w) * 4) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int l = x0;
    while (l < left && a[l] == b[l]) ++l;
    left = std::min(left, l);
    int r = x1;
    while (r > right && a[r] == b[r]) --r;
    right = std::max(right, r);
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline uint32_t lerp_px(uint32_t a, uint32_t b, uint32_t k) {  // k in 0..256
  const uint32_t rb = ((a & 0x00ff00ff) * (256 - k) + (b & 0x00ff00ff) * k) >> 8 & 0x00ff00ff;
  const uint32_t ag = ((a >> 8 & 0x00ff00ff) * (256 - k) + (b >> 8 & 0x00ff00ff) * k) >> 8 & 0x00ff00ff;
  return rb | ag << 8;
}

// n pixels of lerp_px(r0[x], r1[x], k).
inline void lerp_row(uint32_t* o, const uint32_t* r0, const uint32_t* r1, int n, uint32_t k) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), kb = _mm_set1_epi16(short(k)), ka = _mm_set1_epi16(short(256 - k));
  for (; x + 4 <= n; x += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
    // a (256 - k) + b k <= 255 * 256: the sums fit 16-bit lanes.
    auto half = [&](__m128i a16, __m128i b16) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, ka), _mm_mullo_epi16(b16, kb)), 8);
    };
    __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) o[x] = lerp_px(r0[x], r1[x], k);
}

// Linear interpolation of `src` at the taps of each column (`xs`, `kx`: the left pixel and the
// right one's weight in 256ths) and each row (`ys`, `ky`, rising), rows first, into `to` at `at`.
// Each source row the taps read is widened once, into one of two rows kept as the taps go down.
void lerp_taps_into(QImage& to, QPoint at, const QImage& src, const std::vector<int>& xs, const std::vector<uint32_t>& kx,
                    const std::vector<int>& ys, const std::vector<uint32_t>& ky) {
  const int sw = src.width(), sh = src.height(), w = int(xs.size()), h = int(ys.size());
  if (w == 0 || h == 0) return;
  std::vector<uint32_t> rows(size_t(w) * 2);
  int held[2] = {-1, -1};  // the source row each of `rows` holds
  auto widened = [&](int y) -> const uint32_t* {
    for (int j : {0, 1})
      if (held[j] == y) return &rows[size_t(j) * w];
    // The row held for the lower index is the one passed.
    const int j = held[0] < held[1] ? 0 : 1;
    held[j] = y;
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    uint32_t* o = &rows[size_t(j) * w];
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each with its own taps and weight: the same sums as lerp_px.
    if (sw > 1) {
      const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
      for (; x + 4 <= w; x += 4) {
        const int* a = &xs[size_t(x)];
        const uint32_t* k = &kx[size_t(x)];
        const __m128i l = _mm_set_epi32(int(s[a[3]]), int(s[a[2]]), int(s[a[1]]), int(s[a[0]]));
        const __m128i r = _mm_set_epi32(int(s[a[3] + 1]), int(s[a[2] + 1]), int(s[a[1] + 1]), int(s[a[0] + 1]));
        const __m128i klo = _mm_set_epi16(short(k[1]), short(k[1]), short(k[1]), short(k[1]), short(k[0]), short(k[0]),
                                          short(k[0]), short(k[0]));
        const __m128i khi = _mm_set_epi16(short(k[3]), short(k[3]), short(k[3]), short(k[3]), short(k[2]), short(k[2]),
                                          short(k[2]), short(k[2]));
        auto half = [&](__m128i a16, __m128i b16, __m128i kb) {
          return _mm_srli_epi16(
              _mm_add_epi16(_mm_mullo_epi16(a16, _mm_sub_epi16(full, kb)), _mm_mullo_epi16(b16, kb)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero), klo);
        const __m128i hi = half(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero), khi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(lo, hi));
      }
    }
#endif
    for (; x < w; ++x) {
      const int a = xs[size_t(x)];
      o[x] = sw > 1 ? lerp_px(s[a], s[a + 1], kx[size_t(x)]) : s[0];
    }
    return o;
  };
  uchar* bits = to.bits();
  const qsizetype stride = to.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    auto* o = reinterpret_cast<uint32_t*>(bits + (at.y() + y) * stride) + at.x();
    const int sy = ys[size_t(y)];
    if (sh < 2) {
      std::memcpy(o, widened(sy), size_t(w) * 4);
      continue;
    }
    const uint32_t* r0 = widened(sy);
    const uint32_t* r1 = widened(sy + 1);
    lerp_row(o, r0, r1, w, ky[size_t(y)]);
  }
}

// The taps of `n` pixels along a line of `limit` source pixels, the i-th sampling the source
// at `u_of(i)` (in source pixels from the first one's centre), clamped to the line.
template <class U>
void lerp_taps(int n, int limit, const U& u_of, std::vector<int>& at, std::vector<uint32_t>& k) {
  at.resize(size_t(n)), k.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    const float u = std::clamp(u_of(i), 0.f, float(limit - 1));
    at[size_t(i)] = std::min(int(u), std::max(0, limit - 2));
    k[size_t(i)] = uint32_t(std::lround((u - float(at[size_t(i)])) * 256));
  }
}

// The pixels `part` of the full-size image that `small` (made by shrink(…, down)) stands for,
// rebuilt by linear interpolation between the blocks' centres, rows first, into `to` at `at`
// (a kept blur's piece takes them in place, not through a new image and a copy).
void grow_into(QImage& to, QPoint at, const QImage& small, int down, QRect part) {
  auto centre = [down](int from) { return [down, from](int i) { return (float(from + i) + 0.5f) / float(down) - 0.5f; }; };
  std::vector<int> xs, ys;
  std::vector<uint32_t> kx, ky;
  lerp_taps(part.width(), small.width(), centre(part.left()), xs, kx);
  lerp_taps(part.height(), small.height(), centre(part.top()), ys, ky);
  lerp_taps_into(to, at, small, xs, kx, ys, ky);
}

// The device pixels `part` of `source` of `src` stretched over `box` (device pixels), sampled
// linearly at each pixel's centre, into `to` at its origin: a zooming picture's copy, a row
// pass and a column pass rather than Qt's four-pixel fetch at every pixel.
void stretch_into(QImage& to, const QImage& src, const QRectF& source, const QRectF& box, QRect part) {
  auto line = [](qreal from, qreal start, qreal len, qreal src_start, qreal src_len) {
    const qreal ratio = src_len / len;
    return [=](int i) { return float(src_start + (from + i + 0.5 - start) * ratio - 0.5); };
  };
  std::vector<int> xs, ys;
  std::vector<uint32_t> kx, ky;
  lerp_taps(part.width(), src.width(), line(part.left(), box.left(), box.width(), source.left(), source.width()), xs, kx);
  lerp_taps(part.height(), src.height(), line(part.top(), box.top(), box.height(), source.top(), source.height()), ys,
            ky);
  lerp_taps_into(to, {0, 0}, src, xs, kx, ys, ky);
}

QImage grow(const QImage& small, int down, QRect part) {
  QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
  grow_into(out, {0, 0}, small, down, part);
  return out;
}

// In 32 x 32 blocks: a window-sized blur's columns would miss the cache at every pixel.
void transpose(const uint32_t* src, uint32_t* dst, int w, int h) {
  constexpr int kBlock = 32;
  for (int y0 = 0; y0 < h; y0 += kBlock)
    for (int x0 = 0; x0 < w; x0 += kBlock) {
      const int y1 = std::min(h, y0 + kBlock), x1 = std::min(w, x0 + kBlock);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) dst[size_t(x) * h + y] = src[size_t(y) * w + x];
    }
}

}  // namespace

int backdrop_reach(float radius, float scale) {
  // As `draw_backdrop` and `reblur_part` reckon: a large radius blurs a copy shrunk `down`
  // times, each of whose pixels reads `reach` cells each way; growing it back mixes the two
  // cells about a pixel, and the last partial blocks follow the last cells to the edge.
  const float r = radius * scale;
  const int down = r > 8 ? std::min(4, int(r / 4)) : 1;
  const int reach = 3 * std::min(box_radius(r / float(down)), 128);
  return down > 1 ? (reach + 3) * down : reach;
}

QColor qcolor(Hsla c) {
  Rgba r = c.to_rgba();
  return QColor(r.r, r.g, r.b, r.a);
}

QBrush fill_brush(const Fill& f, const Bounds& b) {
  if (!f.gradient) return QBrush(qcolor(f.color));
  const LinearGradient& g = *f.gradient;
  // CSS gradient line: through the centre at the given angle, long enough to reach the corners.
  double a = g.angle_deg * M_PI / 180.0;
  double dx = std::sin(a), dy = -std::cos(a);
  double len = std::abs(b.size.width * dx) + std::abs(b.size.height * dy);
  QPointF c(b.center().x, b.center().y);
  QLinearGradient lg(c - QPointF(dx, dy) * len / 2, c + QPointF(dx, dy) * len / 2);
  for (const GradientStop& s : g.stops) lg.setColorAt(std::clamp(s.position, 0.f, 1.f), qcolor(s.color));
  return QBrush(lg);
}

QPainterPath rounded_path(const Bounds& b, const Corners& rr) {
  Corners r = rr.clamped(b.size);
  QPainterPath p;
  float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
  if (r.is_zero()) {
    p.addRect(QRectF(x, y, w, h));
    return p;
  }
  p.moveTo(x + r.top_left, y);
  p.lineTo(x + w - r.top_right, y);
  if (r.top_right > 0) p.arcTo(QRectF(x + w - 2 * r.top_right, y, 2 * r.top_right, 2 * r.top_right), 90, -90);
  p.lineTo(x + w, y + h - r.bottom_right);
  if (r.bottom_right > 0)
    p.arcTo(QRectF(x + w - 2 * r.bottom_right, y + h - 2 * r.bottom_right, 2 * r.bottom_right, 2 * r.bottom_right), 0, -90);
  p.lineTo(x + r.bottom_left, y + h);
  if (r.bottom_left > 0) p.arcTo(QRectF(x, y + h - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left), 270, -90);
  p.lineTo(x, y + r.top_left);
  if (r.top_left > 0) p.arcTo(QRectF(x, y, 2 * r.top_left, 2 * r.top_left), 180, -90);
  p.closeSubpath();
  return p;
}

void blur_image_scalar(QImage& img, float radius, bool extend_edges) {
  if (radius <= 0 || img.isNull()) return;
  if (img.format() != QImage::Format_ARGB32_Premultiplied)
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int w = img.width(), h = img.height();
  const int r = box_radius(radius);
  // Left uninitialised: every pass writes all of its output.
  std::unique_ptr<uint32_t[]> a(new uint32_t[size_t(w) * h]), b(new uint32_t[size_t(w) * h]);
  for (int y = 0; y < h; ++y) std::memcpy(&a[size_t(y) * w], img.constScanLine(y), size_t(w) * 4);
  for (int i = 0; i < 3; ++i) {
    box_blur_h(a.get(), b.get(), w, h, r, extend_edges);
    a.swap(b);
  }
  transpose(a.get(), b.get(), w, h);
  a.swap(b);
  for (int i = 0; i < 3; ++i) {
    box_blur_h(a.get(), b.get(), h, w, r, extend_edges);
    a.swap(b);
  }
  transpose(a.get(), b.get(), h, w);
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), &b[size_t(y) * w], size_t(w) * 4);
}

void blur_image(QImage& img, float radius, bool extend_edges) {
#if defined(__SSE2__)
  if (radius <= 0 || img.isNull()) return;
  if (img.format() != QImage::Format_ARGB32_Premultiplied)
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int w = img.width(), h = img.height();
  const int r = box_radius(radius);
  std::unique_ptr<uint32_t[]> a(new uint32_t[size_t(w) * h]), b(new uint32_t[size_t(w) * h]);
  for (int y = 0; y < h; ++y) std::memcpy(&b[size_t(y) * w], img.constScanLine(y), size_t(w) * 4);
  // The passes along rows run down the columns of the transposed image, four pixels at once.
  transpose(b.get(), a.get(), w, h);
  for (int i = 0; i < 3; ++i) {
    box_blur_v(a.get(), b.get(), h, w, r, extend_edges);
    a.swap(b);
  }
  transpose(a.get(), b.get(), h, w);
  a.swap(b);
  for (int i = 0; i < 3; ++i) {
    box_blur_v(a.get(), b.get(), w, h, r, extend_edges);
    a.swap(b);
  }
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), &a[size_t(y) * w], size_t(w) * 4);
#else
  blur_image_scalar(img, radius, extend_edges);
#endif
}

void QPainterRenderer::draw(const Scene& scene, QImage& target, float scale, Hsla background,
                            const std::vector<DamageKey>* keys) {
  ++frame_;
  paint(scene, target, scale, background, nullptr, keys && keys->size() == scene.size() ? keys : nullptr);
  settle_layers();
  keep_blurs(scene, scale);
  evict(true);
}

bool QPainterRenderer::draw_damage(const Scene& scene, QImage& target, float scale, Hsla background,
                                   const std::vector<QRect>& damage, const std::vector<DamageKey>& keys) {
  ++frame_;
  missed_blur_ = false;
  for (const QRect& r : damage) paint(scene, target, scale, background, &r, keys.size() == scene.size() ? &keys : nullptr);
  settle_layers();
  keep_blurs(scene, scale);
  evict(false);
  return !missed_blur_;
}

// A layer image stays resident wherever a frame cleared it: after a full frame across the
// window, or an entrance whose rows faded in down the page (each area small, their rows many),
// the frames after it (a spinner, typing dots, a faded button) use it only in small corners:
// it is mapped anew and holds only their pixels. Frames that keep clearing most of it keep it.
void QPainterRenderer::settle_layers() {
  for (LayerImage& l : layer_images_) {
    const qsizetype bpl = l.image.bytesPerLine();
    if (!l.image.isNull() && touched_bytes(l.touched, bpl) > 2 * touched_bytes(l.cleared, bpl) + kLayerSlack) {
      l.image = QImage();
      l.touched = QRect();
    }
    l.cleared = QRect();
  }
}

size_t QPainterRenderer::layer_resident_bytes() const {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  size_t n = 0;
  for (const LayerImage& l : layer_images_) {
    if (l.image.isNull()) continue;
    const auto first = reinterpret_cast<uintptr_t>(l.image.constBits()) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(l.image.constBits()) + size_t(l.image.sizeInBytes());
    std::vector<unsigned char> in((end - first + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0) return size_t(l.image.sizeInBytes());
    for (unsigned char c : in) n += (c & 1) ? page : 0;
  }
  return n;
}

void QPainterRenderer::keep_blurs(const Scene& scene, float scale) {
  std::unordered_set<uint64_t> live;
  BlurKeys seen;
  int depth = 0;
  for (const Primitive& prim : scene.primitives()) {
    if (auto* b = std::get_if<BackdropBlurPrim>(&prim)) live.insert(seen.next(*b, scale, depth));
    else if (std::holds_alternative<OpacityPush>(prim)) ++depth;
    else if (std::holds_alternative<OpacityPop>(prim)) depth = std::max(0, depth - 1);
  }
  std::erase_if(blurs_, [&](const auto& kv) { return !live.count(kv.first); });
}

namespace {
// Keys of the scaled copies: the picture's cache key as raw bytes and '|' (the prefix every
// copy of one picture shares), then the source rectangle in hundredths, the device size and the
// sub-pixel place in thousandths. Packed, not printed: formatting nine numbers was most of a
// small animation's picture draws.
constexpr size_t kPicturePrefix = sizeof(qint64) + 1;

std::string picture_prefix(qint64 cache_key) {
  std::string k(kPicturePrefix, '|');
  std::memcpy(k.data(), &cache_key, sizeof cache_key);
  return k;
}

std::string scaled_key(qint64 cache_key, const QRectF& source, int w, int h, const QRectF& place) {
  const int32_t v[10] = {int32_t(std::llround(source.x() * 100)),    int32_t(std::llround(source.y() * 100)),
                         int32_t(std::llround(source.width() * 100)), int32_t(std::llround(source.height() * 100)),
                         w,
                         h,
                         int32_t(std::llround(place.x() * 1000)),     int32_t(std::llround(place.y() * 1000)),
                         int32_t(std::llround(place.width() * 1000)), int32_t(std::llround(place.height() * 1000))};
  std::string k = picture_prefix(cache_key);
  k.append(reinterpret_cast<const char*>(v), sizeof v);
  return k;
}
}  // namespace

void QPainterRenderer::release(qint64 cache_key) {
  const std::string p = picture_prefix(cache_key);
  std::erase_if(scaled_, [&](const auto& kv) { return std::string_view(kv.first).starts_with(p); });
  moving_.erase(cache_key);
}

bool QPainterRenderer::opaque(const QImage& img) {
  auto [it, made] = opacity_.try_emplace(img.cacheKey(), KnownOpacity{false, frame_});
  if (made) it->second.opaque = all_opaque(img);
  it->second.used = frame_;
  return it->second.opaque;
}

// Scaled copies past their budget go oldest first: a camera tile makes a copy of each new frame,
// and damaged frames keep copies long.
void QPainterRenderer::trim_scaled() {
  qsizetype bytes = scaled_cache_bytes();
  if (bytes <= kScaledBudget) return;
  std::vector<std::pair<uint64_t, std::string>> by_age;
  by_age.reserve(scaled_.size());
  for (const auto& [k, s] : scaled_) by_age.emplace_back(s.used, k);
  std::sort(by_age.begin(), by_age.end());
  for (const auto& [used, k] : by_age) {
    if (bytes <= kScaledBudget * 3 / 4 || used == frame_) break;
    auto it = scaled_.find(k);
    bytes -= it->second.image.sizeInBytes();
    scaled_.erase(it);
  }
}

void QPainterRenderer::evict(bool full) {
  // A damaged frame draws only what its rectangles touch: what it skipped is still on screen
  // and likely needed again soon (a bouncing dot's neighbours), so it ages more slowly.
  uint64_t keep = full ? 2 : 240;
  // Scanning the caches was the largest cost of a small animation's frame: damaged frames
  // scan them only now and then.
  if (!full && frame_ % 16 != 0) return;
  std::erase_if(shadows_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  for (auto& [k, cs] : shadows_)
    std::erase_if(cs.masked, [&](const MaskedShadow& m) { return m.used + keep < frame_; });
  std::erase_if(scaled_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  trim_scaled();
  std::erase_if(masks_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(opacity_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(text_masks_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(moving_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
}

void QPainterRenderer::paint(const Scene& scene, QImage& target, float scale, Hsla background, const QRect* region,
                             const std::vector<DamageKey>* keys) {
  // Skip clearing when the first primitive is an opaque box over the whole frame.
  bool covered = false;
  if (!scene.primitives().empty())
    if (auto* q = std::get_if<QuadPrim>(&scene.primitives().front()))
      covered = q->fill && !q->fill->gradient && q->fill->color.to_rgba().a == 255 && q->radii.is_zero() &&
                q->bounds.left() <= 0 && q->bounds.top() <= 0 && q->bounds.right() * scale >= float(target.width()) &&
                q->bounds.bottom() * scale >= float(target.height());
  const auto& prims = scene.primitives();
  const QRect pass = (region ? *region : target.rect()) & target.rect();
  occluders_.clear();
  if (keys) find_occluders(prims, *keys, scale, pass);
  if (region || !covered) {
    // Not under the opaque primitive that paints most of the pass anyway (the page's picture).
    hole_ = occluders_.empty() ? QRect() : hidden_part(-1, pass);
    const uint32_t px = premultiplied(background);
    uchar* bits = target.bits();
    const qsizetype bpl = target.bytesPerLine();
    for (int y = pass.top(); y <= pass.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
      around_hole(y, pass.left(), pass.right() + 1, 0, [&](int a, int e) { fill_px(row + a, e - a, px); });
    }
    hole_ = QRect();
  }
  // Each opacity layer's reach (device pixels its content can touch) and where it ends: a
  // layer clears and composites only that, and one outside the repainted region is skipped.
  struct LayerSpan {
    size_t pop;
    QRect reach;
  };
  std::unordered_map<size_t, LayerSpan> spans;
  if (keys) {
    std::vector<size_t> open;
    for (size_t ix = 0; ix < prims.size(); ++ix) {
      const Primitive& prim = prims[ix];
      if (std::holds_alternative<OpacityPush>(prim)) {
        open.push_back(ix);
        spans[ix] = {prims.size(), QRect()};
      } else if (std::holds_alternative<OpacityPop>(prim)) {
        if (open.empty()) continue;
        LayerSpan& s = spans[open.back()];
        s.pop = ix;
        open.pop_back();
        if (!open.empty()) spans[open.back()].reach |= s.reach;
      } else if (prim.index() < 6 && !open.empty()) {
        spans[open.back()].reach |= (*keys)[ix].rect;
      }
    }
  }
  struct Layer {
    QImage* image;
    std::unique_ptr<QPainter> painter;
    float opacity;
    QRect area;  // device pixels cleared and to composite
  };
  std::vector<std::unique_ptr<Layer>> layers;  // stable addresses: painters point at them
  auto painter = std::make_unique<QPainter>(&target);
  QPainter* p = painter.get();
  QImage* surface = &target;
  auto setup = [&](QPainter& pp) {
    pp.setRenderHint(QPainter::Antialiasing);
    pp.setRenderHint(QPainter::SmoothPixmapTransform);
    pp.scale(scale, scale);
  };
  if (region) {
    p->setClipRect(*region);
    clips_.push_back(*region);
  }
  setup(*p);
  BlurKeys blur_keys;  // identical blurs: one kept copy each
  std::vector<bool> saved;  // per open clip: whether it saved the painter's state
  for (size_t ix = 0; ix < prims.size(); ++ix) {
    const Primitive& prim = prims[ix];
    // Counted before any skip, so a blur has the same key in every pass.
    uint64_t blur_key = 0;
    if (auto* b = std::get_if<BackdropBlurPrim>(&prim)) blur_key = blur_keys.next(*b, scale, int(layers.size()));
    // Outside the repainted region (or clipped away whole) nothing but the clip and layer
    // markers matters.
    if (keys && prim.index() < 6 && !(region ? (*keys)[ix].rect.intersects(*region) : !(*keys)[ix].rect.isEmpty()))
      continue;
    hole_ = QRect();
    if (!occluders_.empty() && prim.index() < 6) {
      const QRect mine = (*keys)[ix].rect & pass;
      hole_ = hidden_part(ptrdiff_t(ix), mine);
      // Painted over whole. A blur still runs: it keeps its copy up to date with its source.
      if (!hole_.isEmpty() && hole_ == mine && !std::holds_alternative<BackdropBlurPrim>(prim)) continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QuadPrim>) {
            draw_quad(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, ShadowPrim>) {
            draw_shadow(*p, *surface, v, scale);
          } else if constexpr (std::is_same_v<T, TextPrim>) {
            draw_text(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, ImagePrim>) {
            draw_image(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, PathPrim>) {
            if (v.fill) p->fillPath(v.path, qcolor(*v.fill));
            if (v.stroke) {
              Qt::PenJoinStyle join = v.stroke->join == Qt::MiterJoin ? Qt::SvgMiterJoin : v.stroke->join;
              QPen pen(qcolor(v.stroke->color), v.stroke->width, Qt::SolidLine, v.stroke->cap, join);
              pen.setMiterLimit(v.stroke->miter_limit);
              p->strokePath(v.path, pen);
            }
          } else if constexpr (std::is_same_v<T, BackdropBlurPrim>) {
            draw_backdrop(*p, *surface, v, scale, blur_key, region, layers.empty());
          } else if constexpr (std::is_same_v<T, ClipPush>) {
            // The painter's state is saved only for the clips that set one: a damage pass went
            // through a save and a restore for each of the scene's clips, most of them far away.
            saved.push_back(true);
            QTransform t = p->transform();
            QRectF box(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height);
            if (keys && region && t.type() <= QTransform::TxScale &&
                ((!clips_.empty() && clips_.back() && clips_.back()->isEmpty()) ||
                 !t.mapRect(box).toAlignedRect().adjusted(-2, -2, 2, 2).intersects(*region))) {
              // A clip away from the repainted region: everything inside it is skipped by its
              // key, so its path (rasterised into a mask as large as the window) is not set.
              clips_.push_back(QRect());
              saved.back() = false;
            } else if (region && t.type() <= QTransform::TxScale && clip_is_moot(v, t, *region)) {
              // Setting a rounded clip rasterises its whole path: a spinner inside a card or a
              // scroller paid for the card's outline on every frame.
              QRect r = *region;
              if (!clips_.empty()) r = clips_.back() ? r.intersected(*clips_.back()) : r;
              clips_.push_back((!clips_.empty() && !clips_.back()) ? std::nullopt : std::optional<QRect>(r));
              saved.back() = false;
            } else if (v.radii.is_zero() && t.type() <= QTransform::TxScale) {
              p->save();
              // Qt clips a rectangle off the pixel grid at its edges rounded to the nearest pixel;
              // the direct paths (glyph masks, copies) clip to the same pixels, or a text row
              // half under a scroller's edge showed one row more once its mask was made.
              const QRectF d = t.mapRect(QRectF(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height));
              QRect r(QPoint(qRound(d.left()), qRound(d.top())), QPoint(qRound(d.right()) - 1, qRound(d.bottom()) - 1));
              if (!clips_.empty()) r = clips_.back() ? r.intersected(*clips_.back()) : r;
              clips_.push_back((!clips_.empty() && !clips_.back()) ? std::nullopt : std::optional<QRect>(r));
              p->setClipRect(QRectF(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height), Qt::IntersectClip);
            } else {
              p->save();
              if (!push_round_clip(*p, *surface, v)) {
                clips_.push_back(std::nullopt);
                p->setClipPath(rounded_path(v.bounds, v.radii), Qt::IntersectClip);
              }
            }
          } else if constexpr (std::is_same_v<T, ClipPop>) {
            if (!rounds_.empty() && rounds_.back().depth == clips_.size()) pop_round_clip();
            if (!clips_.empty()) clips_.pop_back();
            if (saved.empty() || saved.back()) p->restore();
            if (!saved.empty()) saved.pop_back();
          } else if constexpr (std::is_same_v<T, OpacityPush>) {
            // Layer images are kept from frame to frame, one per nesting depth; a pass clears
            // and composites only the part of them the layer's content can reach.
            QRect area = region ? *region : target.rect();
            if (auto it = spans.find(ix); it != spans.end()) {
              area = area.intersected(it->second.reach);
              if (area.isEmpty() || v.opacity <= 0) {
                // Balanced inside: nothing of it shows here (an entrance's first step is at 0). Its blurs still count, so later
                // ones keep the keys they have in other passes.
                int depth = int(layers.size()) + 1;
                for (size_t j = ix + 1; j < it->second.pop && j < prims.size(); ++j) {
                  if (auto* b = std::get_if<BackdropBlurPrim>(&prims[j])) blur_keys.next(*b, scale, depth);
                  else if (std::holds_alternative<OpacityPush>(prims[j])) ++depth;
                  else if (std::holds_alternative<OpacityPop>(prims[j])) --depth;
                }
                ix = it->second.pop;
                return;
              }
            }
            auto l = std::make_unique<Layer>();
            while (layer_images_.size() <= layers.size()) layer_images_.emplace_back();
            LayerImage& held = layer_images_[layers.size()];
            if (held.image.size() != target.size()) held = {mapped_image(target.size())};
            QImage& img = held.image;
            held.cleared |= area;
            held.touched |= area;
            fill_device(img, area, 0);
            l->image = &img;
            l->area = area;
            l->painter = std::make_unique<QPainter>(l->image);
            setup(*l->painter);
            // Keep the clip in force inside the layer.
            if (p->hasClipping()) l->painter->setClipPath(p->clipPath());
            l->opacity = v.opacity;
            p = l->painter.get();
            surface = l->image;
            layers.push_back(std::move(l));
          } else if constexpr (std::is_same_v<T, OpacityPop>) {
            if (layers.empty()) return;
            std::unique_ptr<Layer> l = std::move(layers.back());
            layers.pop_back();
            l->painter->end();
            p = layers.empty() ? painter.get() : layers.back()->painter.get();
            surface = layers.empty() ? &target : layers.back()->image;
            composite(*surface, *l->image, l->area, l->opacity);
          }
        },
        prim);
  }
  layers.clear();
  clips_.clear();
  rounds_.clear();
  hole_ = QRect();
  occluders_.clear();
  painter->end();
}

namespace {
QRectF device_box(const Bounds& b, float scale) {
  return QRectF(double(b.left()) * scale, double(b.top()) * scale, double(b.size.width) * scale,
                double(b.size.height) * scale);
}
// The device pixels a rectangle covers whole.
QRect whole_px(QRectF r) {
  const int l = int(std::ceil(r.left())), t = int(std::ceil(r.top()));
  return QRect(QPoint(l, t), QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
}
float max_radius(const Corners& c) { return std::max({c.top_left, c.top_right, c.bottom_right, c.bottom_left}); }
int64_t px_area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }
}  // namespace

void QPainterRenderer::find_occluders(const std::vector<Primitive>& prims, const std::vector<DamageKey>& keys,
                                      float scale, QRect pass) {
  // Smaller ones spare less than looking them up costs.
  constexpr int64_t kMinPixels = 1024;
  struct Open {
    QRect clip;
    bool layer;
  };
  thread_local std::vector<Open> open;
  thread_local std::vector<std::pair<size_t, QRect>> reads;  // the blurs so far, by what they read
  open.clear();
  reads.clear();
  QRect clip = pass;  // pixels the open clips pass whole
  int layers = 0;
  for (size_t ix = 0; ix < prims.size(); ++ix) {
    const Primitive& prim = prims[ix];
    if (const auto* c = std::get_if<ClipPush>(&prim)) {
      open.push_back({clip, false});
      const QRectF r = device_box(c->bounds, scale);
      const double in = double(max_radius(c->radii)) * scale;
      const QRect wide = whole_px(r.adjusted(0, in, 0, -in)), tall = whole_px(r.adjusted(in, 0, -in, 0));
      clip &= px_area(wide) >= px_area(tall) ? wide : tall;
      continue;
    }
    if (std::holds_alternative<OpacityPush>(prim)) {
      open.push_back({clip, true});
      ++layers;
      continue;
    }
    if (std::holds_alternative<ClipPop>(prim) || std::holds_alternative<OpacityPop>(prim)) {
      if (open.empty()) continue;
      clip = open.back().clip;
      layers -= open.back().layer;
      open.pop_back();
      continue;
    }
    if (std::holds_alternative<BackdropBlurPrim>(prim)) {
      if (const QRect s = keys[ix].source & pass; !s.isEmpty()) reads.emplace_back(ix, s);
      continue;
    }
    // In a layer the primitive paints the layer, which is blended onto the frame.
    if (layers > 0 || clip.isEmpty() || !keys[ix].rect.intersects(clip)) continue;
    QRectF box;
    double rad = 0;
    if (const auto* q = std::get_if<QuadPrim>(&prim)) {
      // Its border is painted over the fill, which covers the whole box.
      if (!q->fill || q->fill->gradient || q->fill->color.to_rgba().a != 255) continue;
      box = device_box(q->bounds, scale);
      rad = double(max_radius(q->radii)) * scale;
    } else if (const auto* i = std::get_if<ImagePrim>(&prim)) {
      // A picture in motion may be shown from a copy a pixel or so off its box.
      if (!i->image || i->opacity < 1 || i->grayscale || i->rotation_deg != 0 || i->in_motion || i->source.isEmpty() ||
          i->image->format() != QImage::Format_ARGB32_Premultiplied || !QRectF(i->image->rect()).contains(i->source) ||
          !opaque(*i->image))
        continue;
      // A copy may be placed at the nearest whole pixel.
      box = device_box(i->bounds, scale).adjusted(1, 1, -1, -1);
      rad = double(max_radius(i->radii)) * scale;
    } else {
      continue;
    }
    // A rounded box covers its cross whole: the box less its corners' width, and less their height.
    for (QRect arm : {whole_px(box.adjusted(0, rad, 0, -rad)), whole_px(box.adjusted(rad, 0, -rad, 0))}) {
      arm &= clip;
      if (px_area(arm) >= kMinPixels) {
        ptrdiff_t barrier = -1;
        for (const auto& [at, src] : reads)
          if (src.intersects(arm)) barrier = ptrdiff_t(at);
        occluders_.push_back({ix, barrier, arm});
      }
      if (rad <= 0) break;
    }
  }
}

QRect QPainterRenderer::hidden_part(ptrdiff_t ix, QRect mine) const {
  QRect best;
  int64_t most = 0;
  // In the scene's order: only those after `ix`.
  auto o = std::upper_bound(occluders_.begin(), occluders_.end(), ix,
                            [](ptrdiff_t i, const Occluder& oc) { return i < ptrdiff_t(oc.at); });
  for (; o != occluders_.end(); ++o) {
    if (o->barrier > ix) continue;
    const QRect c = o->px & mine;
    if (const int64_t a = px_area(c); a > most) most = a, best = c;
  }
  return best;
}

namespace {

struct RRect {
  float l, t, r, b;
  float tl, tr, br, bl;
};

float overlap(float a0, float a1, float b0, float b1) {
  return std::clamp(std::min(a1, b1) - std::max(a0, b0), 0.f, 1.f);
}

float corner_cov(float x, float y, float cx, float cy, float rad) {
  float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - rad;
  return std::clamp(0.5f - d, 0.f, 1.f);
}

float coverage(const RRect& r, int px, int py) {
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
float arc_inset(float rad, float dy) {
  if (dy <= 0) return 0;
  if (dy >= rad) return rad;
  return rad - std::sqrt(rad * rad - dy * dy);
}

// Pixels of row `py` where `r` covers fully: [x0, x1); and where it may cover at all: [z0, z1).
void row_spans(const RRect& r, int py, int& x0, int& x1, int& z0, int& z1) {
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

void full_span(const RRect& r, int py, int& x0, int& x1) {
  int z0, z1;
  row_spans(r, py, x0, x1, z0, z1);
}

// Pixels [a, b) of [lo, hi) that `coverage(r, x, y)` gives the same value for in any row: whole
// pixels inside the sides and clear of every corner's columns, where it is the row's overlap
// alone. The tests are coverage()'s own comparisons, so the run holds exactly.
void flat_span(const RRect& r, int lo, int hi, int& a, int& b) {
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

}  // namespace

std::shared_ptr<const QPainterRenderer::RoundMask> QPainterRenderer::round_mask(const float (&shape)[16], bool ring,
                                                                              QPoint at) {
  std::string key(reinterpret_cast<const char*>(shape), sizeof shape);
  key += char(ring);
  if (!at.isNull()) key.append(reinterpret_cast<const char*>(&at), sizeof at);
  auto it = masks_.find(key);
  if (it != masks_.end()) {
    it->second.used = frame_;
    return it->second.mask;
  }
  RRect o{shape[0], shape[1], shape[2], shape[3], shape[4], shape[5], shape[6], shape[7]};
  RRect in{shape[8], shape[9], shape[10], shape[11], shape[12], shape[13], shape[14], shape[15]};
  auto m = std::make_shared<RoundMask>();
  int rows = std::max(0, int(std::ceil(o.b)) - at.y());
  m->rows.resize(size_t(rows));
  std::vector<uint16_t> ks;
  for (int ry = 0; ry < rows; ++ry) {
    RoundMask::Row& row = m->rows[size_t(ry)];
    const int y = ry + at.y();
    int f0, f1, z0, z1, s0 = 1, s1 = 0;
    row_spans(o, y, f0, f1, z0, z1);
    if (z1 < z0) continue;
    if (ring) full_span(in, y, s0, s1);  // fully inside the hole: nothing to paint
    auto k_at = [&](int x) -> uint16_t {
      if (x >= s0 && x < s1) return 0;
      float cov = x >= f0 && x < f1 ? 1.f : coverage(o, x, y);
      if (ring) cov -= coverage(in, x, y);
      if (cov <= 0.002f) return 0;
      return uint16_t(std::min(256u, uint32_t(cov * 256 + 0.5f)));
    };
    // Pixels [z0, z1] as: partial ones, then a run that is all covered (or, in a ring, all
    // hole), then partial ones again.
    int m0, m1;
    uint16_t mid;
    if (!ring && f1 > f0) {
      m0 = std::max(f0, z0), m1 = std::min(f1, z1 + 1), mid = 256;
    } else if (ring && s1 > s0) {
      m0 = std::max(s0, z0), m1 = std::min(s1, z1 + 1), mid = 0;
    } else {
      // A row across a straight top or bottom edge (or a ring's row with no hole) covers its
      // middle evenly but not wholly: one coverage for the run, not one reckoned per pixel
      // across the width of every bubble's edge rows.
      int a, b;
      if (f1 > f0) a = std::max(f0, z0), b = std::min(f1, z1 + 1);
      else flat_span(o, z0, z1 + 1, a, b);
      if (ring) {
        int ia, ib;
        flat_span(in, a, std::max(a, b), ia, ib);
        a = ia, b = ib;
      }
      if (b - a >= 2) m0 = a, m1 = b, mid = k_at(a);
      else m0 = m1 = z1 + 1, mid = 0;
    }
    if (m1 < m0) m0 = m1 = z1 + 1;
    ks.clear();
    for (int x = z0; x < m0; ++x) ks.push_back(k_at(x));
    for (int x = m1; x <= z1; ++x) ks.push_back(k_at(x));
    row = {z0 - at.x(), m0 - at.x(), m1 - at.x(), z1 + 1 - at.x(), mid, uint32_t(m->cov.size())};
    m->cov.insert(m->cov.end(), ks.begin(), ks.end());
  }
  masks_[key] = {m, frame_};
  return m;
}

// Calls `f(x0, x1, k, flat)` for the runs of row `mr` (mask coordinates) clipped to [L, R): `k`
// holds the run's coverage per pixel, or is null for a run all of coverage `flat`.
template <class F>
void QPainterRenderer::mask_runs(const RoundMask& m, const RoundMask::Row& mr, int L, int R, F&& f) {
  const uint16_t* k = m.cov.data() + mr.offset;
  auto run = [&](int a, int b, const uint16_t* ka, uint32_t flat) {
    int x0 = std::max(a, L), x1 = std::min(b, R);
    if (x0 < x1) f(x0, x1, ka ? ka + (x0 - a) : nullptr, flat);
  };
  run(L, std::min(mr.z0, R), nullptr, 0);
  run(mr.z0, mr.m0, k, 0);
  run(mr.m0, mr.m1, nullptr, mr.mid);
  run(mr.m1, mr.z1, k + (mr.m0 - mr.z0), 0);
  run(std::max(mr.z1, L), R, nullptr, 0);
}

bool QPainterRenderer::push_round_clip(QPainter& p, QImage& surface, const ClipPush& c) {
  if ((!clips_.empty() && !clips_.back()) || surface.format() != QImage::Format_ARGB32_Premultiplied) return false;
  QTransform t = p.transform();
  if (t.type() > QTransform::TxScale) return false;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
  if (std::abs(sx - sy) > 1e-4f) return false;
  const Bounds& b = c.bounds;
  Corners k = c.radii.clamped(b.size);
  float ox = std::floor(b.left() * sx + dx), oy = std::floor(b.top() * sy + dy);
  const float shape[16] = {b.left() * sx + dx - ox, b.top() * sy + dy - oy, b.right() * sx + dx - ox,
                           b.bottom() * sy + dy - oy, k.top_left * sx, k.top_right * sx, k.bottom_right * sx,
                           k.bottom_left * sx};
  QPoint origin{int(ox), int(oy)};
  QRect box(origin, QPoint(int(std::ceil(shape[2])) - 1 + origin.x(), int(std::ceil(shape[3])) - 1 + origin.y()));
  QRect area = box.intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  RoundClip rc{clips_.size() + 1, &surface, area, origin, round_mask(shape, false), {}};
  // Only pixels short of full coverage are kept: the edges and corner squares.
  const int L = area.left() - origin.x(), R = area.right() + 1 - origin.x();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(surface.constScanLine(y)) + origin.x();
    size_t my = size_t(y - origin.y());
    if (my >= rc.mask->rows.size()) {
      rc.kept.insert(rc.kept.end(), row + L, row + R);
      continue;
    }
    const auto& mr = rc.mask->rows[my];
    mask_runs(*rc.mask, mr, L, R, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
      if (!kv && flat >= 256) return;
      rc.kept.insert(rc.kept.end(), row + x0, row + x1);
    });
  }
  // Set in device pixels: the rectangle is exactly the pixels the kept copy surrounds.
  p.resetTransform();
  p.setClipRect(box, Qt::IntersectClip);
  p.setTransform(t);
  clips_.push_back(area);
  rounds_.push_back(std::move(rc));
  return true;
}

void QPainterRenderer::pop_round_clip() {
  RoundClip rc = std::move(rounds_.back());
  rounds_.pop_back();
  QImage& surface = *rc.surface;
  const uint32_t* old = rc.kept.data();
  auto lerp = [](uint32_t o, uint32_t n, uint32_t kv) {
    if (kv >= 256) return n;
    if (kv == 0) return o;
    // Per channel o + (n - o) * k, two channels per word.
    uint32_t orb = o & 0x00ff00ff, oag = o >> 8 & 0x00ff00ff, nrb = n & 0x00ff00ff, nag = n >> 8 & 0x00ff00ff;
    uint32_t rb = (orb * (256 - kv) + nrb * kv) >> 8 & 0x00ff00ff;
    uint32_t ag = (oag * (256 - kv) + nag * kv) >> 8 & 0x00ff00ff;
    return rb | ag << 8;
  };
  const QRect& area = rc.area;
  const int L = area.left() - rc.origin.x(), R = area.right() + 1 - rc.origin.x();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface.scanLine(y)) + rc.origin.x();
    size_t my = size_t(y - rc.origin.y());
    if (my >= rc.mask->rows.size()) {
      std::copy(old, old + (R - L), row + L);
      old += R - L;
      continue;
    }
    const auto& mr = rc.mask->rows[my];
    mask_runs(*rc.mask, mr, L, R, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
      if (!kv && flat >= 256) return;
      for (int x = x0; x < x1; ++x, ++old) row[x] = lerp(*old, row[x], kv ? kv[x - x0] : flat);
    });
  }
}

bool QPainterRenderer::fill_rounded(QPainter& p, QImage& surface, const Bounds& ob, const Corners& orad,
                                    const Bounds* ib, const Corners* irad, Hsla color) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
  if (std::abs(sx - sy) > 1e-4f) return false;
  Rgba c = color.to_rgba();
  if (c.a == 0) return true;
  // The shape's coverage depends only on its size, radii and place within a pixel: it is made
  // once, relative to the pixel holding its top-left corner, and reused (rows of equal tiles).
  float ox = std::floor(ob.left() * sx + dx), oy = std::floor(ob.top() * sy + dy);
  auto dev = [&](const Bounds& b, const Corners& c0, float* out) {
    Corners k = c0.clamped(b.size);
    const float v[8] = {b.left() * sx + dx - ox, b.top() * sy + dy - oy, b.right() * sx + dx - ox,
                        b.bottom() * sy + dy - oy, k.top_left * sx, k.top_right * sx, k.bottom_right * sx,
                        k.bottom_left * sx};
    std::copy(v, v + 8, out);
  };
  float shape[16] = {};
  dev(ob, orad, shape);
  bool ring = ib && !ib->empty();
  if (ring) dev(*ib, *irad, shape + 8);
  auto mask = round_mask(shape, ring);
  const uint32_t src = premultiplied(color);
  int X = int(ox), Y = int(oy);
  QRect area(QPoint(X, Y), QPoint(int(std::ceil(shape[2])) - 1 + X, int(std::ceil(shape[3])) - 1 + Y));
  area = area.intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  const int L = area.left() - X, R = area.right() + 1 - X;  // mask coordinates, [L, R)
  // scanLine() checks for a detach on every call: taken once, it was a fifth of a small fill.
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    size_t my = size_t(y - Y);
    if (my >= mask->rows.size()) continue;
    const RoundMask::Row& mr = mask->rows[my];
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + X;
    const uint16_t* k = mask->cov.data() + mr.offset;
    auto partial = [&](int a, int b, const uint16_t* ka) {
      for (int x = std::max(a, L), e = std::min(b, R); x < e; ++x) {
        uint32_t kv = ka[x - a];
        if (!kv) continue;
        uint32_t s = kv >= 256 ? src : scale_px(src, kv);
        row[x] = blend_px(row[x], s, s >> 24);
      }
    };
    partial(mr.z0, mr.m0, k);
    if (mr.mid >= 256) {
      around_hole(y, std::max(mr.m0, L), std::min(mr.m1, R), X, [&](int a, int e) {
        if (c.a == 255) fill_px(row + a, e - a, src);
        else blend_span(row + a, e - a, src, c.a);
      });
    } else if (mr.mid) {
      // An edge row's even run: the partial pixels' blend, one scaled colour for all of it.
      const uint32_t s = scale_px(src, mr.mid);
      if (s)
        around_hole(y, std::max(mr.m0, L), std::min(mr.m1, R), X, [&](int a, int e) { blend_span(row + a, e - a, s, s >> 24); });
    }
    partial(mr.m1, mr.z1, k + (mr.m0 - mr.z0));
  }
  return true;
}

bool QPainterRenderer::blit(QPainter& p, QImage& surface, const QImage& img, QPointF pos, const Bounds* mask,
                            const Corners* mask_r, bool outside, float opacity, bool snap, bool opaque) {
  QTransform t;
  if (img.format() != QImage::Format_ARGB32_Premultiplied || !writes_directly(p, surface, t)) return false;
  QPointF d = t.map(pos);
  if (!snap && (std::abs(d.x() - std::round(d.x())) > 0.01 || std::abs(d.y() - std::round(d.y())) > 0.01)) return false;
  int ox = int(std::round(d.x())), oy = int(std::round(d.y()));
  QRect area = QRect(ox, oy, img.width(), img.height()).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  std::optional<RRect> m;
  if (mask) {
    float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
    Corners c = mask_r->clamped(mask->size);
    m = RRect{mask->left() * sx + dx, mask->top() * sy + dy, mask->right() * sx + dx, mask->bottom() * sy + dy,
              c.top_left * sx, c.top_right * sx, c.bottom_right * sx, c.bottom_left * sx};
  }
  uint32_t op = uint32_t(std::clamp(opacity, 0.f, 1.f) * 256 + 0.5f);
  if (m && !outside && op >= 256) {
    // The mask's coverage is kept per shape and place: a backdrop, camera or avatar drawn
    // again each frame reckoned its edges' coverage anew, pixel by pixel. The kept coverage is
    // what the loop below gives at full opacity (one under 0.002 it leaves out changes no pixel).
    // Made from the device coordinates the loop below reads (not from the place within a
    // pixel): coverage reckoned relative to the pixel grid differs in its last bits.
    const float shape[16] = {m->l, m->t, m->r, m->b, m->tl, m->tr, m->br, m->bl};
    const int X = int(std::floor(m->l)), Y = int(std::floor(m->t));
    auto rm = round_mask(shape, false, {X, Y});
    uchar* bits = surface.bits();
    const qsizetype bpl = surface.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const size_t ry = size_t(y - Y);
      if (ry >= rm->rows.size()) continue;
      const RoundMask::Row& mr = rm->rows[ry];
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + X;
      auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y - oy)) - ox + X;
      mask_runs(*rm, mr, area.left() - X, area.right() + 1 - X, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
        if (!kv && flat >= 256) {
          around_hole(y, x0, x1, X, [&](int a, int e) {
            if (opaque) std::memcpy(row + a, src + a, size_t(e - a) * 4);
            else blend_row(row + a, src + a, e - a);
          });
          return;
        }
        if (!kv && flat == 0) return;
        for (int x = x0; x < x1; ++x) {
          uint32_t k = kv ? kv[x - x0] : flat, sp = src[x];
          if (!sp || k == 0) continue;
          if (k < 256) sp = scale_px(sp, k);
          row[x] = blend_px(row[x], sp, sp >> 24);
        }
      });
    }
    return true;
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface.scanLine(y));
    auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y - oy)) - ox;
    // Mask spans of this row: full cover in [f0, f1), partial in [z0, f0) and [f1, z1).
    int f0 = 1, f1 = 0, z0 = 1, z1 = 0;
    if (m) row_spans(*m, y, f0, f1, z0, z1);
    int x = area.left(), end = area.right() + 1;
    if (m && !outside) {
      x = std::max(x, z0);
      end = std::min(end, z1);
    }
    for (; x < end; ++x) {
      // What the picture fully covers at full opacity: an opaque one replaces it (a row copy),
      // a translucent one blends four pixels at a time.
      if (op >= 256 && !outside && (!m || (x >= f0 && x < f1))) {
        const int e = m ? std::min(f1, end) : end;
        around_hole(y, x, e, 0, [&](int a, int b) {
          if (opaque) std::memcpy(row + a, src + a, size_t(b - a) * 4);
          else blend_row(row + a, src + a, b - a);
        });
        x = e - 1;
        continue;
      }
      uint32_t k = op;
      if (m) {
        bool full = x >= f0 && x < f1;
        bool partial = !full && x >= z0 && x < z1;
        if (outside) {
          if (full) {
            x = std::min(f1, end) - 1;
            continue;
          }
          if (partial) k = uint32_t(float(k) * (1 - coverage(*m, x, y)) + 0.5f);
        } else if (partial) {
          k = uint32_t(float(k) * coverage(*m, x, y) + 0.5f);
        }
      }
      uint32_t sp = src[x];
      if (!sp || k == 0) continue;
      if (k < 256) sp = scale_px(sp, k);
      row[x] = blend_px(row[x], sp, sp >> 24);
    }
  }
  return true;
}

bool QPainterRenderer::fast_fill(QPainter& p, QImage& surface, const Bounds& b, Hsla color) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  QRectF r = t.mapRect(QRectF(b.left(), b.top(), b.size.width, b.size.height));
  auto integral = [](qreal v) { return std::abs(v - std::round(v)) < 0.01; };
  if (!integral(r.left()) || !integral(r.top()) || !integral(r.right()) || !integral(r.bottom())) return false;
  QRect dev(QPoint(int(std::round(r.left())), int(std::round(r.top()))),
            QPoint(int(std::round(r.right())) - 1, int(std::round(r.bottom())) - 1));
  dev = dev.intersected(surface.rect());
  if (!clips_.empty()) dev = dev.intersected(*clips_.back());
  if (dev.isEmpty()) return true;
  Rgba c = color.to_rgba();
  if (c.a == 0) return true;
  const uint32_t src = premultiplied(color);
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = dev.top(); y <= dev.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
    around_hole(y, dev.left(), dev.right() + 1, 0, [&](int a, int e) {
      if (c.a == 255) fill_px(row + a, e - a, src);
      else blend_span(row + a, e - a, src, c.a);
    });
  }
  return true;
}

void QPainterRenderer::draw_quad(QPainter& p, QImage& surface, const QuadPrim& q) {
  const Edges<float>& bw = q.border;
  bool square = q.radii.is_zero();
  if (q.fill) {
    bool done = !q.fill->gradient && (square ? fast_fill(p, surface, q.bounds, q.fill->color)
                                             : fill_rounded(p, surface, q.bounds, q.radii, nullptr, nullptr, q.fill->color));
    if (!done) p.fillPath(rounded_path(q.bounds, q.radii), fill_brush(*q.fill, q.bounds));
  }
  if (bw.top <= 0 && bw.right <= 0 && bw.bottom <= 0 && bw.left <= 0) return;
  QColor bc = qcolor(q.border_color);
  if (square && !q.dashed) {
    const Bounds& b = q.bounds;
    float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
    Bounds sides[4] = {{{x, y}, {w, bw.top}}, {{x, y + h - bw.bottom}, {w, bw.bottom}},
                       {{x, y + bw.top}, {bw.left, h - bw.top - bw.bottom}},
                       {{x + w - bw.right, y + bw.top}, {bw.right, h - bw.top - bw.bottom}}};
    for (const Bounds& sb : sides)
      if (!sb.empty() && !fast_fill(p, surface, sb, q.border_color))
        p.fillRect(QRectF(sb.left(), sb.top(), sb.size.width, sb.size.height), bc);
    return;
  }
  if (q.dashed) {
    float wv = std::max({bw.top, bw.right, bw.bottom, bw.left});
    QPen pen(bc, wv);
    pen.setDashPattern({4, 3});
    pen.setCapStyle(Qt::FlatCap);
    p.strokePath(rounded_path(q.bounds.inset(wv / 2), q.radii.shrunk(wv / 2)), pen);
    return;
  }
  Bounds inner{{q.bounds.left() + bw.left, q.bounds.top() + bw.top},
               {std::max(0.f, q.bounds.size.width - bw.left - bw.right),
                std::max(0.f, q.bounds.size.height - bw.top - bw.bottom)}};
  Corners r = q.radii;
  Corners ir{std::max(0.f, r.top_left - std::max(bw.top, bw.left)),
             std::max(0.f, r.top_right - std::max(bw.top, bw.right)),
             std::max(0.f, r.bottom_right - std::max(bw.bottom, bw.right)),
             std::max(0.f, r.bottom_left - std::max(bw.bottom, bw.left))};
  if (fill_rounded(p, surface, q.bounds, q.radii, &inner, &ir, q.border_color)) return;
  // Only Qt's fallback needs the outline: made ahead of the direct fill, a path was built for
  // every bordered rounded box and dropped.
  QPainterPath ring = rounded_path(q.bounds, q.radii);
  ring.addPath(rounded_path(inner, ir));
  ring.setFillRule(Qt::OddEvenFill);
  p.fillPath(ring, bc);
}

// A blurred outer shadow whose box only changed its width by a little (a pill whose count
// text changed) is the cached one cut or widened at its middle column: the middle of a shadow
// that long is level along the box, and blurring it afresh cost about 2 M instructions. The
// far end moves by whole device pixels, so its blurred edge may sit a fraction of a pixel off.
std::shared_ptr<QImage> QPainterRenderer::stretched_shadow(const std::string& key, const ShadowPrim& s, float scale) {
  const BoxShadow& sh = s.shadow;
  constexpr float kMaxStretch = 32;
  const Corners& r = s.radii;
  const float ends = std::max(r.top_left + r.top_right, r.bottom_left + r.bottom_right) + 2 * std::max(sh.spread, 0.f);
  if (sh.inset || sh.blur < 4 || s.bounds.size.width < ends + 8) return nullptr;
  const float margin = sh.blur + 2;
  const int want = std::max(1, int(std::ceil((s.bounds.size.width + 2 * sh.spread + 2 * margin) * scale)));
  for (const auto& [k, cs] : shadows_) {
    // The same key but for its first part, the width.
    if (k.size() != key.size() || std::memcmp(k.data() + 4, key.data() + 4, key.size() - 4) != 0) continue;
    int32_t hundredths;
    std::memcpy(&hundredths, k.data(), 4);
    const float was = float(hundredths) / 100;
    if (was < ends + 8 || std::abs(was - s.bounds.size.width) > kMaxStretch || !cs.image) continue;
    const QImage& old = *cs.image;
    if (old.format() != QImage::Format_ARGB32_Premultiplied) continue;
    const int have = old.width(), h = old.height(), mid = have / 2;
    if (want <= mid) continue;
    auto img = std::make_shared<QImage>(want, h, QImage::Format_ARGB32_Premultiplied);
    const uchar* src = old.constBits();
    uchar* dst = img->bits();
    const qsizetype sb = old.bytesPerLine(), db = img->bytesPerLine();
    for (int y = 0; y < h; ++y) {
      const uint32_t* from = reinterpret_cast<const uint32_t*>(src + y * sb);
      uint32_t* to = reinterpret_cast<uint32_t*>(dst + y * db);
      std::memcpy(to, from, size_t(mid) * 4);
      if (want >= have) {
        std::fill(to + mid, to + mid + (want - have), from[mid]);
        std::memcpy(to + mid + (want - have), from + mid, size_t(have - mid) * 4);
      } else {
        std::memcpy(to + mid, from + mid + (have - want), size_t(want - mid) * 4);
      }
    }
    return img;
  }
  return nullptr;
}

QPainterRenderer::CachedShadow& QPainterRenderer::shadow_image(const ShadowPrim& s, float scale) {
  const BoxShadow& sh = s.shadow;
  Rgba c = sh.color.to_rgba();
  // Hundredths of a pixel tell shadows apart (formatting the key as text cost more than the
  // lookup saved on pages full of small shadows).
  auto q = [](float v) { return int32_t(std::lround(double(v) * 100)); };
  const int32_t parts[] = {q(s.bounds.size.width), q(s.bounds.size.height), q(s.radii.top_left), q(s.radii.top_right),
                           q(s.radii.bottom_right), q(s.radii.bottom_left), q(sh.blur), q(sh.spread),
                           int32_t(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a), int32_t(sh.inset),
                           q(scale), q(sh.inset ? sh.offset.x : 0.f), q(sh.inset ? sh.offset.y : 0.f)};
  std::string key(reinterpret_cast<const char*>(parts), sizeof parts);
  auto it = shadows_.find(key);
  if (it != shadows_.end()) {
    it->second.used = frame_;
    return it->second;
  }
  QPointF origin;
  float margin = sh.blur + 2;
  QColor col = qcolor(sh.color);
  std::shared_ptr<QImage> img;
  if (auto wider = stretched_shadow(key, s, scale)) {
    origin = {-sh.spread - margin, -sh.spread - margin};
    return shadows_[key] = {std::move(wider), origin, frame_, {}};
  }
  if (!sh.inset) {
    Bounds shape{{-sh.spread, -sh.spread},
                 {s.bounds.size.width + 2 * sh.spread, s.bounds.size.height + 2 * sh.spread}};
    Corners rr{s.radii.top_left + sh.spread, s.radii.top_right + sh.spread,
               s.radii.bottom_right + sh.spread, s.radii.bottom_left + sh.spread};
    if (sh.spread < 0) rr = s.radii.shrunk(-sh.spread);
    origin = {shape.left() - margin, shape.top() - margin};
    int w = int(std::ceil((shape.size.width + 2 * margin) * scale));
    int h = int(std::ceil((shape.size.height + 2 * margin) * scale));
    img = std::make_shared<QImage>(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img->fill(Qt::transparent);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-origin);
    p.fillPath(rounded_path(shape, rr), col);
    p.end();
  } else {
    // Everything outside the offset, shrunk shape, blurred, later clipped to the box.
    origin = {-margin, -margin};
    int w = int(std::ceil((s.bounds.size.width + 2 * margin) * scale));
    int h = int(std::ceil((s.bounds.size.height + 2 * margin) * scale));
    img = std::make_shared<QImage>(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img->fill(col);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-origin);
    Bounds hole{{sh.offset.x + sh.spread, sh.offset.y + sh.spread},
                {std::max(0.f, s.bounds.size.width - 2 * sh.spread),
                 std::max(0.f, s.bounds.size.height - 2 * sh.spread)}};
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(rounded_path(hole, s.radii.shrunk(sh.spread)), Qt::black);
    p.end();
  }
  blur_image(*img, sh.blur * scale);
  return shadows_[key] = {img, origin, frame_, {}};
}

bool QPainterRenderer::writes_directly(QPainter& p, const QImage& surface, QTransform& t) const {
  if ((!clips_.empty() && !clips_.back()) || p.opacity() < 1 || surface.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  t = p.transform();
  return t.type() <= QTransform::TxScale;
}

namespace {

// One pixel of a shadow with its box's coverage taken out (outer) or kept (inset): what a
// masked copy holds at (x, y), given the row's spans of the box.
inline uint32_t masked_px(const RRect& box, int x, int y, uint32_t sp, int f0, int f1, int z0, int z1, bool outside) {
  uint32_t k = 256;
  const bool full = x >= f0 && x < f1, partial = !full && x >= z0 && x < z1;
  if (outside) {
    if (full) k = 0;
    else if (partial) k = uint32_t(256.f * (1 - coverage(box, x, y)) + 0.5f);
  } else if (partial) {
    k = uint32_t(256.f * coverage(box, x, y) + 0.5f);
  } else if (!full) {
    k = 0;
  }
  return !sp || k == 0 ? 0 : k < 256 ? scale_px(sp, k) : sp;
}

}  // namespace

bool QPainterRenderer::composite_shadow(QPainter& p, QImage& surface, CachedShadow& cs, const ShadowPrim& s,
                                        QPointF pos) {
  const QImage& img = *cs.image;
  QTransform t;
  if (img.format() != QImage::Format_ARGB32_Premultiplied || !writes_directly(p, surface, t)) return false;
  QPointF d = t.map(pos);
  // A blurred shadow may snap to the pixel grid; a sharp one must line up with its box.
  if (s.shadow.blur < 2 && (std::abs(d.x() - std::round(d.x())) > 0.01 || std::abs(d.y() - std::round(d.y())) > 0.01))
    return false;
  const int ox = int(std::round(d.x())), oy = int(std::round(d.y()));
  const bool outside = !s.shadow.inset;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()) - float(ox), dy = float(t.dy()) - float(oy);
  Corners c = s.radii.clamped(s.bounds.size);
  const float place[8] = {s.bounds.left() * sx + dx, s.bounds.top() * sy + dy, s.bounds.right() * sx + dx,
                          s.bounds.bottom() * sy + dy, c.top_left * sx, c.top_right * sx, c.bottom_right * sx,
                          c.bottom_left * sx};
  auto found = std::find_if(cs.masked.begin(), cs.masked.end(),
                            [&](const MaskedShadow& m) { return std::memcmp(m.place, place, sizeof place) == 0; });
  const RRect box{place[0], place[1], place[2], place[3], place[4], place[5], place[6], place[7]};
  // A place is first only noted: its frame blends the shadow with the box's coverage taken per
  // pixel on the way. A box sliding by fractions of a pixel (an entrance, a fade with an offset)
  // is at a new place each frame and would build a masked copy a frame to use it once; a box
  // still at its place in a later frame gets its copy then.
  const bool build = found != cs.masked.end() && found->pixels.empty() && found->used != frame_;
  if (found == cs.masked.end() || build) {
    if (found == cs.masked.end()) {
      // Made once per place: the box's coverage per pixel is the costly part, and the pixels
      // it covers whole (most of an outer shadow's area) drop out of the runs. The least
      // recently used place goes first.
      constexpr size_t kPlacesKept = 8;
      if (cs.masked.size() >= kPlacesKept)
        cs.masked.erase(std::ranges::min_element(cs.masked, {}, &MaskedShadow::used));
      MaskedShadow& m = cs.masked.emplace_back();
      std::copy(place, place + 8, m.place);
      m.used = frame_;
      found = cs.masked.end() - 1;
    } else {
      MaskedShadow& m = *found;
      const int w = img.width(), h = img.height();
      m.pixels.resize(size_t(w) * h);
      m.rows.resize(size_t(h));
      for (int y = 0; y < h; ++y) {
        auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint32_t* out = m.pixels.data() + size_t(y) * w;
        int f0, f1, z0, z1;
        row_spans(box, y, f0, f1, z0, z1);
        for (int x = 0; x < w; ++x) out[x] = masked_px(box, x, y, src[x], f0, f1, z0, z1, outside);
        int first = 0, last = w;
        while (first < w && !out[first]) ++first;
        while (last > first && !out[last - 1]) --last;
        int g0 = last, g1 = last;  // the inside an outer shadow's box hides
        if (outside && f1 > f0) g0 = std::clamp(f0, first, last), g1 = std::clamp(f1, g0, last);
        m.rows[size_t(y)] = {first, g0, g1, last};
      }
    }
  }
  found->used = frame_;
  QRect area = QRect(ox, oy, img.width(), img.height()).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  const int L = area.left() - ox, R = area.right() + 1 - ox;
  const int w = img.width();
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  if (found->pixels.empty()) {
    // The same pixels the masked copy would hold, blended as they are made: only where the
    // box's edge crosses a pixel is its coverage computed.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const int iy = y - oy;
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + ox;
      auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(iy));
      int f0, f1, z0, z1;
      row_spans(box, iy, f0, f1, z0, z1);
      auto plain = [&](int a, int b) {  // the shadow as it is (outside an outer shadow's box)
        const int x = std::max(a, L), e = std::min(b, R);
        if (e > x) blend_row(row + x, src + x, e - x);
      };
      auto edge = [&](int a, int b) {
        for (int x = std::max(a, L), e = std::min(b, R); x < e; ++x)
          if (uint32_t px = masked_px(box, x, iy, src[x], f0, f1, z0, z1, outside)) row[x] = blend_px(row[x], px, px >> 24);
      };
      if (z1 <= z0) {
        if (outside) plain(L, R);
      } else if (outside) {
        plain(L, z0);
        if (f1 > f0) {
          edge(z0, f0);
          edge(f1, z1);
        } else {
          edge(z0, z1);
        }
        plain(z1, R);
      } else {
        edge(z0, z1);
      }
    }
    return true;
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const MaskedShadow::Row& r = found->rows[size_t(y - oy)];
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + ox;
    const uint32_t* src = found->pixels.data() + size_t(y - oy) * w;
    auto run = [&](int a, int b) {
      const int x = std::max(a, L), e = std::min(b, R);
      if (e > x) blend_row(row + x, src + x, e - x);
    };
    run(r.a0, r.a1);
    run(r.b0, r.b1);
  }
  return true;
}

void QPainterRenderer::draw_shadow(QPainter& p, QImage& surface, const ShadowPrim& s, float scale) {
  if (s.shadow.color.is_transparent()) return;
  CachedShadow& cs = shadow_image(s, scale);
  const std::shared_ptr<QImage> img = cs.image;
  QPointF at = QPointF(s.bounds.left(), s.bounds.top()) + cs.origin;
  QRectF dst(at, QSizeF(img->width() / scale, img->height() / scale));
  if (!s.shadow.inset) dst.translate(s.shadow.offset.x, s.shadow.offset.y);
  if (composite_shadow(p, surface, cs, s, dst.topLeft())) return;
  // A blurred shadow may snap to the pixel grid; a sharp one must line up with its box.
  if (blit(p, surface, *img, dst.topLeft(), &s.bounds, &s.radii, !s.shadow.inset, 1, s.shadow.blur >= 2)) return;
  if (!s.shadow.inset) {
    // The box itself covers its shadow; clip it out so translucent boxes stay clean.
    p.save();
    QPainterPath outside;
    outside.addRect(dst.adjusted(-1, -1, 1, 1));
    outside.addPath(rounded_path(s.bounds, s.radii));
    outside.setFillRule(Qt::OddEvenFill);
    p.setClipPath(outside, Qt::IntersectClip);
    p.drawImage(dst, *img);
    p.restore();
  } else {
    p.save();
    p.setClipPath(rounded_path(s.bounds, s.radii), Qt::IntersectClip);
    p.drawImage(dst, *img);
    p.restore();
  }
}

bool QPainterRenderer::draw_glyphs(QPainter& p, QImage& surface, const TextPrim& t, const QGlyphRun& run, QPointF o,
                                   Hsla color) {
  QTransform tr;
  if (!writes_directly(p, surface, tr)) return false;
  const float sx = float(tr.m11()), sy = float(tr.m22());
  if (std::abs(sx - sy) > 1e-4f || sx <= 0) return false;
  QPointF d = tr.map(o);
  // Qt places glyphs on a grid of 64ths of a pixel: origins in the same 64th draw alike, so a
  // run scrolled by whole pixels keeps its mask even where the float sum is not exact.
  const int64_t X64 = std::llround(d.x() * 64), Y64 = std::llround(d.y() * 64);
  const int ix = int(X64 >> 6), iy = int(Y64 >> 6);
  TextMaskKey key{&run, int32_t(X64 & 63), int32_t(Y64 & 63), sx};
  auto it = text_masks_.find(key);
  if (it == text_masks_.end()) {
    // Qt draws a run the first time; the mask is made when it is drawn again, from the run
    // drawn then (so this mark need not hold the text).
    text_masks_[key].used = frame_;
    return false;
  }
  if (it->second.seen_once) {
    // Rasterised by Qt once, white on transparent: its alpha is the coverage Qt blends with.
    // Drawn where it is, moved by whole device pixels into the mask, so Qt rounds each glyph's
    // position (sub-pixel bin, baseline row) as it would on the surface.
    TextMask& m = it->second;
    m.seen_once = false;
    m.text = t.text;
    QRectF br = run.boundingRect();
    int left = int(std::floor(br.left() * sx)) - 2, top = int(std::floor(br.top() * sy)) - 2;
    m.w = std::max(1, int(std::ceil(br.right() * sx)) + 3 - left);
    m.h = std::max(1, int(std::ceil(br.bottom() * sy)) + 3 - top);
    m.at = {left, top};
    QImage img(m.w, m.h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
      QPainter q(&img);
      q.setRenderHint(QPainter::Antialiasing);
      q.setRenderHint(QPainter::SmoothPixmapTransform);
      q.setTransform(QTransform(sx, 0, 0, sy, tr.dx() - (ix + left), tr.dy() - (iy + top)));
      q.setPen(Qt::white);
      q.drawGlyphRun(o, run);
    }
    const int w = m.w, h = m.h;
    std::vector<uint8_t> cov(static_cast<size_t>(w) * h);
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(h));
    uint32_t grey = 0;  // any bit set: a pixel whose channels differ from its alpha
    const uchar* bits = img.constBits();
    const qsizetype bpl = img.bytesPerLine();
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(bits + y * bpl);
      uint8_t* out = cov.data() + size_t(y) * w;
      for (int x = 0; x < w; ++x) {
        uint32_t px = row[x], a = px >> 24;
        grey |= px ^ (a * 0x01010101u);
        out[x] = uint8_t(a);
      }
      int a = 0, b = w;
      while (a < b && !out[a]) ++a;
      while (b > a && !out[b - 1]) --b;
      spans[size_t(y)] = {a, b};
    }
    m.colored = grey != 0;
    if (!m.colored) m.cov = std::move(cov), m.spans = std::move(spans);
  }
  TextMask& m = it->second;
  m.used = frame_;
  if (m.colored) return false;
  const int X = ix + m.at.x(), Y = iy + m.at.y();
  QRect area = QRect(X, Y, m.w, m.h).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  if (area.isEmpty()) return true;
  const uint32_t src = premultiplied(color);
  if (!src) return true;
  const bool opaque = src >> 24 == 255;
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto [a, b] = m.spans[size_t(y - Y)];
    const int x0 = std::max(area.left(), X + a), x1 = std::min(area.right() + 1, X + b);
    if (x0 >= x1) continue;
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
    const uint8_t* k = m.cov.data() + size_t(y - Y) * m.w - X;
    int x = x0;
#if defined(__SSE2__)
    for (; x + 4 <= x1; x += 4) {
      uint32_t kw;
      std::memcpy(&kw, k + x, 4);
      if (kw) glyph_blend4(row + x, k + x, src);
    }
#endif
    for (; x < x1; ++x) {
      uint32_t kv = k[x];
      if (!kv) {
        // The gaps between glyphs: skipped a word at a time.
        uint64_t w8;
        if (x + 8 <= x1 && (std::memcpy(&w8, k + x, 8), w8 == 0)) x += 7;
        continue;
      }
      if (kv == 255 && opaque) {
        row[x] = src;
        continue;
      }
      const uint32_t s = byte_mul(src, kv);
      row[x] = blend_px(row[x], s, s >> 24);
    }
  }
  return true;
}

void QPainterRenderer::draw_text(QPainter& p, QImage& surface, const TextPrim& t) {
  const ShapedText& st = *t.text;
  QColor base = qcolor(t.color);
  for (const auto& ln : st.lines) {
    float dx = 0;
    if (t.align == TextAlign::Center) dx = (t.bounds.size.width - ln.width) / 2;
    else if (t.align == TextAlign::Right) dx = t.bounds.size.width - ln.width;
    QPointF o(t.bounds.left() + dx, t.bounds.top());
    for (const auto& bg : ln.backgrounds)
      p.fillRect(QRectF(o.x() + bg.rect.left(), o.y() + bg.rect.top(), bg.rect.size.width, bg.rect.size.height),
                 qcolor(bg.color));
    for (const auto& g : ln.glyphs) {
      if (draw_glyphs(p, surface, t, g.run, o, g.color ? *g.color : t.color)) continue;
      p.setPen(g.color ? qcolor(*g.color) : base);
      p.drawGlyphRun(o, g.run);
    }
    for (const auto& d : ln.decorations) {
      QColor c = d.use_text_color ? base : qcolor(d.color);
      QRectF r(o.x() + d.rect.left(), o.y() + d.rect.top(), d.rect.size.width, d.rect.size.height);
      if (!d.wavy) {
        p.fillRect(r, c);
      } else {
        QPainterPath wave;
        float amp = 1.5f, period = 4;
        wave.moveTo(r.left(), r.top());
        for (float x = 0; x <= r.width(); x += period / 2)
          wave.lineTo(r.left() + x, r.top() + (int(x / (period / 2)) % 2 ? amp : -amp));
        p.strokePath(wave, QPen(c, d.rect.size.height));
      }
    }
  }
}

// A zooming picture's copy of the last frame, which this frame's replaces, lends its pixels to
// the new one when they are enough: a new window-sized block each frame cost its page faults.
QImage QPainterRenderer::reused_copy(std::string_view picture, int w, int h, std::shared_ptr<QImage>& backing) {
  const qsizetype need = qsizetype(w) * h * 4;
  for (auto it = scaled_.begin(); it != scaled_.end(); ++it) {
    if (it->second.used == frame_ || !std::string_view(it->first).starts_with(picture)) continue;
    ScaledImage& old = it->second;
    backing = old.backing ? std::move(old.backing) : std::make_shared<QImage>(std::move(old.image));
    scaled_.erase(it);
    if (backing->sizeInBytes() < need || backing->format() != QImage::Format_ARGB32_Premultiplied) break;
    return QImage(backing->bits(), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied);
  }
  backing.reset();
  return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
}

// A zoom changes a picture's size every frame, and a smooth scale of the whole source each
// frame was most of a zoom frame. In motion, the copy made for a size within a device pixel of
// this one is shown instead, moved by whole pixels to the same centre, as long as it covers
// every pixel of the box the clip lets through; else one is made at this size, stretched to its
// whole pixels (no half-covered edges to land inside the clip when it is moved). The motion's
// frames are off by up to a pixel; its last frame comes at rest and is drawn exactly.
bool QPainterRenderer::draw_moving(QPainter& p, QImage& surface, const ImagePrim& i, const QRectF& dev, QRect box) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  // Only the part on the surface is copied: a cover's overflow past the window is never shown.
  const QRect part = box & surface.rect();
  // What the copy must cover: that part, inside the clip.
  QRect shown = part;
  if (!clips_.empty()) shown = shown.intersected(*clips_.back());
  if (shown.isEmpty()) return true;
  auto [it, made] = moving_.try_emplace(i.image->cacheKey());
  MovingCopy& m = it->second;
  QRect at;
  // A source worked out from the box each frame wobbles by rounding: a 64th of a source pixel
  // is the same part of the picture.
  auto near = [](const QRectF& a, const QRectF& b) {
    constexpr qreal kTol = 1.0 / 64;
    return std::abs(a.left() - b.left()) < kTol && std::abs(a.top() - b.top()) < kTol &&
           std::abs(a.width() - b.width()) < kTol && std::abs(a.height() - b.height()) < kTol;
  };
  if (!made && near(m.source, i.source) && std::abs(m.dev.width() - dev.width()) < 1 &&
      std::abs(m.dev.height() - dev.height()) < 1) {
    const QPointF d = dev.center() - m.dev.center();
    at = m.box.translated(int(std::round(d.x())), int(std::round(d.y())));
  }
  if (!at.contains(shown)) {
    // Drawn into the last copy's pixels when they are enough: a new block each time cost its
    // page faults.
    if (m.image.size() != part.size()) {
      if (m.store.sizeInBytes() < qsizetype(part.width()) * part.height() * 4)
        m.store = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
      m.image = QImage(m.store.bits(), part.width(), part.height(), qsizetype(part.width()) * 4,
                       QImage::Format_ARGB32_Premultiplied);
    }
    // Every pixel is written, and an opaque picture's are all opaque: nothing to clear first,
    // nothing to look for after.
    stretch_into(m.image, *i.image, i.source, QRectF(box), part);
    ++scalings;
    m.source = i.source;
    m.dev = dev;
    m.box = part;
    m.opaque = opaque(*i.image) || all_opaque(m.image);
    at = part;
  }
  m.used = frame_;
  return blit(p, surface, m.image, QPointF((at.left() - t.dx()) / t.m11(), (at.top() - t.dy()) / t.m22()),
              i.radii.is_zero() ? nullptr : &i.bounds, &i.radii, false, i.opacity, true, m.opaque);
}

void QPainterRenderer::draw_image(QPainter& p, QImage& surface, const ImagePrim& i) {
  QTransform t = p.transform();
  if (i.rotation_deg == 0 && !i.grayscale && t.type() <= QTransform::TxScale && i.image->format() == QImage::Format_ARGB32_Premultiplied) {
    // Scale once to the device size (cached), then composite with the rounded mask.
    QRectF dev = t.mapRect(QRectF(i.bounds.left(), i.bounds.top(), i.bounds.size.width, i.bounds.size.height));
    int w = int(std::round(dev.width())), h = int(std::round(dev.height()));
    // A picture made at its device size (a glow, a frame drawn to fit) needs no copy: keeping
    // one per picture would hold every frame's picture until the cache ages it out. One whose
    // box is exactly its size but off the pixel grid (a camera frame in a centred grid's tile)
    // is copied, box and mask alike, to the nearest whole pixel: resampling it at its sub-pixel
    // place only to blur its edges by half a pixel cost a scaled draw at every new frame.
    if (i.source == QRectF(i.image->rect()) && i.image->size() == QSize(w, h)) {
      const bool exact = std::abs(dev.width() - w) < 0.01 && std::abs(dev.height() - h) < 0.01;
      Bounds box = i.bounds;
      if (exact && t.m11() > 0 && t.m22() > 0) {
        box.origin.x += float((std::round(dev.left()) - dev.left()) / t.m11());
        box.origin.y += float((std::round(dev.top()) - dev.top()) / t.m22());
      }
      if (blit(p, surface, *i.image, QPointF(box.left(), box.top()), i.radii.is_zero() ? nullptr : &box, &i.radii,
               false, i.opacity, exact, opaque(*i.image)))
        return;
    }
    // Other pictures are scaled once to the device pixels their box touches, then copied. Off
    // the pixel grid (a centred grid's tiles) the copy is drawn by Qt at the box's sub-pixel
    // place, with its anti-aliased edges, as a direct draw would, and a rounded box's mask trims
    // it: a row copy instead of a scaled draw under a clip path each frame.
    const int x0 = int(std::floor(dev.left() + 0.01)), y0 = int(std::floor(dev.top() + 0.01));
    const int sw = int(std::ceil(dev.right() - 0.01)) - x0, sh = int(std::ceil(dev.bottom() - 0.01)) - y0;
    const bool on_grid = std::abs(dev.left() - x0) < 0.01 && std::abs(dev.top() - y0) < 0.01 &&
                         std::abs(dev.right() - (x0 + sw)) < 0.01 && std::abs(dev.bottom() - (y0 + sh)) < 0.01;
    if (sw > 0 && sh > 0 && i.in_motion && draw_moving(p, surface, i, dev, QRect(x0, y0, sw, sh))) return;
    // At rest again: the exact copy below replaces the one the motion showed.
    if (!moving_.empty() && !i.in_motion) moving_.erase(i.image->cacheKey());
    if (sw > 0 && sh > 0) {
      // The sub-pixel place in sixteenths: a picture drifting by hundredths keeps its copy.
      auto sixteenth = [](qreal v) { return std::round(v * 16) / 16; };
      const QRectF place(on_grid ? 0 : sixteenth(dev.left() - x0), on_grid ? 0 : sixteenth(dev.top() - y0),
                         on_grid ? sw : dev.width(), on_grid ? sh : dev.height());
      const std::string key = scaled_key(i.image->cacheKey(), i.source, sw, sh, place);
      auto it = scaled_.find(key);
      if (it == scaled_.end()) {
        const std::string_view picture(key.data(), kPicturePrefix);
        QImage device;
        std::shared_ptr<QImage> backing;  // the pixels `device` draws into when it reuses a copy's
        if (on_grid) {
          QImage part = i.source == QRectF(i.image->rect()) ? *i.image : i.image->copy(i.source.toAlignedRect());
          QImage sc = part.size() == QSize(sw, sh) ? part : part.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          device = sc.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
          device = reused_copy(picture, sw, sh, backing);
          device.fill(0);
          QPainter q(&device);
          q.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
          q.drawImage(place, *i.image, i.source);
        }
        ++scalings;
        const bool opaque = all_opaque(device);
        // A picture that changes size (a slow zoom) makes a copy a frame, each used once: its
        // copies this frame did not draw go now rather than fill the budget. One shown at
        // several sizes at once keeps those drawn in the same frame.
        std::erase_if(scaled_, [&](const auto& kv) {
          return kv.second.used != frame_ && std::string_view(kv.first).starts_with(picture);
        });
        it = scaled_.emplace(key, ScaledImage{std::move(device), frame_, opaque, std::move(backing)}).first;
      }
      it->second.used = frame_;
      if (blit(p, surface, it->second.image, QPointF((x0 - t.dx()) / t.m11(), (y0 - t.dy()) / t.m22()),
               i.radii.is_zero() ? nullptr : &i.bounds, &i.radii, false, i.opacity, true, it->second.opaque))
        return;
    }
  }
  p.save();
  p.setOpacity(p.opacity() * i.opacity);
  QRectF dst(i.bounds.left(), i.bounds.top(), i.bounds.size.width, i.bounds.size.height);
  if (i.rotation_deg != 0) {
    QPointF c = dst.center();
    p.translate(c);
    p.rotate(i.rotation_deg);
    p.translate(-c);
  }
  if (!i.radii.is_zero()) p.setClipPath(rounded_path(i.bounds, i.radii), Qt::IntersectClip);
  if (i.grayscale) {
    QImage g = i.image->copy(i.source.toAlignedRect()).convertToFormat(QImage::Format_Grayscale8);
    p.drawImage(dst, g);
  } else {
    p.drawImage(dst, *i.image, i.source);
  }
  p.restore();
}

bool QPainterRenderer::reblur_part(KeptBlur& k, const QImage& surface, QRect changed, float radius, int down,
                                   QRect part) {
  // A box blur's pixel reads `reach` pixels each way, so blurring the changed pixels with twice
  // that around them gives every pixel within `reach` of them exactly as a whole blur would
  // (where the area meets the copy's edge, both extend the same edge pixels).
  const int reach = 3 * std::min(box_radius(radius / float(down)), 128);
  const QRect grid = down > 1 ? k.small.rect() : k.raw.rect();
  // The changed pixels in the blurred copy's grid; a change inside the last, partial blocks
  // (which the shrunk copy leaves out) changes nothing there.
  const QRect cells = down > 1 ? QRect(QPoint(changed.left() / down, changed.top() / down),
                                       QPoint(changed.right() / down, changed.bottom() / down)) & grid
                               : changed;
  const QRect out = cells.adjusted(-reach, -reach, reach, reach) & grid;
  const QRect in = out.adjusted(-reach, -reach, reach, reach) & grid;
  if (qint64(in.width()) * in.height() * 4 > qint64(grid.width()) * grid.height() * 3) return false;
  copy_into(k.raw, surface, changed, changed.topLeft() + k.source.topLeft());
  if (cells.isEmpty()) return true;
  QRect redrawn;  // of the piece's pixels, relative to the source
  if (down > 1) {
    shrink_into(k.raw, down, k.small, cells);
    QImage sub = k.small.copy(in);
    blur_image(sub, radius / float(down), true);
    copy_into(k.blurred, sub, out, out.topLeft() - in.topLeft());
    // A grown pixel mixes the two cells about it: the pixels over `out` and one cell around,
    // and past the last cells every pixel to the edge (they all mix the last two).
    const int sw = grid.width(), sh = grid.height();
    const int x0 = std::max(0, (out.left() - 1) * down), y0 = std::max(0, (out.top() - 1) * down);
    const int x1 = out.right() >= sw - 2 ? k.raw.width() - 1 : (out.right() + 2) * down;
    const int y1 = out.bottom() >= sh - 2 ? k.raw.height() - 1 : (out.bottom() + 2) * down;
    redrawn = QRect(QPoint(x0, y0), QPoint(x1, y1)) & part;
    if (redrawn.isEmpty()) return true;
    grow_into(k.piece, redrawn.topLeft() - part.topLeft(), k.blurred, down, redrawn);
  } else {
    redrawn = out & part;
    if (redrawn.isEmpty()) return true;
    QImage sub = k.raw.copy(in);
    blur_image(sub, radius, true);
    copy_into(k.piece, sub, redrawn.translated(-part.topLeft()), redrawn.topLeft() - in.topLeft());
  }
  const QRect piece_area = redrawn.translated(-part.topLeft());
  k.opaque = k.opaque ? all_opaque(k.piece, piece_area) : all_opaque(k.piece);
  return true;
}

void QPainterRenderer::reblur_whole(KeptBlur& k, float radius, int down, QRect part) {
  QImage small = down > 1 ? shrink(k.raw, down) : QImage();
  QImage made = down > 1 ? small : k.raw;
  blur_image(made, radius / float(down), true);
  k.blurred = down > 1 ? made : QImage();
  k.small = std::move(small);
  k.piece = down > 1 ? grow(made, down, part) : made.copy(part);
  k.opaque = all_opaque(k.piece);
}

void QPainterRenderer::draw_backdrop(QPainter& p, QImage& surface, const BackdropBlurPrim& b, float scale, uint64_t key,
                                     const QRect* region, bool on_target) {
  // The painter may be active on `surface`; read the pixels painted so far.
  QRectF dev = p.transform().mapRect(QRectF(b.bounds.left(), b.bounds.top(), b.bounds.size.width, b.bounds.size.height));
  int pad = int(std::ceil(b.radius * scale));
  QRect src = dev.toAlignedRect().adjusted(-pad, -pad, pad, pad).intersected(surface.rect());
  // Only the box's own pixels are shown: the pad around it is read, never drawn.
  const QRect shown = dev.toAlignedRect().intersected(src);
  if (shown.isEmpty()) return;
  bool fresh = !region || region->contains(src);
  // Large radii blur a downscaled copy: same look, a fraction of the cost.
  const float r = b.radius * scale;
  const int down = r > 8 ? std::min(4, int(r / 4)) : 1;
  const QRect part = shown.translated(-src.topLeft());
  auto kept = blurs_.find(key);
  if (kept != blurs_.end() && kept->second.source != src) kept = blurs_.end();
  // A pass that holds the whole source sees this frame's pixels under the blur: the kept blur
  // still holds when they are the ones it was made from (a popover over a still page), and
  // where only part of them changed (a neighbour's glow), only that part is blurred again.
  // A pass over part of the source, on the frame itself, holds this frame's pixels inside its
  // region and the last frame's outside it, where nothing under the blur changed unless the
  // damage took it in (damage.hpp: a blur's change and its reach lie in one pass): the kept
  // source is brought up to date from the region alone.
  const QRect live = !fresh && on_target ? (*region & src).translated(-src.topLeft()) : QRect();
  if (kept != blurs_.end() && (fresh || !live.isEmpty())) {
    KeptBlur& k = kept->second;
    const QRect changed = changed_box(k.raw, surface, src.topLeft(), fresh ? k.raw.rect() : live);
    if (!changed.isEmpty() && !reblur_part(k, surface, changed, r, down, part)) {
      if (fresh) {
        kept = blurs_.end();
      } else {
        copy_into(k.raw, surface, changed, changed.topLeft() + src.topLeft());
        reblur_whole(k, r, down, part);
      }
    }
  }
  const QImage* piece;
  bool opaque = false;
  const QPoint at = shown.topLeft();
  QImage made;
  if (kept != blurs_.end()) {
    kept->second.used = frame_;
    piece = &kept->second.piece;
    opaque = kept->second.opaque;
  } else {
    QImage raw = surface.copy(src);
    QImage small = down > 1 ? shrink(raw, down) : QImage();
    made = down > 1 ? small : raw;
    blur_image(made, r / float(down), true);
    QImage blurred = down > 1 ? made : QImage();
    // Kept at device size, so drawing it again is a masked copy.
    made = down > 1 ? grow(made, down, part) : made.copy(part);
    if (!fresh) missed_blur_ = true;
    piece = &made;
    opaque = all_opaque(made);
    if (fresh) {
      KeptBlur& k = blurs_[key];
      k = {std::move(raw), std::move(made), src, frame_, opaque, std::move(small), std::move(blurred)};
      piece = &k.piece;
    }
  }
  QTransform t = p.transform();
  if (t.m11() > 0 && t.m22() > 0 &&
      blit(p, surface, *piece, QPointF((at.x() - t.dx()) / t.m11(), (at.y() - t.dy()) / t.m22()), &b.bounds,
           &b.radii, false, 1, true, opaque))
    return;
  p.save();
  p.resetTransform();
  p.setClipPath(t.map(rounded_path(b.bounds, b.radii)), Qt::IntersectClip);
  p.drawImage(at, *piece);
  p.restore();
}

void move_rows(QImage& img, QRect dest, int dy) {
  dest &= img.rect() & img.rect().translated(0, dy);
  if (dest.isEmpty() || dy == 0) return;
  const int bpp = img.depth() / 8;
  const qsizetype bpl = img.bytesPerLine();
  uchar* bits = img.bits();
  const size_t n = size_t(dest.width()) * size_t(bpp);
  const qsizetype x = qsizetype(dest.left()) * bpp;
  // Rows differ (dy != 0), so a row never overlaps its source; moving down copies from the
  // bottom up so no source is overwritten before it is read.
  auto row = [&](int y) { std::memcpy(bits + y * bpl + x, bits + (y - dy) * bpl + x, n); };
  if (dy > 0)
    for (int y = dest.bottom(); y >= dest.top(); --y) row(y);
  else
    for (int y = dest.top(); y <= dest.bottom(); ++y) row(y);
}

}  // namespace gui
