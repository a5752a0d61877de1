/*
 * Checks the high-pass filter and the resampler with generated signals whose outcome is known in
 * advance. Both keep state between calls, so the level checks look at the later part of the
 * output, after the start-up transient. The resampler holds input back until a whole chunk is
 * there, then appends the converted samples to its output queue, which the tests read by index or
 * drain.
 */
#include "zuna-media/src/dsp/high_pass.hpp"
#include "zuna-media/src/dsp/resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using zuna::dsp::HighPassFilter;
using zuna::dsp::Resampler;

namespace {

std::vector<float> sine(double freq, double rate, size_t n, double amp = 1.0) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float(amp * std::sin(2 * std::numbers::pi * freq * double(i) / rate));
  return v;
}

double rms(const float* p, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += double(p[i]) * p[i];
  return std::sqrt(s / double(n));
}

}  // namespace

TEST(HighPassFilter, ResponseAtTwentyEightyAndThousandHertz) {
  struct Case {
    double freq, want_db, tol;
  };
  for (Case c : {Case{20, -23.8, 0.1}, Case{80, 0.70, 0.02}, Case{1000, 0.0, 0.05}}) {
    HighPassFilter f;
    auto x = sine(c.freq, 48000, 96000);
    auto y = x;
    // The same filter takes all 200 blocks, so its state has to carry over; a restart at a block
    // boundary would add a transient and spoil the measured gain.
    for (size_t i = 0; i < y.size(); i += 480) f.process(std::span<float>(y.data() + i, 480));
    // Second half only: whole periods of every tone, well after the filter settled.
    double gain_db = 20 * std::log10(rms(y.data() + 48000, 48000) / rms(x.data() + 48000, 48000));
    EXPECT_NEAR(gain_db, c.want_db, c.tol) << c.freq << " Hz";
  }
}

TEST(HighPassFilter, RemovesDcAndStaysFinite) {
  HighPassFilter f;
  std::vector<float> dc(48000, 0.5f);
  // One call with 48000 samples: the filter is not tied to blocks of 480.
  f.process(dc);
  EXPECT_LT(std::fabs(dc.back()), 1e-4f);
  for (float v : dc) ASSERT_TRUE(std::isfinite(v));
}

TEST(Resampler, EqualRatesPassThroughExactlyWithoutDelay) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1, 1);
  for (uint32_t ch : {1u, 2u}) {
    Resampler r(48000, 48000, ch);
    EXPECT_TRUE(r.pass_through());
    // 123 frames are no whole 10 ms chunk, so a pass-through that waited for full chunks would
    // come up short here.
    std::vector<float> in(123 * ch);
    for (auto& s : in) s = d(rng);
    r.push(in);
    ASSERT_EQ(r.output.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(r.output[i], in[i]);
  }
  // A rate of 0 on either side also selects pass-through, so there is no ratio to compute from it.
  EXPECT_TRUE(Resampler(0, 48000, 1).pass_through());
  EXPECT_TRUE(Resampler(44100, 0, 1).pass_through());
}

TEST(Resampler, ConvertsWholeChunksOf441FramesAt44100) {
  Resampler r(44100, 48000, 1);
  EXPECT_EQ(r.chunk_frames(), 441u);
  auto tone = sine(1000, 44100, 44100, 0.5);
  r.push(std::span<const float>(tone.data(), 440));
  EXPECT_EQ(r.converter_calls(), 0u);  // less than one chunk waits
  // This push brings the total to 1333 frames: three chunks of 441 (1323) and 10 frames left
  // waiting. The next one completes 44100 frames, exactly 100 chunks.
  r.push(std::span<const float>(tone.data() + 440, 441 * 3 - 440 + 10));
  EXPECT_EQ(r.converter_calls(), 3u);
  r.push(std::span<const float>(tone.data() + 441 * 3 + 10, tone.size() - 441 * 3 - 10));
  EXPECT_EQ(r.converter_calls(), 100u);
  // 100 chunks are one second: about 48000 samples less the filter's delay, a tone of the same
  // pitch and level.
  size_t n = r.output.size();
  EXPECT_GT(n, 46000u);
  EXPECT_LE(n, 48000u);
  std::vector<float> out(n);
  r.output.pop_front(out);
  size_t tail = 24000;
  int crossings = 0;
  // A sine changes sign twice per period, so 500 periods in the 24000-sample tail give about 1000
  // crossings.
  for (size_t i = n - tail + 1; i < n; ++i) crossings += (out[i - 1] < 0) != (out[i] < 0);
  EXPECT_NEAR(crossings, 1000, 2);  // 1 kHz over 0.5 s
  EXPECT_NEAR(rms(out.data() + n - tail, tail), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(Resampler, KeepsStereoChannelsApart) {
  Resampler r(44100, 48000, 2);
  auto tone = sine(440, 44100, 4410, 0.5);
  std::vector<float> in;
  for (float s : tone) {
    in.push_back(s);
    in.push_back(0.0f);
  }
  // 4410 frames are 10 whole chunks, at most 4800 output frames or 9600 interleaved samples; the
  // even indexes checked below are left, the odd ones right.
  r.push(in);
  ASSERT_GT(r.output.size(), 4000u);
  ASSERT_EQ(r.output.size() % 2, 0u);
  double left = 0, right = 0;
  for (size_t i = 0; i < r.output.size(); i += 2) {
    left += std::fabs(r.output[i]);
    right += std::fabs(r.output[i + 1]);
  }
  EXPECT_GT(left, 100.0);
  EXPECT_LT(right, 1e-3);
}

TEST(Resampler, SmallRatesUseOneFrameChunks) {
  Resampler r(150, 48000, 1);  // 150 / 100 = 1, below 2
  EXPECT_EQ(r.chunk_frames(), 1u);
  std::vector<float> in(5, 0.25f);
  // A single push of five samples is cut into five one-frame chunks.
  r.push(in);
  EXPECT_EQ(r.converter_calls(), 5u);
}
