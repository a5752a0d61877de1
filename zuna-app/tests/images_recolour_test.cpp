// Pet sprite recolouring on a small sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zuna-app/src/images/recolour.hpp"

namespace zuna::images {
namespace {

// 16 x 16: a transparent border of 2 px, mid-tone opaque body, one pixel at alpha 210.
std::vector<uint8_t> sprite() {
  std::vector<uint8_t> px(16 * 16 * 4, 0);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) {
      uint8_t* p = &px[(y * 16 + x) * 4];
      p[0] = uint8_t(120 + x), p[1] = uint8_t(90 + y), p[2] = 60, p[3] = 255;
    }
  px[(8 * 16 + 8) * 4 + 3] = 210;
  return px;
}

TEST(Recolour, NeutralLooksLeaveEveryByte) {
  std::vector<uint8_t> all(256 * 4);
  for (int i = 0; i < 256; ++i) all[i * 4] = all[i * 4 + 1] = all[i * 4 + 2] = uint8_t(i), all[i * 4 + 3] = 255;
  auto copy = all;
  recolour(all, 16, 16, PetLook{0, 1, 1, "unknown", 0, 7});
  EXPECT_EQ(all, copy);
  // A look value that is not finite counts as neutral.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  auto s = sprite(), before = s;
  recolour(s, 16, 16, PetLook{nan, inf, -inf, "", nan, 1});
  EXPECT_EQ(s, before);
}

TEST(Recolour, NoOpaquePixelMeansNoChange) {
  auto s = sprite();
  for (size_t i = 3; i < s.size(); i += 4) s[i] = std::min<uint8_t>(s[i], 200);
  auto before = s;
  recolour(s, 16, 16, PetLook{90, 0.5f, 1.2f, "patch", 40, 3});
  EXPECT_EQ(s, before);
}

TEST(Recolour, HueShiftKeepsAlphaAndSeedsAreStable) {
  auto a = sprite();
  recolour(a, 16, 16, PetLook{120, 1, 1, "", 0, 0});
  const uint8_t* p = &a[(4 * 16 + 4) * 4];
  const auto src = sprite();
  const uint8_t* q = &src[(4 * 16 + 4) * 4];
  EXPECT_NE(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(q, q + 3));
  for (size_t i = 3; i < a.size(); i += 4) EXPECT_EQ(a[i], src[i]);
  // Seed 0 is seed 1; the same look gives the same bytes.
  auto s0 = sprite(), s1 = sprite(), s1b = sprite();
  recolour(s0, 16, 16, PetLook{0, 1, 1, "spots", 200, 0});
  recolour(s1, 16, 16, PetLook{0, 1, 1, "spots", 200, 1});
  recolour(s1b, 16, 16, PetLook{0, 1, 1, "spots", 200, 1});
  EXPECT_EQ(s0, s1);
  EXPECT_EQ(s1, s1b);
}

TEST(Recolour, PatternSkipsAlpha210AndStripesTheTopQuarter) {
  auto s = sprite(), src = sprite();
  recolour(s, 16, 16, PetLook{0, 1, 1, "patch", 200, 5});
  // The alpha 210 pixel gets no pattern, and there is no colour change: unchanged.
  EXPECT_EQ(std::vector<uint8_t>(&s[(8 * 16 + 8) * 4], &s[(8 * 16 + 8) * 4 + 4]),
            std::vector<uint8_t>(&src[(8 * 16 + 8) * 4], &src[(8 * 16 + 8) * 4 + 4]));
  EXPECT_NE(s, src);  // the patch covers part of the body

  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    auto st = sprite();
    recolour(st, 16, 16, PetLook{0, 1, 1, "stripes", 30, seed});
    // Box rows 2..13: ny <= 0.25 is rows 2..4.
    for (int y = 0; y <= 4; ++y)
      for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(st[(y * 16 + x) * 4 + c], src[(y * 16 + x) * 4 + c]) << y;
  }
}

}  // namespace
}  // namespace zuna::images
