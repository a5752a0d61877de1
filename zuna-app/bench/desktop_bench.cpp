// The desktop step of the state pump with nothing to do (no requests, tray and badge unchanged),
// as it runs after every store change, on the demo store. Reported in ns per call; the voice
// overlay's sync is not built yet, so it has no case here.
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {
namespace {

void BM_IdleWriteRuntimeState(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  demo::Demo d;
  d.advance(std::chrono::milliseconds(1000));
  for (auto _ : state)
    d.core.update(d.app, [](Core& k, gui::Context<Core>& cx) { write_runtime_state(k, cx); });
}
BENCHMARK(BM_IdleWriteRuntimeState)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zuna
