/*
 * Feeds the voice gate 10 ms blocks of known level and checks its decisions, meter and gain. The
 * gate gathers three blocks, then analyses them together, so a report, a new speaking state or a
 * reaction to changed controls comes with the third block. Speech is judged against a threshold
 * that follows the noise floor, and the gain then moves smoothly towards open or closed. The tests
 * set the floor directly, before the first block, when they need a certain threshold.
 */
#include "zuna-media/src/dsp/voice_gate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using zuna::dsp::GateControls;
using zuna::dsp::GateReport;
using zuna::dsp::VoiceGate;

namespace {

// A block of a 1 kHz tone whose RMS level is db dBFS, continuing the phase across blocks.
struct Tone {
  // The amplitude carries a factor of sqrt(2) because a sine's RMS is its peak divided by sqrt(2):
  // at -40 dB the peak is 0.0141 and the RMS 0.01.
  double db;
  size_t t = 0;
  std::vector<float> block() {
    double amp = std::sqrt(2.0) * std::pow(10.0, db / 20);
    std::vector<float> b(480);
    for (auto& s : b) s = float(amp * std::sin(2 * std::numbers::pi * 1000.0 * double(t++) / 48000));
    return b;
  }
};

// The block is taken by value, so the gated samples are dropped; a test that looks at them calls
// step() itself.
std::optional<GateReport> run(VoiceGate& g, std::vector<float> b, GateControls c = {}) {
  return g.step(b, c);
}

}  // namespace

TEST(VoiceGate, SilenceMetersMinus120AndNeverSpeaks) {
  VoiceGate g;
  for (int i = 1; i <= 300; ++i) {
    auto r = run(g, std::vector<float>(480, 0.0f));
    ASSERT_EQ(r.has_value(), i % 3 == 0);
    if (r) {
      EXPECT_FALSE(r->speaking);
      EXPECT_EQ(r->meter, 0.0f);
      EXPECT_FALSE(r->speaking_event.has_value());
    }
  }
  // The level adds 1e-12 to the mean square before the logarithm, so digital silence reads 10 x
  // log10(1e-12) = -120 and not minus infinity.
  EXPECT_FLOAT_EQ(g.level_db, -120.0f);
  EXPECT_LT(g.noise_floor_db, -119.0f);
  EXPECT_DOUBLE_EQ(g.clock_ms, 3000.0);
}

TEST(VoiceGate, ToneTwentyDbOverTheFloorSpeaksAtTheFirstAnalysis) {
  VoiceGate g;  // floor starts settled at -60
  Tone tone{-40};
  EXPECT_FALSE(run(g, tone.block()));
  EXPECT_FALSE(run(g, tone.block()));
  auto b = tone.block();
  auto r = g.step(b, {});
  ASSERT_TRUE(r);
  EXPECT_NEAR(g.level_db, -40.0f, 0.1f);
  // The threshold lies 12 dB over the floor. The analysis has already let the floor rise by 0.02,
  // so the exact value is -59.98 + 12 = -47.98, inside the tolerance.
  EXPECT_NEAR(VoiceGate::speech_threshold(g.noise_floor_db), -48.0f, 0.05f);
  EXPECT_TRUE(r->speaking);
  EXPECT_EQ(r->speaking_event, std::optional<bool>(true));
  EXPECT_NEAR(r->meter, 0.5f, 0.01f);
  // The gate opened at this block: its samples fade in with the 4 ms attack.
  EXPECT_GT(std::fabs(b[479]), 0.0f);
  // 4 ms are 192 samples, so an exponential rise over one 480-sample block reaches about 1 -
  // exp(-2.5) = 0.92.
  EXPECT_GT(g.gain, 0.9f);
  EXPECT_LT(g.gain, 1.0f);
}

TEST(VoiceGate, ThresholdClampsAtMinus30AndMinus62) {
  struct Case {
    float floor, tone_db;
    bool speaking;
  };
  // Floors above -42 clamp to -30 (speaking above -34); below -74 to -62 (above -66).
  for (Case c : {Case{-35, -33, true}, Case{-35, -34.5f, false}, Case{-80, -65, true},
                 Case{-80, -67, false}, Case{-60, -51, true}, Case{-60, -53, false}}) {
    // A fresh gate for each case, because the floor adapts and the speaking state persists. The
    // unclamped floor of -60 gives -48 - 4 = -52, between the tones at -51 and -53.
    VoiceGate g;
    g.noise_floor_db = c.floor;
    Tone tone{c.tone_db};
    std::optional<GateReport> r;
    for (int i = 0; i < 3; ++i) r = run(g, tone.block());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->speaking, c.speaking) << c.floor << " " << c.tone_db;
  }
}

TEST(VoiceGate, LevelExactlyAtThresholdMinusFourIsNotSpeaking) {
  // A constant signal makes the level exactly computable; find a floor that puts threshold - 4
  // on it to the last bit.
  const float a = 0.01f;
  // The square is taken in float and widened afterwards; rounding in another order could miss the
  // gate's own level by a bit.
  double mean = double(a * a);
  float level = float(10.0 * std::log10(mean + 1e-12));
  float floor = level - 8.02f;
  // Mirrors the gate's sums: the floor rises 0.02, the threshold is 12 above it and the limit 4
  // below that, 8.02 over the starting floor. For a level of -40 the search therefore starts at
  // -48.02.
  auto edge = [&](float f) { return VoiceGate::speech_threshold(f + 0.02f) - 4.0f; };
  for (int i = 0; i < 64 && edge(floor) != level; ++i)
    floor = std::nextafter(floor, edge(floor) < level ? 0.0f : -1000.0f);
  ASSERT_EQ(edge(floor), level);
  // With the floor one float step lower the limit falls just below the level, which shows that the
  // comparison is strict.
  for (auto [f, want] : {std::pair{floor, false}, std::pair{std::nextafter(floor, -1000.0f), true}}) {
    VoiceGate g;
    g.noise_floor_db = f;
    std::optional<GateReport> r;
    for (int i = 0; i < 3; ++i) r = run(g, std::vector<float>(480, a));
    ASSERT_EQ(g.level_db, level);
    EXPECT_EQ(r->speaking, want);
  }
}

TEST(VoiceGate, TransmitControlsOpenOrCloseTheGate) {
  struct Case {
    GateControls c;
    bool open;
  };
  // The tone at -30 is far over the -52 limit, so the controls alone decide. The last case shows
  // that muting wins even over mode 2.
  for (Case c : {Case{{0, false, false}, true}, Case{{1, false, false}, false},
                 Case{{2, false, false}, true}, Case{{0, true, false}, false},
                 Case{{0, false, true}, false}, Case{{2, true, false}, false}}) {
    VoiceGate g;
    Tone tone{-30};
    std::optional<GateReport> r;
    for (int i = 0; i < 3; ++i) r = run(g, tone.block(), c.c);
    EXPECT_EQ(g.open, c.open);
    EXPECT_EQ(r->speaking, c.open);
    EXPECT_GT(r->meter, 0.6f);  // a closed gate still meters
  }
}

TEST(VoiceGate, MutingWhileSpeakingClosesWithinOneAnalysisAndReleasesSlowly) {
  VoiceGate g;
  Tone tone{-30};
  // 30 blocks are ten whole analyses, so the third muted block is the one that completes the next
  // analysis.
  for (int i = 0; i < 30; ++i) run(g, tone.block());
  ASSERT_TRUE(g.speaking);
  ASSERT_GT(g.gain, 0.999f);
  GateControls muted{0, true, false};
  EXPECT_FALSE(run(g, tone.block(), muted));
  EXPECT_FALSE(run(g, tone.block(), muted));
  EXPECT_GT(g.gain, 0.999f);  // not yet analysed: still open
  auto r = run(g, tone.block(), muted);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->speaking);
  EXPECT_EQ(r->speaking_event, std::optional<bool>(false));
  EXPECT_GT(r->meter, 0.6f);
  // One block of the 40 ms release: exp(-480 x 0.00052) is about 0.78.
  EXPECT_NEAR(g.gain, 0.779f, 0.005f);
}

TEST(VoiceGate, ClosedInputResetsOnceAfterHavingBeenOpen) {
  VoiceGate g;
  EXPECT_FALSE(g.reset_for_closed_input());
  Tone tone{-30};
  for (int i = 0; i < 6; ++i) run(g, tone.block());
  // The reset reports true once, for the caller to act on, and puts the floor back to its starting
  // -60; a repeated call finds nothing to do.
  EXPECT_TRUE(g.reset_for_closed_input());
  EXPECT_EQ(g.noise_floor_db, -60.0f);
  EXPECT_EQ(g.window_len, 0u);
  EXPECT_EQ(g.gain, 0.0f);
  EXPECT_EQ(g.blocks, 0u);
  EXPECT_FALSE(g.reset_for_closed_input());
}
