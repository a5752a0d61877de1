/*
 * Pins the palette's colours, the mixing of two colours and the title sizes to fixed numbers.
 * Colours are float HSLA, so the checks go through to_rgba() where the 8-bit value matters and
 * compare the float channels where rounding would hide a drift. The tests share no state and open
 * no window.
 */
#include <gtest/gtest.h>

#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"

namespace zuna::ui {
namespace {

TEST(Palette, EveryColourIsItsEightBitValue) {
  struct Case {
    const char* name;
    gui::Hsla c;
    uint32_t rgb;
  } cases[] = {
      {"lime", lime, 0xDBFF5A},           {"on_lime", on_lime, 0x0B1400},
      {"text_primary", text_primary, 0xF3F2EF}, {"paper", paper, 0xF4F4F5},
      {"on_paper", on_paper, 0x0D0D0C},   {"text_muted", text_muted, 0xA8A6A0},
      {"text_faint", text_faint, 0x74726C}, {"danger", danger, 0xFC4F48},
      {"hover_fill", hover_fill, 0x20201E}, {"icon_hover_fill", icon_hover_fill, 0x282826},
      {"glass_fill", glass_fill, 0x28282A}, {"field_fill", field_fill, 0x191918},
      {"switch_track_off", switch_track_off, 0x32322F},
  };
  for (const auto& c : cases) {
    gui::Rgba v = c.c.to_rgba();
    EXPECT_EQ((uint32_t(v.r) << 16) | (uint32_t(v.g) << 8) | v.b, c.rgb) << c.name;
    // Our own conversion of the 8-bit value lands on the same HSLA.
    gui::Hsla back = packed_rgb(c.rgb);
    EXPECT_NEAR(back.h, c.c.h, 1e-5) << c.name;
    EXPECT_NEAR(back.s, c.c.s, 1e-5) << c.name;
    EXPECT_NEAR(back.l, c.c.l, 1e-5) << c.name;
  }
  // The packed comparison above leaves alpha out, so a translucent fill needs its own check.
  EXPECT_FLOAT_EQ(glass_fill.a, 0.62f);
  gui::Hsla l22 = lime.alpha(0.22f);
  EXPECT_EQ(l22.h, lime.h);
  EXPECT_EQ(l22.a, 0.22f);
}

TEST(Palette, MixWeightsTheFirstColour) {
  // Compared as 8-bit channels, so float error from the mix does not count.
  auto same = [](gui::Hsla a, gui::Hsla b) { return a.to_rgba() == b.to_rgba(); };
  EXPECT_TRUE(same(mix_colors(lime, switch_track_off, 1), lime));
  EXPECT_TRUE(same(mix_colors(lime, switch_track_off, 0), switch_track_off));
  gui::Hsla half = mix_colors(gui::white(), gui::black(), 0.5f);
  EXPECT_NEAR(half.l, 0.5f, 1e-6);
  // Alpha is weighted too: 0.25 * 1 + 0.75 * 0.2 = 0.4.
  EXPECT_NEAR(mix_colors(white_a(1), white_a(0.2f), 0.25f).a, 0.4f, 1e-6);
  // The mix runs in RGB: lime and its complement do not pass through a hue sweep.
  gui::Rgba m = mix_colors(packed_rgb(0xFF0000), packed_rgb(0x0000FF), 0.5f).to_rgba();
  // Half of 255 is 127.5, so either rounding passes.
  EXPECT_NEAR(m.r, 128, 1);
  EXPECT_EQ(m.g, 0);
  EXPECT_NEAR(m.b, 128, 1);
}

TEST(TypeScale, TitleWeightsAndLineHeights) {
  struct Case {
    float size;
    int weight;
    float line;
  } cases[] = {{27, 600, 32.4f}, {27.9f, 600, 27.9f * 1.2f}, {28, 700, 31.36f}, {40, 700, 42}, {56, 700, 54.88f}};
  // Line height over size falls as titles grow: 1.2 at 27, 1.12 at 28, 1.05 at 40, 0.98 at 56.
  // 27.9 would fail if sizes were rounded before the weight is picked.
  for (const auto& c : cases) {
    TitleMetrics m = title_metrics(c.size);
    EXPECT_EQ(m.weight, c.weight) << c.size;
    EXPECT_NEAR(m.line_height, c.line, 1e-4) << c.size;
  }
  EXPECT_FLOAT_EQ(stat_unit_size(30), 14);
  // 0.32 of the size here; the same ratio at 30 would give 9.6, not 14.
  EXPECT_NEAR(stat_unit_size(60), 19.2f, 1e-5);
}

}  // namespace
}  // namespace zuna::ui
