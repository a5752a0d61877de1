// The ads editor at 1400 x 900 on a stored campaign with 3 creatives, scrolled to its creatives
// and preview, with 30 event targets listed. No target is set; the figure goes in the table.
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

void BM_AdsEditorFrame(benchmark::State& state) {
  bench::ShotApp app("ads-editor-creatives");
  app->update([](Store& s) {
    s.ad_targets.clear();
    for (int i = 0; i < 30; ++i)
      s.ad_targets.push_back({"ev-" + std::to_string(i), "Evento da comunidade " + std::to_string(i),
                              s.server_now_ms() + int64_t(i) * 86'400'000});
    for (auto& c : s.ad_campaigns)
      while (!c.creatives.empty() && c.creatives.size() < 3) {
        auto k = c.creatives.back();
        k.id += "-b";
        c.creatives.push_back(std::move(k));
      }
  });
  app->advance(std::chrono::milliseconds(300));
  bench::time_frames(state, app.demo(), 0);
}
BENCHMARK(BM_AdsEditorFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
