// The pets page (the modal, 560 px wide) on the own pet home: the animated 170 px pet card, the
// greeting, visitors and a memorial. A full frame, and the frame the page's 66 ms ticker asks
// for. Target: under 8 ms per frame (the tick is 66 ms).
#include <chrono>

#include "zuna-app/bench/page_bench.hpp"

namespace zuna {
namespace {

void BM_PetsHomeFrame(benchmark::State& state) {
  bench::ShotApp app("pets-home");
  bench::time_frames(state, app.demo(), 8);
}
BENCHMARK(BM_PetsHomeFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PetsHomeTick(benchmark::State& state) {
  bench::ShotApp app("pets-home");
  for (auto _ : state) app->t.advance(std::chrono::milliseconds(66));
  state.counters["target_ms"] = 8;
}
BENCHMARK(BM_PetsHomeTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace zuna
