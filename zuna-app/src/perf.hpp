// The UI thread's frame-time state: the root render sets a pending mark, the frame probe (a
// canvas painted in every main-window frame) takes it and queues `record_frame_time`, which
// runs after the frame. The performance sampler of the desktop integration starts and reads
// recordings.
//
// Thread contract: UI thread only (the state is per thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::perf {

inline constexpr double kSlowFrameMs = 50;
inline constexpr size_t kMaxSamples = 80000;

struct PerfState {
  std::optional<gui::Instant> pending_mark;
  bool recording = false;
  uint64_t frames = 0;
  uint64_t slow_frames = 0;
  std::vector<double> samples;  // milliseconds
};
PerfState& state();

// Set by the main window's root render.
void mark_frame_start(gui::App& app);
// The task the probe queues: the time since `mark`, counted while a recording is active.
void record_frame_time(gui::Instant mark, gui::Instant now);
// The paint step of the probe canvas: takes the mark and queues the record on the UI thread.
void frame_probe(gui::App& app);
// A zero-size canvas whose paint runs the probe.
gui::AnyElement frame_probe_canvas();

}  // namespace zuna::perf
