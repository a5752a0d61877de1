/*
 * Converts colours between 8-bit Rgba and float Hsla in both directions and compares exact bytes,
 * so a rounding slip of one level fails. Mixing is checked the same way, after conversion back to
 * Rgba.
 */
#include <gtest/gtest.h>

#include "gui/src/color.hpp"

namespace gui {
namespace {

TEST(Color, EveryEightBitColourRoundTrips) {
  // Every red level against a grid of green and blue (0, 3, ..., 255), alpha separately.
  int bad = 0;
  // 256 * 86 * 86 is about 1.9 million colours, so misses are counted and reported in one check.
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) {
        Rgba c{uint8_t(r), uint8_t(g), uint8_t(b), 255};
        bad += !(Hsla::from_rgba(c).to_rgba() == c);
      }
  EXPECT_EQ(bad, 0);
  for (int a = 0; a < 256; ++a) {
    Rgba c{10, 20, 30, uint8_t(a)};
    EXPECT_EQ(Hsla::from_rgba(c).to_rgba(), c);
  }
}

TEST(Color, HslaValuesGiveTheirSrgbColours) {
  struct Case {
    Hsla in;
    uint32_t hex;
  };
  for (const Case& c : std::vector<Case>{
           {{0.16667f, 0.04f, 0.04902f, 1}, 0x0D0D0C},
           {{0.125f, 0.14286f, 0.94510f, 1}, 0xF3F2EF},
           {{0.20303f, 1.0f, 0.67647f, 1}, 0xDBFF5A},
           {{0.00648f, 0.96774f, 0.63529f, 1}, 0xFC4F48},
           {{0, 0, 1, 1}, 0xFFFFFF},
           {{1.0f, 1, 0.5f, 1}, 0xFF0000},  // hue 1 wraps to red
       }) {
    Rgba r = c.in.to_rgba();
    EXPECT_EQ((uint32_t(r.r) << 16) | (uint32_t(r.g) << 8) | r.b, c.hex) << std::hex << c.hex;
  }
  EXPECT_EQ(rgba(0x11223380).to_rgba(), (Rgba{0x11, 0x22, 0x33, 0x80}));
  // 0.035 * 255 = 8.925, which must round to 9, not truncate to 8.
  EXPECT_EQ(white().alpha(0.035f).to_rgba().a, 9);
}

TEST(Color, MixIsPerChannelInSrgb) {
  Hsla lime = rgb(0xDBFF5A), off = rgb(0x303030);
  // The third argument is the first colour's share.
  EXPECT_EQ(mix(lime, off, 1).to_rgba(), lime.to_rgba());
  EXPECT_EQ(mix(lime, off, 0).to_rgba(), off.to_rgba());
  // 127.5 rounds up to 128; mixing in linear light would give about 188.
  EXPECT_EQ(mix(rgb(0xFF0000), rgb(0x0000FF), 0.5f).to_rgba(), (Rgba{128, 0, 128, 255}));
}

}  // namespace
}  // namespace gui
