#include "zuna-media/src/dsp/echo_canceller.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using zuna::dsp::EchoCanceller;

namespace {

struct Tap {
  size_t delay;  // samples
  float gain;
};
using EchoPath = std::vector<Tap>;

// 30 ms late, through a short decaying path.
const EchoPath kShortPath{{1440, 0.5f}, {1488, 0.0f}, {1536, -0.2f}, {1584, 0.1f}};

// 60 ms late, then a room's diffuse reverberation (200 ms to fall by 60 dB) up to 180 ms: what
// a canceller must reach once the playback queue and both devices' periods come on top of the
// air between speaker and microphone.
EchoPath late_reverberant_path() {
  std::mt19937 rng(11);
  std::normal_distribution<float> n(0.0f, 1.0f);
  EchoPath p{{2880, 0.4f}};
  for (size_t k = 96; k < 5760; k += 96)
    p.push_back({2880 + k, float(0.1 * std::pow(10.0, -3.0 * double(k) / 48000.0 / 0.2)) * n(rng)});
  return p;
}

// Far-end "speech": noise shaped by a syllable-rate envelope. The microphone hears it through
// `path`, plus faint noise of its own. The speaker may play `lead` blocks before the
// microphone's first one; the removal is measured over the second half of the microphone's
// `seconds`.
double erle_db(EchoCanceller::Backend backend, double seconds, size_t lead = 0,
               const EchoPath& path = kShortPath) {
  auto aec = EchoCanceller::create(backend);
  EXPECT_TRUE(aec);
  std::mt19937 rng(42);
  std::normal_distribution<float> n(0.0f, 1.0f);
  const size_t blocks = size_t(seconds * 100);
  std::vector<float> played;
  played.reserve((lead + blocks) * 480);
  double in_e = 0, out_e = 0;
  std::array<float, 480> far, mic, out;
  for (size_t k = 0; k < lead + blocks; ++k) {
    for (size_t i = 0; i < 480; ++i) {
      double t = double(k * 480 + i) / 48000.0;
      float env = float(0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t));
      far[i] = 0.2f * env * n(rng);
      played.push_back(far[i]);
      if (k < lead) continue;
      const size_t now = played.size() - 1;
      float echo = 0.0f;
      for (const Tap& tap : path)
        if (now >= tap.delay) echo += tap.gain * played[now - tap.delay];
      mic[i] = echo + 0.0005f * n(rng);
    }
    (*aec)->process_render(far);
    if (k < lead) continue;
    (*aec)->process_capture(mic, out);
    if (k - lead >= blocks / 2) {
      for (size_t i = 0; i < 480; ++i) {
        in_e += double(mic[i]) * mic[i];
        out_e += double(out[i]) * out[i];
      }
    }
  }
  return 10 * std::log10(in_e / std::max(out_e, 1e-20));
}

}  // namespace

TEST(EchoCanceller, RemovesASyntheticEcho) {
  double webrtc = erle_db(EchoCanceller::Backend::webrtc, 10);
  double speex = erle_db(EchoCanceller::Backend::speex, 10);
  std::printf("ERLE webrtc %.1f dB, speex %.1f dB\n", webrtc, speex);
  EXPECT_GT(webrtc, 20.0);
  EXPECT_GT(speex, 25.0);
}

TEST(EchoCanceller, RemovesALateReverberantEcho) {
  const EchoPath path = late_reverberant_path();
  double webrtc = erle_db(EchoCanceller::Backend::webrtc, 10, 0, path);
  double speex = erle_db(EchoCanceller::Backend::speex, 10, 0, path);
  std::printf("ERLE of a late echo: webrtc %.1f dB, speex %.1f dB\n", webrtc, speex);
  EXPECT_GT(webrtc, 20.0);
  EXPECT_GT(speex, 25.0);
}

// The speaker often plays before the microphone opens, and cancellation can be switched off
// and on again while it plays: the far end queued meanwhile must not stay paired with the
// microphone, or the echo would arrive before its reference.
TEST(EchoCanceller, KeepsRemovingTheEchoWhenTheSpeakerStartedFirst) {
  double webrtc = erle_db(EchoCanceller::Backend::webrtc, 20, 100);
  double speex = erle_db(EchoCanceller::Backend::speex, 20, 100);
  std::printf("ERLE after a 1 s lead: webrtc %.1f dB, speex %.1f dB\n", webrtc, speex);
  EXPECT_GT(webrtc, 20.0);
  EXPECT_GT(speex, 25.0);
}

TEST(EchoCanceller, PassesNearSpeechWithoutFarEnd) {
  for (auto backend : {EchoCanceller::Backend::webrtc, EchoCanceller::Backend::speex}) {
    auto aec = EchoCanceller::create(backend);
    ASSERT_TRUE(aec);
    std::array<float, 480> far{}, mic, out;
    double in_e = 0, out_e = 0;
    for (int b = 0; b < 300; ++b) {
      for (size_t i = 0; i < 480; ++i) mic[i] = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(b * 480 + i) / 48000.0));
      (*aec)->process_render(far);
      (*aec)->process_capture(mic, out);
      if (b >= 100)
        for (size_t i = 0; i < 480; ++i) {
          in_e += double(mic[i]) * mic[i];
          out_e += double(out[i]) * out[i];
        }
    }
    EXPECT_NEAR(10 * std::log10(out_e / in_e), 0.0, 1.0) << int(backend);
  }
}

// Whatever the canceller delays, the voice path's mouth-to-ear time grows by. With no far end
// the default canceller's output must line up with its input: near-end noise comes out at lag 0
// (a block late, it would not correlate at all).
TEST(EchoCanceller, TheDefaultAddsNoDelay) {
  auto aec = EchoCanceller::create();
  ASSERT_TRUE(aec);
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.0f, 0.1f);
  std::array<float, 480> far{}, mic, out;
  double s = 0, ei = 0, eo = 0;
  for (int b = 0; b < 200; ++b) {
    for (auto& x : mic) x = n(rng);
    (*aec)->process_render(far);
    (*aec)->process_capture(mic, out);
    if (b >= 100)
      for (size_t i = 0; i < 480; ++i) {
        s += double(out[i]) * mic[i];
        ei += double(mic[i]) * mic[i];
        eo += double(out[i]) * out[i];
      }
  }
  EXPECT_GT(s / std::sqrt(ei * eo + 1e-30), 0.99);
}
