// Cost of the per-frame picture functions at 3840x2160: the capture and encoder threads call
// them once per frame (and per layer) at up to 60 frames per second, a 16.7 ms budget in all.
#include "zuna-video/src/frame.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zuna::video;

namespace {

constexpr uint32_t kW = 3840, kH = 2160;

I420Frame textured() {
  I420Frame f = new_black_i420_frame(kW, kH);
  for (size_t i = 0; i < f.y.size(); ++i) f.y[i] = static_cast<uint8_t>(16 + i % 200);
  return f;
}

void BgraToI420(benchmark::State& state) {
  std::vector<uint8_t> px(size_t{kW} * kH * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13);
  for (auto _ : state) benchmark::DoNotOptimize(bgra_to_i420(kW, kH, px, size_t{kW} * 4));
}
BENCHMARK(BgraToI420)->Unit(benchmark::kMillisecond);

void I420ToBgra(benchmark::State& state) {
  I420Frame f = textured();
  for (auto _ : state) benchmark::DoNotOptimize(i420_to_bgra(f, 1));
}
BENCHMARK(I420ToBgra)->Unit(benchmark::kMillisecond);

void HalfSize(benchmark::State& state) {
  I420Frame f = textured();
  for (auto _ : state) benchmark::DoNotOptimize(half_size(f));
}
BENCHMARK(HalfSize)->Unit(benchmark::kMillisecond);

void ScaleTo1080p(benchmark::State& state) {
  I420Frame f = textured();
  for (auto _ : state) benchmark::DoNotOptimize(scale_to(f, 1920, 1080));
}
BENCHMARK(ScaleTo1080p)->Unit(benchmark::kMillisecond);

}  // namespace
