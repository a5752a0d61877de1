// The desktop step of the state pump with nothing to do (no requests, tray and badge unchanged),
// as it runs after every store change, on the demo store, and the voice overlay's sync for a
// room of 25 people whose speakers change on every call (the media poll's worst case). Both are
// reported in ns per call. The overlay's X11 side is replaced by no-ops: only the sync is timed.
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-core/src/store/store.hpp"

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

void BM_OverlaySync25(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  overlay::native_ops() = {[](gui::Window&) { return std::optional<uint64_t>(7); }, [](uint32_t) {},
                           [](uint32_t) {}, [](uint32_t) {}};
  demo::Demo d;
  d.update([](Store& s) {
    s.window_focused = s.window_seen = false;
    s.voice_session = store::VoiceSession{"sala"};
    auto& room = s.frames.voice["sala"];
    room.clear();
    for (int i = 0; i < 25; ++i) room["u-" + std::to_string(100 + i)] = records::VoiceFlags{.at = i};
  });
  // Three people speak, then three others: every call changes the rows.
  std::vector<audio::PeerLevel> a, b;
  for (int i = 0; i < 3; ++i) {
    a.push_back({.user = "u-" + std::to_string(100 + i), .talking = true});
    b.push_back({.user = "u-" + std::to_string(110 + i), .talking = true});
  }
  bool flip = false;
  for (auto _ : state) {
    d.core.update(d.app, [&](Core& k, gui::Context<Core>&) { overlay::sync(*k.store, flip ? a : b, d.app); });
    flip = !flip;
  }
  d.update([](Store& s) { s.voice_session.reset(); });
  d.core.update(d.app, [&](Core& k, gui::Context<Core>&) { overlay::sync(*k.store, {}, d.app); });
  d.pump();
}
BENCHMARK(BM_OverlaySync25)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zuna
