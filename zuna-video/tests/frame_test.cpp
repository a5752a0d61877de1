/*
 * Checks the pixel code with small hand-worked pictures: I420 allocation, halving and resizing of
 * planes, whole-frame scaling, and conversion between BGRA and I420. Two helpers build
 * flat-coloured input, and expected values come from literal numbers or from a plain second
 * implementation of the same formula. Sizes are rounded to even numbers throughout, because a
 * chroma sample covers a 2x2 block of luma. Unusable input must yield a black frame, a zeroed
 * image or an untouched destination.
 */
#include "zuna-video/src/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <vector>

using namespace zuna::video;

namespace {

// The stride is in bytes and must be at least 4 * w; any bytes past the pixels of a row stay 0.
std::vector<uint8_t> bgra_fill(uint32_t w, uint32_t h, size_t stride, uint8_t b, uint8_t g,
                               uint8_t r) {
  std::vector<uint8_t> px(stride * h, 0);
  for (uint32_t row = 0; row < h; ++row)
    for (uint32_t c = 0; c < w; ++c) {
      uint8_t* p = px.data() + row * stride + c * 4;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 7;  // the fourth byte is padding
    }
  return px;
}

// Fills whatever planes the allocator made, so an odd size is rounded there and the fills still
// cover each plane.
I420Frame flat(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v) {
  I420Frame f = new_black_i420_frame(w, h);
  std::fill(f.y.begin(), f.y.end(), y);
  std::fill(f.u.begin(), f.u.end(), u);
  std::fill(f.v.begin(), f.v.end(), v);
  return f;
}

}  // namespace

// Odd sizes lose one, then 2 is the floor: 1281x721 becomes 1280x720, 3 becomes 2, and 0 and 1 are
// raised to 2.
TEST(I420Frame, SizeRuleGivesEvenDimensionsOfAtLeastTwo) {
  struct Row {
    uint32_t w, h, want_w, want_h;
  };
  for (Row r : {Row{0, 0, 2, 2}, Row{1, 1, 2, 2}, Row{3, 3, 2, 2}, Row{1281, 721, 1280, 720},
                Row{2, 5, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    I420Frame f = new_black_i420_frame(r.w, r.h);
    EXPECT_EQ(f.width, r.want_w);
    EXPECT_EQ(f.height, r.want_h);
    size_t luma = size_t{r.want_w} * r.want_h;
    ASSERT_EQ(f.y.size(), luma);
    ASSERT_EQ(f.u.size(), luma / 4);
    ASSERT_EQ(f.v.size(), luma / 4);
    // Black in limited range is luma 16 with neutral chroma 128, so a zero-filled plane would
    // fail.
    EXPECT_EQ(std::count(f.y.begin(), f.y.end(), 16), static_cast<long>(luma));
    EXPECT_EQ(std::count(f.u.begin(), f.u.end(), 128), static_cast<long>(luma / 4));
    EXPECT_EQ(std::count(f.v.begin(), f.v.end(), 128), static_cast<long>(luma / 4));
  }
}

// The rule is (sum + 2) / 4: 0,1,1,0 gives 4 / 4 = 1, while 0,0,0,1 gives 3 / 4 = 0. Four times
// 255 needs a sum wider than a byte.
TEST(PlaneHelpers, DownsampleRoundsTheBlockMeanHalfUp) {
  struct Row {
    std::vector<uint8_t> block;  // row 0 then row 1
    uint8_t want;
  };
  for (const Row& r : {Row{{0, 1, 1, 1}, 1}, Row{{0, 0, 0, 1}, 0}, Row{{1, 1, 1, 2}, 1},
                       Row{{255, 255, 255, 255}, 255}, Row{{0, 1, 1, 0}, 1}}) {
    // 99 is none of the expected results, so an output left unwritten shows up.
    uint8_t out = 99;
    downsample_2x2(r.block, 2, std::span(&out, 1), 1, 1);
    EXPECT_EQ(out, r.want);
  }
  // A wider source stride is honoured and the columns beyond twice the width are ignored.
  std::vector<uint8_t> src = {10, 20, 30, 40, 99, 50, 60, 70, 80, 99};
  std::vector<uint8_t> dst(2, 0);
  downsample_2x2(src, 5, dst, 2, 1);
  // (10 + 20 + 50 + 60 + 2) / 4 = 35 and (30 + 40 + 70 + 80 + 2) / 4 = 55.
  EXPECT_EQ(dst, (std::vector<uint8_t>{35, 55}));
  // A source too small for the requested size writes nothing.
  std::vector<uint8_t> untouched(4, 7);
  // Two output rows need four source rows and there are two; the call is refused as a whole, even
  // for the row that could be made.
  downsample_2x2(src, 5, untouched, 2, 2);
  EXPECT_EQ(untouched, std::vector<uint8_t>(4, 7));
}

TEST(PlaneHelpers, ResizeAveragesCellsAndRepeatsOnEnlargement) {
  struct Row {
    std::vector<uint8_t> src;
    uint32_t sw, sh, dw, dh;
    std::vector<uint8_t> want;
  };
  // Cell edges are rounded down: from 3 to 2 columns, the first cell is column 0 (10) and the
  // second columns 1 and 2 ((20 + 30) / 2 = 25). In the last row, each half sums ten bytes: 55 /
  // 10 = 5 and 155 / 10 = 15, both truncated.
  const std::vector<Row> rows = {
      {{10, 20, 30}, 3, 1, 2, 1, {10, 25}},
      {{10, 20}, 2, 1, 4, 1, {10, 10, 20, 20}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3, 1, 1, {5}},
      // 4x2 to 2x1: each cell sums 4 bytes and truncates (10+11+12+12)/4 = 11.
      {{10, 11, 0, 0, 12, 12, 0, 1}, 4, 2, 2, 1, {11, 0}},
      // A row longer than eight bytes goes through the eight-at-a-time sum.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 20, 1, 2, 1,
       {5, 15}},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> dst(size_t{r.dw} * r.dh, 0);
    resize_plane(r.src, r.sw, r.sh, dst, r.dw, r.dh);
    EXPECT_EQ(dst, r.want);
  }
  std::vector<uint8_t> none;
  resize_plane(rows[0].src, 3, 1, none, 0, 1);  // zero size: nothing written, no fault
}

// The cell rule written out directly, one cell at a time.
std::vector<uint8_t> resize_by_cells(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh,
                                     uint32_t dw, uint32_t dh) {
  std::vector<uint8_t> out(size_t{dw} * dh);
  for (uint32_t d = 0; d < dh; ++d) {
    // The max keeps a cell at least one source row high when enlarging: from 2 rows to 4, the
    // first cell would end at 2 * 1 / 4 = 0 and is widened to 1. Without it, the division below
    // would be by zero.
    uint32_t y0 = sh * d / dh, y1 = std::min(sh, std::max(y0 + 1, sh * (d + 1) / dh));
    for (uint32_t x = 0; x < dw; ++x) {
      uint32_t x0 = sw * x / dw, x1 = std::min(sw, std::max(x0 + 1, sw * (x + 1) / dw));
      uint32_t sum = 0;
      for (uint32_t r = y0; r < y1; ++r)
        for (uint32_t c = x0; c < x1; ++c) sum += src[size_t{r} * sw + c];
      // Truncates, unlike the 2x2 halving, which rounds half up.
      out[size_t{d} * dw + x] = static_cast<uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
    }
  }
  return out;
}

// The sizes cover shrinking, enlarging, an almost equal size, wider but shorter at once, a single
// source pixel, and a long row averaged into one byte.
TEST(PlaneHelpers, ResizeMatchesTheCellRuleAcrossShrinksAndEnlargements) {
  struct Row {
    uint32_t sw, sh, dw, dh;
  };
  // A fixed seed gives the same bytes on each run, so a failure can be repeated; it runs on across
  // the rows.
  uint32_t seed = 1;
  for (Row r : {Row{37, 23, 10, 7}, Row{10, 7, 37, 23}, Row{64, 36, 63, 35}, Row{5, 40, 17, 3},
                Row{1, 1, 3, 2}, Row{200, 1, 1, 1}}) {
    std::vector<uint8_t> src(size_t{r.sw} * r.sh);
    // The unsigned multiplication wraps by definition. The byte is taken from bit 16 up, because
    // the low bits of such a generator repeat quickly.
    for (auto& b : src) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> dst(size_t{r.dw} * r.dh);
    resize_plane(src, r.sw, r.sh, dst, r.dw, r.dh);
    EXPECT_EQ(dst, resize_by_cells(src, r.sw, r.sh, r.dw, r.dh))
        << r.sw << "x" << r.sh << " to " << r.dw << "x" << r.dh;
  }
}

// Half of 1366 is 683, which is odd and becomes 682, so source columns 1364 and 1365 have no place
// in the result.
TEST(FrameScaling, HalfSizeOfAnOddHalfWidthDropsTheExtraColumns) {
  I420Frame src = new_black_i420_frame(1366, 768);
  for (uint32_t r = 0; r < 768; ++r) {
    src.y[size_t{r} * 1366 + 1364] = 255;  // beyond twice the new width: ignored
    src.y[size_t{r} * 1366 + 1365] = 255;
  }
  // The source chroma rows are 683 wide, so indexes 683 and 684 are the first two samples of the
  // second row; together these four form the first 2x2 block.
  src.u[0] = 0, src.u[1] = 0, src.u[683] = 0, src.u[684] = 4;
  I420Frame half = half_size(src);
  EXPECT_EQ(half.width, 682u);
  EXPECT_EQ(half.height, 384u);
  EXPECT_EQ(half.u.size(), size_t{341} * 192);
  EXPECT_EQ(std::count(half.y.begin(), half.y.end(), 16), 682 * 384);
  EXPECT_EQ(half.u[0], 1);  // (0 + 0 + 0 + 4 + 2) / 4
}

TEST(FrameScaling, ScaleToAndScaleDownBy) {
  I420Frame src = new_black_i420_frame(1920, 1080);
  // A varying pattern, so that a shifted or resampled copy would not compare equal to the source.
  for (size_t i = 0; i < src.y.size(); ++i) src.y[i] = static_cast<uint8_t>(i * 7);
  src.v[5] = 200;
  EXPECT_EQ(scale_to(src, 1920, 1081), src);  // 1081 rounds down to the source size

  I420Frame small = flat(8, 4, 100, 50, 200);
  small.y[0] = 0;
  I420Frame s = scale_to(small, 4, 2);
  EXPECT_EQ(s.width, 4u);
  EXPECT_EQ(s.y[0], 75);  // (0 + 100 + 100 + 100) / 4
  EXPECT_EQ(s.u, std::vector<uint8_t>(2, 50));
  EXPECT_EQ(s.v, std::vector<uint8_t>(2, 200));
  I420Frame up = scale_to(small, 16, 8);
  EXPECT_EQ(up.y[0], 0);
  // Each column is repeated twice when doubling, so the dark pixel fills columns 0 and 1 and
  // column 2 is the next source pixel.
  EXPECT_EQ(up.y[2], 100);

  // A factor of 0 must return the frame unchanged, as 1 does, and not divide.
  EXPECT_EQ(scale_down_by(src, 0), src);
  EXPECT_EQ(scale_down_by(src, 1), src);
  EXPECT_EQ(scale_down_by(src, 2), half_size(src));
  I420Frame quarter = scale_down_by(src, 4);
  EXPECT_EQ(quarter.width, 480u);
  EXPECT_EQ(quarter.height, 270u);
  // A factor of 3 gives the same 480x270 frame as 4, not a 640x360 one.
  EXPECT_EQ(scale_down_by(src, 3), quarter);
}

TEST(ColourConversion, LimitedRangeBlackAndWhiteMapToFullRange) {
  struct Row {
    uint8_t y;
    uint8_t want;
  };
  for (Row r : {Row{16, 0}, Row{235, 255}}) {
    BgraImage img = i420_to_bgra(flat(6, 4, r.y, 128, 128), 77);
    EXPECT_EQ(img.id, 77u);
    EXPECT_EQ(img.width, 6u);
    EXPECT_EQ(img.height, 4u);
    ASSERT_EQ(img.pixels.size(), 6u * 4 * 4);
    for (size_t i = 0; i < img.pixels.size(); ++i)
      ASSERT_EQ(img.pixels[i], i % 4 == 3 ? 255 : r.want) << i;
  }
}

TEST(ColourConversion, Bt709CoefficientsBothWays) {
  // Expected limited-range values for pure colours under BT.709 (BT.601 would give other ones,
  // e.g. red Y 81).
  struct Row {
    uint8_t b, g, r;
    uint8_t y, u, v;
  };
  for (Row c : {Row{0, 0, 255, 63, 102, 240}, Row{0, 255, 0, 173, 42, 26},
                Row{255, 0, 0, 32, 240, 118}, Row{255, 255, 255, 235, 128, 128},
                Row{0, 0, 0, 16, 128, 128}}) {
    SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
    // Rows hold 16 bytes of pixels and 8 of padding; code that assumed packed rows would read the
    // padding as pixels.
    const size_t stride = 4 * 4 + 8;  // padded rows
    I420Frame f = bgra_to_i420(4, 2, bgra_fill(4, 2, stride, c.b, c.g, c.r), stride);
    ASSERT_EQ(f.width, 4u);
    EXPECT_NEAR(f.y[0], c.y, 1);
    EXPECT_NEAR(f.u[0], c.u, 1);
    EXPECT_NEAR(f.v[0], c.v, 1);
    BgraImage back = i420_to_bgra(f, 1);
    // The way back allows 3 instead of 1, because a chroma value rounded to a whole step is
    // multiplied by up to about 2.1 on return.
    EXPECT_NEAR(back.pixels[0], c.b, 3);
    EXPECT_NEAR(back.pixels[1], c.g, 3);
    EXPECT_NEAR(back.pixels[2], c.r, 3);
    EXPECT_EQ(back.pixels[3], 255);
  }
}

TEST(ColourConversion, YuvToRgbIsWithinOneOfTheBt709Formula) {
  // Saturated blue: a gain of 2.0 instead of 2.112 would give about 243.
  BgraImage blue = i420_to_bgra(flat(2, 2, 32, 240, 118), 1);
  // Luma 32 gives about 18.6 and chroma 240 adds about 236.6, so the sum just passes 255 and is
  // clamped.
  EXPECT_EQ(blue.pixels[0], 255);
  // Limited range has 219 luma steps and 224 chroma steps, both stretched here to 255.
  const double ky = 255.0 / 219.0, kc = 255.0 / 224.0;
  const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  int worst = 0;
  // The steps include luma below 16 and above 235 and extreme chroma, so results outside 0 to 255
  // are compared too.
  for (int y = 0; y < 256; y += 5)
    for (int u = 0; u < 256; u += 15)
      for (int v = 0; v < 256; v += 15) {
        BgraImage img = i420_to_bgra(flat(2, 2, uint8_t(y), uint8_t(u), uint8_t(v)), 0);
        const double yy = ky * (y - 16), cb = kc * (u - 128), cr = kc * (v - 128);
        const double r = yy + 2 * (1 - kr) * cr;
        const double b = yy + 2 * (1 - kb) * cb;
        // Green follows from luma being the weighted sum of the three colours: take away the red
        // and blue shares and divide by green's weight.
        const double g = yy - (2 * kb * (1 - kb) * cb + 2 * kr * (1 - kr) * cr) / kg;
        const double want[3] = {b, g, r};
        for (int c = 0; c < 3; ++c) {
          // Clamped before rounding, so that values outside the byte range compare as 0 or 255.
          const int w = int(std::lround(std::clamp(want[c], 0.0, 255.0)));
          worst = std::max(worst, std::abs(int(img.pixels[c]) - w));
        }
      }
  EXPECT_LE(worst, 1);
}

TEST(ColourConversion, RefusedInputGivesBlackFrameOrZeroImage) {
  auto px = bgra_fill(5, 3, 20, 255, 255, 255);
  I420Frame ok = bgra_to_i420(5, 3, px, 20);  // rounds to 4x2, reads the top-left pixels
  EXPECT_EQ(ok.width, 4u);
  EXPECT_EQ(ok.y[0], 235);
  struct Row {
    size_t len, stride;
  };
  // 39 bytes is one short of two strides and is refused, although the 4x2 pixels end at byte 36. A
  // stride of 12 cannot hold four pixels, and the last row has no data at all.
  for (Row r : {Row{20 * 2 - 1, 20}, Row{100, 12}, Row{0, 16}}) {
    // The min keeps the copy inside px, which has 60 bytes although one row asks for 100.
    std::vector<uint8_t> short_px(px.begin(), px.begin() + std::min(r.len, px.size()));
    EXPECT_EQ(bgra_to_i420(5, 3, short_px, r.stride), new_black_i420_frame(4, 2));
  }

  // Decoder planes with their own strides; an odd picture size rounds down.
  std::vector<uint8_t> y(8 * 5, 235), u(4 * 3, 128), v(4 * 3, 128);
  BgraImage img = planes_to_bgra(5, 5, {y, 8}, {u, 4}, {v, 4}, 9);
  EXPECT_EQ(img.width, 4u);
  EXPECT_EQ(img.height, 4u);
  EXPECT_EQ(img.id, 9u);
  EXPECT_EQ(img.pixels[0], 255);
  EXPECT_EQ(img.pixels[3], 255);
  BgraImage refused = planes_to_bgra(5, 5, {std::span(y).first(10), 8}, {u, 4}, {v, 4}, 9);
  // The size is still the rounded 4x4, but alpha is 0 as well, which tells a refused picture from
  // a black one.
  EXPECT_EQ(refused.pixels, std::vector<uint8_t>(4 * 4 * 4, 0));
  // A stride of 3 is shorter than the 4 pixels of a row, so it is refused although the buffer is
  // long enough.
  BgraImage narrow = planes_to_bgra(5, 5, {y, 3}, {u, 4}, {v, 4}, 9);
  EXPECT_EQ(narrow.pixels, std::vector<uint8_t>(4 * 4 * 4, 0));

  I420Frame broken = new_black_i420_frame(4, 4);
  // Chroma is now 3 bytes instead of 4; the sizes have to be checked against the dimensions before
  // the planes are read.
  broken.u.pop_back();
  EXPECT_EQ(i420_to_bgra(broken, 1).pixels, std::vector<uint8_t>(4 * 4 * 4, 0));
}
