// The time from a sound request to its clip: the delay a user hears before an interface sound.
#include "zuna-media/src/sfx/synth.hpp"

#include <benchmark/benchmark.h>

namespace {

void SfxRender(benchmark::State& state) {
  const auto id = static_cast<uint8_t>(state.range(0));
  uint64_t seed = 0x2545f4914f6cdd1dull;
  for (auto _ : state) {
    auto clip = zuna::sfx::render_clip(id, seed);
    benchmark::DoNotOptimize(clip.data());
    seed += 2;
  }
}
BENCHMARK(SfxRender)->Arg(0)->Arg(7)->Arg(22)->Arg(35)->Unit(benchmark::kMillisecond);

}  // namespace
