// A notify of the Shell that changes nothing the page shows (any UI action elsewhere; the video
// pump's per camera frame in a call), and its frame, on the pages whose frame the page host
// keeps by its digests: a channel with its header's menu open (`community-menu`), the welcome
// card (`community-welcome`), the subscription card (`community-wall`), the community's feed
// (`wall-feed`) and Home with its friends' activity (`home`). Callgrind:
// `--toggle-collect='*page_shell_notify*'`. And on Home, a cheer on one of the friends' items
// (a notify of Core) and its frame: `--toggle-collect='*home_cheer*'`. On the feed, a message in
// another community's channel (a notify of Core the wall does not show) and its frame:
// `--toggle-collect='*wall_core_notify*'`. And on Home and a channel, a presence change of someone
// no view shows (their card's building: a notify of Core) and the frames it builds (`frames`,
// per change):
// `--toggle-collect='*unshown_presence*'`. No target is set.
#include <array>
#include <chrono>
#include <string>

#include <boost/json.hpp>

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

// A message into a channel of a community the feed is not (the first the demo does not host).
[[gnu::noinline]] void wall_core_notify(demo::Demo& d, const std::string& channel, uint64_t n) {
  d.update([&](Store& s) {
    records::Msg m;
    m.id = "bench-" + std::to_string(n);
    m.author = "u-011";
    m.text = "em outro canal";
    m.at = s.clock().wall_ms();
    s.messages[channel].push_back(std::move(m));
    s.bump_rev(channel);
  });
  d.window->draw_if_needed();
}

void BM_WallCoreNotify(benchmark::State& state) {
  bench::ShotApp app("wall-feed");
  app->advance(std::chrono::milliseconds(2000));
  std::string channel;
  for (const auto& c : app->store().communities)
    if (!c.hosted && channel.empty())
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (!ch.voice && channel.empty()) channel = ch.id;
  if (channel.empty()) {
    state.SkipWithError("no channel outside the hosted communities");
    return;
  }
  uint64_t n = 0;
  for (int i = 0; i < 12; ++i) {
    app->update([&](Store& s) { s.bump_rev(channel); });
    app->window->draw();
  }
  for (auto _ : state) wall_core_notify(app.demo(), channel, n++);
}
BENCHMARK(BM_WallCoreNotify)->Unit(benchmark::kMillisecond)->MinTime(0.5);

constexpr std::array<const char*, 2> kPresenceShots = {"home", "community-menu"};

[[gnu::noinline]] void unshown_presence(demo::Demo& d, uint64_t n) {
  d.update([n](Store& s) {
    // Someone in none of my communities and no friend; after the warm-up only their card's
    // building moves (a new name online would move the chat's and the composer's names).
    boost::json::object u{{"id", "u-longe"}, {"name", "Longe Daqui"}, {"building", "Cidade " + std::to_string(n)}};
    s.handle_frame(boost::json::object{{"t", "presence:batch"}, {"add", boost::json::array{u}}});
  });
  d.window->draw_if_needed();
}

void BM_UnshownPresence(benchmark::State& state) {
  bench::ShotApp app(kPresenceShots[size_t(state.range(0))]);
  state.SetLabel(kPresenceShots[size_t(state.range(0))]);
  app->advance(std::chrono::milliseconds(2000));
  uint64_t n = 0;
  for (int i = 0; i < 12; ++i) unshown_presence(app.demo(), n++);
  const uint64_t frames = app->window->window().frame_count();
  for (auto _ : state) unshown_presence(app.demo(), n++);
  state.counters["frames"] =
      benchmark::Counter(double(app->window->window().frame_count() - frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnshownPresence)->DenseRange(0, int(kPresenceShots.size()) - 1)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
}  // namespace zuna
