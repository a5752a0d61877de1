/*
 * Pins the texts and numbers behind the voice room's effects: microphone errors, shading, reaction
 * bursts, the banner, emoji rain and the shared UI record. Most of the functions take a progress
 * from 0 to 1 and return a position, size and opacity, so they are checked without a window at
 * both ends and where a phase changes. One test opens a window to confirm that drawn bounds follow
 * the same formulas on the app clock. Expected values repeat the effect constants, so a change of
 * timing or size has to be made here too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "gui/src/animation.hpp"
#include "support.hpp"
#include "zuna-app/src/voice/effects.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::voice {
namespace {

using namespace std::chrono_literals;

// An empty or unknown kind gets the general message. Matching is case sensitive: Busy is not busy
// and falls through to that message as well.
TEST(MicErrorText, EveryKindInBothLanguages) {
  struct Case {
    std::string_view kind, pt, en;
  } cases[] = {
      {"busy", "O microfone está em uso por outro app. Feche o outro app e tente de novo.",
       "The microphone is in use by another app. Close it and try again."},
      {"format", "Este microfone usa um formato que o Tavro Fanu não abre. Escolha outro nos ajustes de voz.",
       "This microphone uses a format Tavro Fanu can't open. Pick another one in voice settings."},
      {"not_found", "Nenhum microfone encontrado. Conecte um e escolha nos ajustes de voz.",
       "No microphone found. Plug one in and pick it in voice settings."},
      {"permission", "O microfone está bloqueado. Libere nos ajustes do sistema para falar. Você continua ouvindo a sala.",
       "The microphone is blocked. Allow it in System Settings to talk. You can still hear the room."},
      {"", "Não deu para abrir o microfone. Você continua ouvindo a sala.",
       "Couldn't open the microphone. You can still hear the room."},
      {"Busy", "Não deu para abrir o microfone. Você continua ouvindo a sala.",
       "Couldn't open the microphone. You can still hear the room."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mic_error_text(texts::MainTexts::for_language(false), c.kind), c.pt) << c.kind;
    EXPECT_EQ(mic_error_text(texts::MainTexts::for_language(true), c.kind), c.en) << c.kind;
  }
}

TEST(ViewHelpers, EdgeShadeAndSlideIn) {
  // Grey has equal channels, so there is no spread to derive a hue from; hue and saturation must
  // come out as exactly 0.
  auto g = edge_shade(0x808080, 90, 0.22f, 0);
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.angle_deg, 90);
  EXPECT_EQ(g.stops[0].color.s, 0);
  EXPECT_EQ(g.stops[0].color.h, 0);
  EXPECT_EQ(g.stops[0].color.a, 0.22f);
  EXPECT_EQ(g.stops[1].color.a, 0);
  EXPECT_EQ(g.stops[1].position, 1);
  auto same = edge_shade(0x0E0E0F, 180, 0.5f, 0.5f);
  EXPECT_EQ(same.stops[0].color, same.stops[1].color);

  gui::Div start = panel_slide_in(gui::div().w(360).bg(gui::white()), 0);
  EXPECT_EQ(start.style().opacity, 0);
  // The panel starts 20 px to the right of its place and transparent, and slides left to 0 as it
  // fades in.
  EXPECT_EQ(start.style().inset.left.value, 20);
  EXPECT_EQ(start.style().width.value, 360);  // other styles kept
  gui::Div end = panel_slide_in(gui::div(), 1);
  EXPECT_EQ(end.style().opacity, 1);
  EXPECT_EQ(end.style().inset.left.value, 0);
}

TEST(Burst, RingAndDots) {
  // t = 0: 52 px across at 0.9; at 0.35 of its time fully grown and gone; after, unchanged.
  EXPECT_EQ(burst_ring(0, 100, 50), (Box{74, 24, 52, 0.9f}));
  Box mid = burst_ring(0.15f, 0, 0);
  // Cubic ease-out over the first 0.35. At 0.15 the remainder is 0.2 / 0.35 = 0.571, cubed 0.187,
  // so e is about 0.813, the ring about 107.3 px across and its opacity about 0.168.
  float e = 1 - std::pow(1 - 0.15f / 0.35f, 3.f);
  EXPECT_NEAR(mid.size, 2 * (26 + 34 * e), 1e-4);
  EXPECT_NEAR(mid.opacity, (1 - e) * 0.9f, 1e-5);
  EXPECT_EQ(burst_ring(1, 0, 0), (Box{-60, -60, 120, 0}));
  // Keys 7 and 14 turn the dots alike (key mod 7 = 0), key 8 by 0.3 rad; key 0 starts at 0.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(burst_dot_angle(7, i), burst_dot_angle(14, i));
    EXPECT_NEAR(burst_dot_angle(8, i) - burst_dot_angle(7, i), 0.3f, 1e-6);
  }
  Box d0 = burst_dot(0, 0, 0, 10, 10);
  // A dot starts 26 px from the centre, and half its 5 px size is taken off to centre it: left
  // 33.5, top 7.5.
  EXPECT_EQ(d0, (Box{10 + 26 - 2.5f, 10 - 2.5f, 5, 1}));
  Box d_end = burst_dot(0, 1, 1, 0, 0);
  // Dot 1 of 6 sits at a sixth of a turn, where the cosine is 0.5. With 66 px travelled at the
  // end, left is 33 - 2.5 = 30.5.
  EXPECT_NEAR(d_end.left, std::cos(std::numbers::pi_v<float> / 3) * 66 - 2.5f, 1e-4);
  EXPECT_EQ(d_end.opacity, 0);
}

TEST(Burst, DrawnOnTheAppClock) {
  ui::test::Fixture f;
  auto w = f.open({400, 300}, [](gui::Window&, gui::Context<ui::test::Probe>&) {
    return gui::div().relative().size(400, 300).child(fx_progress(8, 200, 150));
  });
  EXPECT_NEAR(w.bounds_of("fxw-8").size.width, 52, 0.5f);
  f.t.advance(980ms);  // 0.35 of 2.8 s
  w.draw();
  EXPECT_NEAR(w.bounds_of("fxw-8").size.width, 120, 0.5f);
  auto dot = w.bounds_of("fxs-8-0");
  // Key 8 turns dot 0 by 0.3 rad. The dots start at 0.02 and run for 0.38, so at 0.35 the eased
  // progress is about 0.998 and the left edge lies near 260.5.
  EXPECT_NEAR(dot.origin.x, 200 + std::cos(0.3f) * (26 + 40 * out3((0.35f - 0.02f) / 0.38f)) - 2.5f, 0.5f);
}

TEST(Banner, RowSlidesOnlyForANewBurst) {
  BannerStep fresh = banner_row_step(1, 0);
  EXPECT_EQ(fresh.left, -60);
  // A first argument of 1 enters from the left and transparent; with 2 the row is already in place
  // and opaque, so a growing combo does not slide in again. The exit to -40 is checked for the
  // combo.
  EXPECT_EQ(fresh.opacity, 0);
  BannerStep combo = banner_row_step(2, 0);
  EXPECT_EQ(combo.left, 0);
  EXPECT_EQ(combo.opacity, 1);
  BannerStep end = banner_row_step(2, 1);
  EXPECT_NEAR(end.left, -40, 1e-5);
  EXPECT_NEAR(end.opacity, 0, 1e-6);
  EXPECT_NEAR(banner_art_step(0).size, 52 * 0.55f, 1e-4);
  EXPECT_NEAR(banner_art_step(0.18f).size, 52, 1e-3);
  EXPECT_EQ(banner_art_step(0.1f).top, 0);  // the bob fades in from 18 %
  EXPECT_EQ(banner_reduced_fade(0), 0);
  EXPECT_EQ(banner_reduced_fade(0.5f), 1);
  EXPECT_NEAR(banner_reduced_fade(1), 0, 1e-6);
  // A count of 3 adds 4.5 to the base size of 17, while a count of 40 stops at the cap of 32.
  EXPECT_EQ(count_bubble(3).style().text.size, 17 + 4.5f);
  EXPECT_EQ(count_bubble(40).style().text.size, 32);
}

TEST(Reactions, TileAndRoomSteps) {
  RiseStep s0 = tile_reaction_step(0);
  EXPECT_EQ(s0, (RiseStep{0, 0, 10, 0.5f}));
  RiseStep s15 = tile_reaction_step(0.15f);
  EXPECT_NEAR(s15.top, -10, 1e-5);
  // The scale overshoots to 1.1 at 15 % and settles back to 1 by the end.
  EXPECT_NEAR(s15.scale, 1.1f, 1e-6);
  RiseStep s1 = tile_reaction_step(1);
  EXPECT_NEAR(s1.top, -70, 1e-4);
  EXPECT_NEAR(s1.opacity, 0, 1e-6);
  EXPECT_NEAR(s1.scale, 1, 1e-6);

  FloatPlace k0 = floating_place(0);
  EXPECT_NEAR(k0.left_fraction, 0.08f, 1e-6);
  EXPECT_EQ(k0.drift, -30);
  RiseStep f1 = floating_step(1, 10, gui::linear);
  EXPECT_NEAR(f1.top, -420, 1e-3);
  // At full progress the sideways offset equals the drift passed in, here 10.
  EXPECT_NEAR(f1.left, 10, 1e-5);

  RecentReaction r[2];
  r[0].emoji = "🔥";
  r[0].seq = 5;
  r[1].emoji = "👏";
  r[1].label = "Boa";
  r[1].seq = 6;
  std::span<const RecentReaction> items(r);
  // The same span is passed three times. Two reactions give two results and then none, so the
  // function keeps state between calls and their order matters.
  ASSERT_TRUE(art_thumbs_next(items));
  ASSERT_TRUE(art_thumbs_next(items));
  EXPECT_FALSE(art_thumbs_next(items));
}

TEST(Rain, SeedsMatchTheReferenceHash) {
  // CPython 3.11 hash() of the same bytes under PYTHONHASHSEED=0 (SipHash-1-3, zero keys).
  struct Case {
    uint64_t key;
    std::string_view text;
    uint64_t want;
  } cases[] = {
      {0, "🌧", 13979613793201091311ull},
      {7, "a", 16172110707498962838ull},
      {12345678901ull, "❤️", 15395981208129548858ull},
      {1, "", 9399151345360787321ull},
  };
  for (const auto& c : cases) EXPECT_EQ(rain_seed(c.key, c.text), c.want) << c.key;

  // Drops depend on the seed alone, so the same key and emoji give the same rain again, while
  // another key moves the drops.
  auto a = rain_drops(rain_seed(3, "🎉")), b = rain_drops(rain_seed(3, "🎉"));
  auto c = rain_drops(rain_seed(4, "🎉"));
  EXPECT_EQ(a[9].left, b[9].left);
  EXPECT_NE(a[0].left, c[0].left);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_GE(a[i].left, 0.02f);
    EXPECT_LT(a[i].left, 0.92f);
    // Each index adds at least 0.05 of delay, so drop 9 cannot start before 0.45 and the drops do
    // not fall as one row.
    EXPECT_GE(a[i].delay, 0.05f * float(i));
    EXPECT_EQ(a[i].total, a[i].delay + a[i].fall);
  }
  // Drop 3 has a delay of at least 0.15, so it must still be invisible at time 0.
  EXPECT_EQ(rain_drop_step(a[3], 0).opacity, 0);
  EXPECT_NEAR(rain_layer_opacity(1), 0, 1e-6);
  EXPECT_NEAR(rain_layer_opacity(0.5f), 1, 1e-6);
}

TEST(VoiceUiState, OneRecordPerThreadBorrowedPerStep) {
  reset_voice_ui();
  with_voice_ui([](VoiceUiState& s) {
    s.side_panel_open = true;
    s.room_chat_open = true;
    s.keep_ticking_until_ms = 5;
  });
  // Read in a separate call, which shows that the value lives in a kept record and not in a copy
  // made for each call.
  EXPECT_EQ(with_voice_ui([](VoiceUiState& s) { return s.keep_ticking_until_ms; }), 5);
  with_voice_ui([](VoiceUiState& s) { s.clear_panel_flags(); });
  EXPECT_FALSE(with_voice_ui([](VoiceUiState& s) { return s.side_panel_open || s.room_chat_open; }));
  // Borrowing inside a borrow aborts the process. The death test runs the statement in a child
  // process, so the record here is not left borrowed and the reset below still works.
  EXPECT_DEATH(with_voice_ui([](VoiceUiState&) { with_voice_ui([](VoiceUiState&) {}); }), "borrowed twice");
  reset_voice_ui();
}

}  // namespace
}  // namespace zuna::voice
