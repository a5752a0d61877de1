// One frame of the normal shell on the demo store (title bar, rail with every demo community,
// the page column), rendered, laid out and painted at 1400 x 900 on the offscreen platform.
// Target: well under the 33 ms animation tick.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/src/window.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace {

void BM_NormalShellFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  zuna::demo::Demo d;
  d.update([](zuna::Store& s) { s.place = zuna::place::Home{}; });
  d.advance(std::chrono::milliseconds(1000));  // entrances settled: a steady frame
  for (auto _ : state) {
    d.update_shell([](zuna::Shell&, gui::Context<zuna::Shell>&) {});
    d.window->draw();
  }
  state.counters["target_ms"] = 33;
}
BENCHMARK(BM_NormalShellFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
