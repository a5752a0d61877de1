#include "zuna-video/src/frame.hpp"

#include <algorithm>
#include <cstring>

namespace zuna::video {

namespace {

// Bytes a plane of `rows` rows needs when each row holds `row_bytes` at `stride`.
bool plane_fits(size_t available, size_t stride, size_t row_bytes, size_t rows) {
  if (stride < row_bytes) return false;
  return rows == 0 || available >= stride * (rows - 1) + row_bytes;
}

bool consistent(const I420Frame& f) {
  if (f.width < 2 || f.height < 2 || (f.width | f.height) & 1u) return false;
  size_t luma = size_t{f.width} * f.height;
  return f.y.size() == luma && f.u.size() == luma / 4 && f.v.size() == luma / 4;
}

// BT.709 limited range, coefficients scaled by 2^16.
constexpr int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int32_t kUr = -6596, kUg = -22188, kUb = 28784;
constexpr int32_t kVr = 28784, kVg = -26145, kVb = -2639;

uint8_t luma_of(int32_t b, int32_t g, int32_t r) {
  return static_cast<uint8_t>(16 + ((kYr * r + kYg * g + kYb * b + 32768) >> 16));
}

// YUV to RGB, BT.709 limited range, gains scaled by 2^16: 1.164383 (Y), 1.792741 (Cr to R),
// 0.213249 and 0.532909 (Cb and Cr to G), 2.112402 (Cb to B). libyuv's 8-bit path holds the
// Cb-to-B gain at 2.0, which leaves saturated blue at about 243.
constexpr int32_t kGainY = 76309, kCrR = 117489, kCbG = 13975, kCrG = 34925, kCbB = 138438;

// One output row from a luma row and the chroma rows it shares with its neighbour: the chroma
// terms once per pair of pixels. Built for AVX2 as well; with the vectoriser's dynamic cost model
// (see CMakeLists.txt) a 4K picture takes about 1.2 times libyuv's time.
__attribute__((target_clones("avx2", "default"))) void yuv_row_to_bgra(
    const uint8_t* __restrict y, const uint8_t* __restrict u, const uint8_t* __restrict v,
    uint8_t* __restrict out, uint32_t n) {
  // Little-endian words: B, G, R, A in memory. n is even (frames and decoded pictures are).
  uint32_t* words = reinterpret_cast<uint32_t*>(out);
  auto pixel = [](int32_t yy, int32_t bt, int32_t gt, int32_t rt) {
    const int32_t bl = std::clamp((yy + bt) >> 16, 0, 255);
    const int32_t gr = std::clamp((yy + gt) >> 16, 0, 255);
    const int32_t rd = std::clamp((yy + rt) >> 16, 0, 255);
    return uint32_t(bl) | uint32_t(gr) << 8 | uint32_t(rd) << 16 | 0xff000000u;
  };
  for (uint32_t c = 0; c < n / 2; ++c) {
    const int32_t cb = int32_t(u[c]) - 128, cr = int32_t(v[c]) - 128;
    const int32_t rt = kCrR * cr + 32768, gt = 32768 - kCbG * cb - kCrG * cr, bt = kCbB * cb + 32768;
    words[2 * c] = pixel((int32_t(y[2 * c]) - 16) * kGainY, bt, gt, rt);
    words[2 * c + 1] = pixel((int32_t(y[2 * c + 1]) - 16) * kGainY, bt, gt, rt);
  }
}

void planes_into_bgra(const uint8_t* y, size_t ys, const uint8_t* u, size_t us, const uint8_t* v,
                      size_t vs, uint8_t* out, uint32_t w, uint32_t h) {
  for (uint32_t r = 0; r < h; ++r)
    yuv_row_to_bgra(y + ys * r, u + us * (r / 2), v + vs * (r / 2), out + size_t{w} * 4 * r, w);
}

}  // namespace

I420Frame new_black_i420_frame(uint32_t width, uint32_t height) {
  I420Frame f;
  f.width = even_size(width);
  f.height = even_size(height);
  size_t luma = size_t{f.width} * f.height;
  f.y.assign(luma, 16);
  f.u.assign(luma / 4, 128);
  f.v.assign(luma / 4, 128);
  return f;
}

void downsample_2x2(std::span<const uint8_t> src, size_t src_stride, std::span<uint8_t> dst,
                    uint32_t dst_width, uint32_t dst_height) {
  if (dst_width == 0 || dst_height == 0) return;
  if (!plane_fits(src.size(), src_stride, size_t{dst_width} * 2, size_t{dst_height} * 2)) return;
  if (dst.size() < size_t{dst_width} * dst_height) return;
  for (uint32_t r = 0; r < dst_height; ++r) {
    const uint8_t* top = src.data() + size_t{2} * r * src_stride;
    const uint8_t* bottom = top + src_stride;
    uint8_t* out = dst.data() + size_t{r} * dst_width;
    for (uint32_t c = 0; c < dst_width; ++c) {
      uint32_t sum = uint32_t{top[2 * c]} + top[2 * c + 1] + bottom[2 * c] + bottom[2 * c + 1];
      out[c] = static_cast<uint8_t>((sum + 2) >> 2);
    }
  }
}

void resize_plane(std::span<const uint8_t> src, uint32_t src_width, uint32_t src_height,
                  std::span<uint8_t> dst, uint32_t dst_width, uint32_t dst_height) {
  if (dst_width == 0 || dst_height == 0 || src_width == 0 || src_height == 0) return;
  if (src.size() < size_t{src_width} * src_height) return;
  if (dst.size() < size_t{dst_width} * dst_height) return;
  const uint64_t sw = src_width, sh = src_height, dw = dst_width, dh = dst_height;
  // Source [from, to) of destination cell i along one axis; each cell covers at least one.
  auto span_of = [](uint64_t s, uint64_t d, uint64_t i) {
    uint64_t from = (s * i) / d;
    uint64_t to = std::min(s, std::max(from + 1, (s * (i + 1)) / d));
    return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
  };
  std::vector<std::pair<uint32_t, uint32_t>> columns(dw);
  for (uint64_t x = 0; x < dw; ++x) columns[x] = span_of(sw, dw, x);
  // Per destination row: the column sums of its source rows, then their running total, so each
  // cell's sum is one difference. Unsigned wrap-around leaves every difference exact.
  std::vector<uint32_t> colsum(sw);
  std::vector<uint32_t> prefix(sw + 1);
  for (uint64_t d = 0; d < dh; ++d) {
    auto [y0, y1] = span_of(sh, dh, d);
    std::fill(colsum.begin(), colsum.end(), 0u);
    for (uint32_t row = y0; row < y1; ++row) {
      const uint8_t* p = src.data() + size_t{row} * sw;
      for (uint64_t x = 0; x < sw; ++x) colsum[x] += p[x];
    }
    for (uint64_t x = 0; x < sw; ++x) prefix[x + 1] = prefix[x] + colsum[x];
    uint8_t* out = dst.data() + d * dw;
    const uint32_t rows = y1 - y0;
    for (uint64_t x = 0; x < dw; ++x) {
      auto [x0, x1] = columns[x];
      out[x] = static_cast<uint8_t>((prefix[x1] - prefix[x0]) / (rows * (x1 - x0)));
    }
  }
}

I420Frame half_size(const I420Frame& frame) {
  I420Frame out = new_black_i420_frame(frame.width / 2, frame.height / 2);
  downsample_2x2(frame.y, frame.width, out.y, out.width, out.height);
  downsample_2x2(frame.u, frame.width / 2, out.u, out.width / 2, out.height / 2);
  downsample_2x2(frame.v, frame.width / 2, out.v, out.width / 2, out.height / 2);
  return out;
}

I420Frame scale_to(const I420Frame& frame, uint32_t width, uint32_t height) {
  I420Frame out = new_black_i420_frame(width, height);
  if (out.width == frame.width && out.height == frame.height) return frame;
  resize_plane(frame.y, frame.width, frame.height, out.y, out.width, out.height);
  resize_plane(frame.u, frame.width / 2, frame.height / 2, out.u, out.width / 2, out.height / 2);
  resize_plane(frame.v, frame.width / 2, frame.height / 2, out.v, out.width / 2, out.height / 2);
  return out;
}

I420Frame scale_down_by(const I420Frame& frame, uint32_t divisor) {
  if (divisor <= 1) return frame;
  if (divisor == 2) return half_size(frame);
  return half_size(half_size(frame));
}

BgraImage i420_to_bgra(const I420Frame& frame, uint64_t id) {
  BgraImage img;
  img.id = id;
  img.width = frame.width;
  img.height = frame.height;
  img.pixels.assign(size_t{frame.width} * frame.height * 4, 0);
  if (!consistent(frame)) return img;
  planes_into_bgra(frame.y.data(), frame.width, frame.u.data(), frame.width / 2, frame.v.data(),
                   frame.width / 2, img.pixels.data(), frame.width, frame.height);
  return img;
}

namespace {

// GCC clones function templates too; clang clones plain functions only.
#if defined(__clang__)
#define ZUNA_TEMPLATE_CLONES
#else
#define ZUNA_TEMPLATE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// One pair of source rows into two luma rows and one row of each chroma plane; pixels of N bytes
// with blue at byte B and red at byte R. Built for AVX2 as well, where the compiler vectorises the
// 32-bit products; baseline x86-64 has no 32-bit vector multiply.
template <size_t N, size_t B, size_t R>
ZUNA_TEMPLATE_CLONES void rows_to_i420(
    const uint8_t* __restrict top, const uint8_t* __restrict bottom, uint8_t* __restrict y0,
    uint8_t* __restrict y1, uint8_t* __restrict u, uint8_t* __restrict v, uint32_t w) {
  for (uint32_t c = 0; c < w; ++c) {
    const uint8_t* a = top + N * c;
    const uint8_t* b = bottom + N * c;
    y0[c] = luma_of(a[B], a[1], a[R]);
    y1[c] = luma_of(b[B], b[1], b[R]);
  }
  for (uint32_t c = 0; c < w / 2; ++c) {
    const uint8_t* a = top + 2 * N * c;
    const uint8_t* b = bottom + 2 * N * c;
    const int32_t bl = (a[B] + a[N + B] + b[B] + b[N + B] + 2) >> 2;
    const int32_t gr = (a[1] + a[N + 1] + b[1] + b[N + 1] + 2) >> 2;
    const int32_t rd = (a[R] + a[N + R] + b[R] + b[N + R] + 2) >> 2;
    u[c] = static_cast<uint8_t>(128 + ((kUr * rd + kUg * gr + kUb * bl + 32768) >> 16));
    v[c] = static_cast<uint8_t>(128 + ((kVr * rd + kVg * gr + kVb * bl + 32768) >> 16));
  }
}

template <size_t N, size_t B, size_t R>
I420Frame packed_to_i420(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                         size_t stride) {
  I420Frame out = new_black_i420_frame(width, height);
  const uint32_t w = out.width, h = out.height;
  // An odd last column or row of the source is left out.
  if (stride < size_t{w} * N || pixels.size() / stride < h) return out;
  // The coefficients keep every result inside 16..235 (Y) and 16..240 (Cb, Cr), so no clamp.
  for (uint32_t r = 0; r < h; r += 2) {
    const uint8_t* top = pixels.data() + size_t{r} * stride;
    uint8_t* y0 = out.y.data() + size_t{r} * w;
    rows_to_i420<N, B, R>(top, top + stride, y0, y0 + w, out.u.data() + size_t{r / 2} * (w / 2),
                          out.v.data() + size_t{r / 2} * (w / 2), w);
  }
  return out;
}

}  // namespace

I420Frame bgra_to_i420(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                       size_t stride) {
  return packed_to_i420<4, 0, 2>(width, height, pixels, stride);
}

I420Frame rgb24_to_i420(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                        size_t stride) {
  return packed_to_i420<3, 2, 0>(width, height, pixels, stride);
}

BgraImage planes_to_bgra(uint32_t width, uint32_t height, PlaneView y, PlaneView u, PlaneView v,
                         uint64_t id) {
  BgraImage img;
  img.id = id;
  img.width = even_size(width);
  img.height = even_size(height);
  img.pixels.assign(size_t{img.width} * img.height * 4, 0);
  const size_t cw = img.width / 2, ch = img.height / 2;
  if (!plane_fits(y.bytes.size(), y.stride, img.width, img.height) ||
      !plane_fits(u.bytes.size(), u.stride, cw, ch) || !plane_fits(v.bytes.size(), v.stride, cw, ch))
    return img;
  planes_into_bgra(y.bytes.data(), y.stride, u.bytes.data(), u.stride, v.bytes.data(), v.stride,
                   img.pixels.data(), img.width, img.height);
  return img;
}

}  // namespace zuna::video
