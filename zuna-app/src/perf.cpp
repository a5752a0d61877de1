#include "zuna-app/src/perf.hpp"

#include "gui/src/window.hpp"

namespace zuna::perf {

PerfState& state() {
  thread_local PerfState s;
  return s;
}

void mark_frame_start(gui::App& app) { state().pending_mark = app.now(); }

void record_frame_time(gui::Instant mark, gui::Instant now) {
  const double ms =
      now > mark ? std::chrono::duration<double, std::milli>(now - mark).count() : 0.0;
  PerfState& s = state();
  if (!s.recording) return;
  ++s.frames;
  if (ms > kSlowFrameMs) ++s.slow_frames;
  if (s.samples.size() < kMaxSamples) s.samples.push_back(ms);
}

void frame_probe(gui::App& app) {
  auto mark = state().pending_mark;
  state().pending_mark.reset();
  if (!mark) return;
  app.after(gui::Duration::zero(), [m = *mark](gui::App& a) { record_frame_time(m, a.now()); }).detach();
}

gui::AnyElement frame_probe_canvas() {
  return gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                     [](gui::Bounds, int&, gui::Window&, gui::App& app) { frame_probe(app); })
      .size(gui::px(0))
      .absolute();
}

}  // namespace zuna::perf
