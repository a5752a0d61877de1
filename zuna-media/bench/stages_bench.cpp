// Per-stage CPU cost of one 10 ms capture block, to see where the chain's budget goes.
#include "zuna-media/src/dsp/echo_canceller.hpp"
#include "zuna-media/src/dsp/high_pass.hpp"
#include "zuna-media/src/dsp/noise_suppression.hpp"
#include "zuna-media/src/dsp/resampler.hpp"
#include "zuna-media/src/opus/voice_encoder.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>

using namespace zuna::dsp;

namespace {

// Taking the generator by reference moves it on, so successive calls give different blocks.
std::array<float, 480> noisy_block(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 0.05f);
  std::array<float, 480> b;
  for (auto& x : b) x = n(rng);
  return b;
}

void EchoCancel(benchmark::State& state) {
  // The benchmark argument is the integer value of a Backend, cast back here, so each registered
  // Arg has to be an enumerator.
  auto aec = EchoCanceller::create(EchoCanceller::Backend(state.range(0)));
  std::mt19937 rng(2);
  // The two blocks are drawn independently, so the microphone signal holds no echo of the far end;
  // the same pair is fed on every iteration.
  auto far = noisy_block(rng), mic = noisy_block(rng);
  std::array<float, 480> out;
  for (auto _ : state) {
    (*aec)->process_render(far);
    (*aec)->process_capture(mic, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(EchoCancel)->Arg(int(EchoCanceller::Backend::speex))->Arg(int(EchoCanceller::Backend::webrtc))->Unit(benchmark::kMicrosecond);

void LightSuppressor(benchmark::State& state) {
  auto ns = NoiseSuppression::setup(std::make_shared<zuna::FakeClock>());
  std::mt19937 rng(3);
  auto in = noisy_block(rng);
  for (auto _ : state) {
    // suppress works in place, so each iteration starts from a fresh copy; otherwise it would
    // process its own previous output. The small cost of the copy is part of the measured time.
    auto b = in;
    ns.suppress(b, 1, false);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(LightSuppressor)->Unit(benchmark::kMicrosecond);

void OpusVoiceFrame(benchmark::State& state) {
  auto enc = zuna::opus::VoiceEncoder::create();
  std::mt19937 rng(4);
  auto in = noisy_block(rng);
  for (auto _ : state) benchmark::DoNotOptimize(enc->frame_step(in, {}, true));
}
BENCHMARK(OpusVoiceFrame)->Unit(benchmark::kMicrosecond);

void ResampleAndFilter(benchmark::State& state) {
  Resampler rs(44100, 48000, 1);
  HighPassFilter f;
  std::mt19937 rng(5);
  std::array<float, 441> in;
  std::normal_distribution<float> n(0.0f, 0.05f);
  for (auto& x : in) x = n(rng);
  std::array<float, 480> b;
  for (auto _ : state) {
    rs.push(in);
    // 441 samples at 44.1 kHz are 10 ms, which is 441 * 48000 / 44100 = 480 samples at 48 kHz.
    // Only whole blocks are taken; a remainder stays in rs.output for the next push.
    while (rs.output.size() >= 480) {
      rs.output.pop_front(b);
      f.process(b);
    }
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(ResampleAndFilter)->Unit(benchmark::kMicrosecond);

}  // namespace
