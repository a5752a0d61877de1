// A notify of the Shell that changes nothing the page shows (any UI action elsewhere; the video
// pump's per camera frame in a call), and its frame, on the pages whose frame the page host
// keeps by its digests: a channel with its header's menu open (`community-menu`), the welcome
// card (`community-welcome`), the subscription card (`community-wall`), the community's feed
// (`wall-feed`) and Home with its friends' activity (`home`). Callgrind:
// `--toggle-collect='*page_shell_notify*'`. And on Home, a cheer on one of the friends' items
// (a notify of Core) and its frame: `--toggle-collect='*home_cheer*'`. No target is set.
#include <array>
#include <chrono>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

constexpr std::array<const char*, 5> kShots = {"community-menu", "community-welcome", "community-wall", "wall-feed",
                                               "home"};

[[gnu::noinline]] void page_shell_notify(demo::Demo& d) {
  d.update_shell([](Shell&, gui::Context<Shell>&) {});
  d.window->draw_if_needed();
}

void BM_PageShellNotify(benchmark::State& state) {
  bench::ShotApp app(kShots[size_t(state.range(0))]);
  state.SetLabel(kShots[size_t(state.range(0))]);
  // The shot's easings over (the banner's zoom under the pointer takes 1.2 s): the clock stands
  // still while the bench runs.
  app->advance(std::chrono::milliseconds(2000));
  // Warm-up outside the counted function (the first frames pay for caches).
  for (int i = 0; i < 12; ++i) {
    app->update_shell([](Shell&, gui::Context<Shell>&) {});
    app->window->draw();
  }
  for (auto _ : state) page_shell_notify(app.demo());
}
BENCHMARK(BM_PageShellNotify)->DenseRange(0, int(kShots.size()) - 1)->Unit(benchmark::kMillisecond)->MinTime(0.5);

[[gnu::noinline]] void home_cheer(demo::Demo& d, uint64_t n) {
  d.update([n](Store& s) { s.feed.items.front().cheers = {{"🔥", n}}; });
  d.window->draw_if_needed();
}

void BM_HomeCheer(benchmark::State& state) {
  bench::ShotApp app("home");
  app->advance(std::chrono::milliseconds(2000));
  if (app->store().feed.items.empty()) {
    state.SkipWithError("the home shot shows no friends' activity");
    return;
  }
  uint64_t n = 1;
  for (int i = 0; i < 12; ++i) {
    app->update([&](Store& s) { s.feed.items.front().cheers = {{"🔥", n++}}; });
    app->window->draw();
  }
  for (auto _ : state) home_cheer(app.demo(), n++);
}
BENCHMARK(BM_HomeCheer)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace zuna
