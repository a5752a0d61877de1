// CPU cost of the capture chain per 10 ms block: 10 s of 44.1 kHz microphone audio resampled to
// 48 kHz, echo-cancelled against a far end, filtered, denoised, gated and Opus-encoded.
// Budget: under 0.25 ms per block on one core besides the noise suppressor, whose cost is counted
// apart: the argument is the noise mode (0: the light suppressor runs, as the model is absent;
// 2: no suppression), and RecurrentSuppressorPerFrame times the suppressor alone.
#include "zuna-media/src/dsp/capture_chain.hpp"
#include "zuna-media/src/dsp/resampler.hpp"

#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Counts the program's C++ allocations, so the chain's per-block allocations show as a figure.
namespace {
std::atomic<uint64_t> g_allocations{0};
}
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The pair is malloc/free underneath, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace zuna::dsp;

static void CaptureChainPerBlock(benchmark::State& state) {
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> mic(441000), far(480000);
  for (size_t i = 0; i < mic.size(); ++i)
    mic[i] = 0.2f * std::sin(float(i) * 0.0427f) * std::sin(float(i) * 0.0003f) + noise(rng);
  for (auto& x : far) x = 4.0f * noise(rng);

  auto enc = zuna::opus::VoiceEncoder::create();
  auto aec = EchoCanceller::create();
  CaptureChain chain(std::move(*enc), NoiseSuppression::setup(std::make_shared<zuna::FakeClock>()), *aec,
                     std::nullopt);
  ChainInputs in;
  in.noise_mode = uint32_t(state.range(0));
  std::array<float, 480> block;
  size_t blocks = 0;
  uint64_t chain_allocations = 0;
  for (auto _ : state) {
    Resampler rs(44100, 48000, 1);
    size_t far_pos = 0;
    for (size_t pos = 0; pos < mic.size(); pos += 441 * 3) {
      rs.push(std::span<const float>(mic.data() + pos, std::min<size_t>(441 * 3, mic.size() - pos)));
      while (rs.output.size() >= 480) {
        rs.output.pop_front(block);
        (*aec)->process_render(std::span<const float>(far.data() + far_pos, 480));
        far_pos = (far_pos + 480) % far.size();
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        auto r = chain.process(block, in);
        chain_allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(r);
        ++blocks;
      }
    }
  }
  state.counters["per_block"] =
      benchmark::Counter(double(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The voice packet that leaves every second block owns its bytes: 0.5 is the floor.
  state.counters["allocations_per_block"] = double(chain_allocations) / double(blocks ? blocks : 1);
}
BENCHMARK(CaptureChainPerBlock)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void RecurrentSuppressorPerFrame(benchmark::State& state) {
  auto rnn = make_recurrent_suppressor();
  std::mt19937 rng(2);
  std::normal_distribution<float> noise(0.0f, 300.0f);
  std::vector<float> input(480 * 64);
  for (auto& x : input) x = noise(rng);
  std::array<float, 480> frame;
  size_t at = 0;
  for (auto _ : state) {
    std::copy_n(input.begin() + long(at), 480, frame.begin());
    rnn->process(frame);
    benchmark::DoNotOptimize(frame.data());
    at = (at + 480) % input.size();
  }
}
BENCHMARK(RecurrentSuppressorPerFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The chain's two big stages alone, to show where a block's time goes: the echo canceller
// (argument: 0 speexdsp, the default; 1 webrtc-audio-processing) on a far end and an echo of it,
// and the Opus encoder at the settings the capture thread uses.
static void EchoCancellerPerBlock(benchmark::State& state) {
  auto aec = EchoCanceller::create(state.range(0) == 0 ? EchoCanceller::Backend::speex : EchoCanceller::Backend::webrtc);
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> far(480 * 200);
  for (auto& x : far) x = noise(rng);
  std::array<float, 480> mic, out;
  size_t at = 0;
  for (auto _ : state) {
    (*aec)->process_render(std::span<const float>(far.data() + at, 480));
    const size_t back = (at + far.size() - 480 * 3) % far.size();
    for (size_t i = 0; i < 480; ++i) mic[i] = 0.4f * far[back + i] + 0.01f * noise(rng);
    (*aec)->process_capture(mic, out);
    benchmark::DoNotOptimize(out.data());
    at = (at + 480) % far.size();
  }
}
BENCHMARK(EchoCancellerPerBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

static void VoiceEncoderPerBlock(benchmark::State& state) {
  auto enc = zuna::opus::VoiceEncoder::create();
  std::mt19937 rng(4);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> mic(480 * 200);
  for (size_t i = 0; i < mic.size(); ++i)
    mic[i] = 0.2f * std::sin(float(i) * 0.0392f) * std::sin(float(i) * 0.0003f) + noise(rng);
  const zuna::opus::LossInputs loss;
  size_t at = 0;
  for (auto _ : state) {
    auto p = enc->frame_step(std::span<const float>(mic.data() + at, 480), loss, true);
    benchmark::DoNotOptimize(p);
    at = (at + 480) % mic.size();
  }
}
BENCHMARK(VoiceEncoderPerBlock)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The encoder alone at each complexity, every other setting as VoiceEncoder makes them. The
// voice settings hold the complexity at 9; the lower ones show what the budget would need.
static void OpusComplexityPerBlock(benchmark::State& state) {
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK || !enc) {
    state.SkipWithError("encoder not created");
    return;
  }
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(zuna::opus::VoiceEncoder::kBitrate));
  opus_encoder_ctl(enc, OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(enc, OPUS_SET_PACKET_LOSS_PERC(zuna::opus::VoiceEncoder::kInitialLoss));
  opus_encoder_ctl(enc, OPUS_SET_DTX(0));
  opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(int(state.range(0))));
  std::mt19937 rng(4);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> mic(960 * 100);
  for (size_t i = 0; i < mic.size(); ++i)
    mic[i] = 0.2f * std::sin(float(i) * 0.0392f) * std::sin(float(i) * 0.0003f) + noise(rng);
  std::array<unsigned char, 1500> packet;
  size_t at = 0, frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(opus_encode_float(enc, mic.data() + at, 960, packet.data(), int(packet.size())));
    at = (at + 960) % mic.size();
    ++frames;
  }
  opus_encoder_destroy(enc);
  // One frame is two capture blocks.
  state.counters["per_block"] =
      benchmark::Counter(double(2 * frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(OpusComplexityPerBlock)->DenseRange(0, 10, 1)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
