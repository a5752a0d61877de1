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
  gui::Window& w = app->window->window();
  const uint64_t frames = w.frame_count(), paints = w.paint_frame_count();
  double area = 0;
  for (auto _ : state) {
    app->t.advance(std::chrono::milliseconds(66));
    for (const QRect& r : w.last_damage()) area += double(r.width()) * r.height();
  }
  state.counters["target_ms"] = 8;
  state.counters["renders"] = double(w.frame_count() - frames) / double(state.iterations());
  state.counters["paints"] = double(w.paint_frame_count() - paints) / double(state.iterations());
  state.counters["damage_px"] = area / double(state.iterations());
}
BENCHMARK(BM_PetsHomeTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace zuna
