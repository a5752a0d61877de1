// One frame of the normal shell on the demo store (title bar, rail with every demo community,
// the page column), rendered, laid out and painted at 1400 x 900 on the offscreen platform.
// Target: well under the 33 ms animation tick.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdlib>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/shell.hpp"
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

// A frame after a change of the store that nothing on screen shows: someone types in a channel
// that is not open. The title bar, the rail and the overlays are not rendered again.
void BM_QuietStoreChangeFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  zuna::demo::Demo d;
  d.update([](zuna::Store& s) { s.place = zuna::place::Home{}; });
  d.advance(std::chrono::milliseconds(1000));
  const boost::json::value typing = boost::json::parse(R"({"t":"typing","channel":"nowhere/quiet","user":"u-bench"})");
  for (auto _ : state) {
    d.update([&](zuna::Store& s) { s.handle_frame(typing); });
    d.window->draw();
  }
  state.counters["kept_views"] = double(d.window->window().kept_view_count());
  state.counters["target_ms"] = 1;
}
BENCHMARK(BM_QuietStoreChangeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The pointer moving between two entries of the navigation rail: one hover frame each.
void BM_RailHoverFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  zuna::demo::Demo d;
  d.update([](zuna::Store& s) { s.place = zuna::place::Home{}; });
  d.advance(std::chrono::milliseconds(1000));
  const gui::Point a = d.window->center_of("rail-explore"), b = d.window->center_of("rail-ranking");
  bool on_a = false;
  gui::Window& win = d.window->window();
  for (auto _ : state) {
    on_a = !on_a;
    win.dispatch_mouse_move({on_a ? a : b, std::nullopt, {}});
    win.draw();
  }
  state.counters["kept_views"] = double(d.window->window().kept_view_count());
  state.counters["target_ms"] = 1;
}
BENCHMARK(BM_RailHoverFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One second of the title bar's reconnecting pill over Home, stepped at the pulse's pace: the
// pill's dot and Home's live rooms' dots are all that moves
// (`--toggle-collect='*reconnecting_second*'`).
[[gnu::noinline]] uint64_t reconnecting_second(zuna::demo::Demo& d) {
  gui::Window& win = d.window->window();
  const uint64_t frames = win.frame_count() + win.paint_frame_count();
  for (int step = 0; step < 30; ++step) {
    d.app.advance_clock(std::chrono::microseconds(33'334));
    d.pump();
    d.window->draw_if_needed();
  }
  return win.frame_count() + win.paint_frame_count() - frames;
}

void BM_ReconnectingTitleBarSecond(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  zuna::demo::Demo d;
  d.update([](zuna::Store& s) { s.place = zuna::place::Home{}; });
  d.advance(std::chrono::milliseconds(1000));
  // The connection lost: the pill shows once it has been down for 2 s.
  d.update([](zuna::Store& s) { s.gateway_state = zuna::GatewayState::offline; });
  d.advance(std::chrono::milliseconds(2500));
  if (!d.window->bounds("tb-reconnecting")) state.SkipWithError("the reconnecting pill does not show");
  gui::Window& win = d.window->window();
  const uint64_t built = win.frame_count();
  const uint64_t bar = d.shell_state().regions->title_bar.peek().renders();
  uint64_t steps = 0, seconds = 0;
  for (auto _ : state) {
    steps += reconnecting_second(d);
    ++seconds;
  }
  const double n = seconds ? double(seconds) : 1;
  state.counters["steps_per_second"] = double(steps) / n;
  state.counters["frames_per_second"] = double(win.frame_count() - built) / n;
  state.counters["title_bar_renders_per_second"] = double(d.shell_state().regions->title_bar.peek().renders() - bar) / n;
}
BENCHMARK(BM_ReconnectingTitleBarSecond)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
