// A profile page frame at 1400 x 900: the signed-in person's stats chart, sites and highlight
// cards of the demo's profile shot. No target is set; the figure goes in the table.
#include "zuna-app/bench/page_bench.hpp"

namespace zuna {
namespace {

void BM_ProfileFrame(benchmark::State& state) {
  bench::ShotApp app("profile-highlights", {1400, 900});
  bench::time_frames(state, app.demo(), 0);
}
BENCHMARK(BM_ProfileFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
