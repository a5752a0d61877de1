// The whole-image passes of the raster renderer (raster.hpp): box blurs along rows and down
// columns, the source-over of a layer, and shrinking, growing and stretching premultiplied images.
#include "gui/src/raster.hpp"

namespace gui::raster {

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
void copy_into(QImage& to, const QImage& from, QRect area, QPoint from_at) {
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

}  // namespace gui::raster
