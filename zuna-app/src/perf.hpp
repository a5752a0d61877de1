// The UI thread's frame-time state: the root render sets a pending mark, the frame probe (a
// canvas painted in every main-window frame) takes it and queues `record_frame_time`, which
// runs after the frame. The sampler ticks every 250 ms for the life of the program, counts its
// own lateness as stalls, notes calls and screen shares, and every 300 s (first after 120 s) or
// when a call ends turns the window's numbers into one "perf" report: logged, and sent when
// the gateway is ready.
//
// Decisions:
// - The ticks never rest, so a UI thread blocked while nothing is drawn is still one stall. A
//   tick reads a few flags of the store and the tile and web view registries and draws nothing;
//   the report's work (the CPU and memory reads, the sort) is done once per window.
// - The GPU fields name what draws the main window at the report: the OpenGL context's renderer
//   and vendor strings when OpenGL draws it, else the set-up's description with `gpuSoft` set
//   (the raster renderer draws on the processor).
//
// Thread contract: UI thread only (the state is per thread).
#pragma once

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
struct Core;
}

namespace zuna::perf {

inline constexpr double kSlowFrameMs = 50;
inline constexpr size_t kMaxSamples = 80000;

inline constexpr gui::Duration kTick = std::chrono::milliseconds(250);
inline constexpr gui::Duration kFirstReport = std::chrono::seconds(120);
inline constexpr gui::Duration kReportPeriod = std::chrono::seconds(300);
inline constexpr gui::Duration kCallWindow = std::chrono::seconds(20);

// `recording` is the record's presence: the set-up starts it, and nothing counts before.
struct PerfState {
  std::optional<gui::Instant> pending_mark;
  bool recording = false;
  uint64_t frames = 0;
  uint64_t slow_frames = 0;
  std::vector<double> samples;  // milliseconds
  uint32_t stalls = 0;
  double stall_max = 0;
  uint64_t tiles = 0;
  bool call = false, screen = false, app_open = false;
  gui::Instant window_start{};
  std::optional<std::chrono::nanoseconds> cpu_start;
  uint64_t audio_ms_start = 0, underruns_start = 0;
};
PerfState& state();

// Set by the main window's frame start hook (shell.cpp, gui/src/frame_hooks.hpp).
void mark_frame_start(gui::App& app);
// The task the probe queues: the time since `mark`, counted while a recording is active.
void record_frame_time(gui::Instant mark, gui::Instant now);
// The main window's frame end hook: takes the mark and queues the record on the UI thread.
void frame_probe(gui::App& app);

// ---- the sampler ----

// The machine's architecture as the kernel names it ("x86_64", "aarch64"); empty when unknown.
std::string machine_arch();

struct SystemInfo {
  std::string os;
  unsigned cpus = 0;
  std::string gpu, gpu_vendor, gpu_default;
  bool gpu_soft = true;  // the raster renderer draws on the processor
  unsigned gpus = 0;
  std::string arch = machine_arch();
};

// What the user does at a tick.
struct Activity {
  bool in_call = false;
  bool screen = false;
  uint64_t tiles = 0;
  bool app_open = false;
};

// The cumulative audio figures a window starts from.
struct AudioTotals {
  uint64_t process_ms = 0;
  uint64_t underruns = 0;
};

// User plus system CPU time of the process; none when the call fails.
std::optional<std::chrono::nanoseconds> process_cpu_time();
// Resident MiB from /proc/self/statm text: the second field in pages; 0 for anything odd.
uint64_t resident_mib(std::string_view statm, long page_size);

struct Quantiles {
  double p50 = 0, p95 = 0, p99 = 0, max = 0;
};
// Sorted samples, index round((n - 1) x q) in single precision, one decimal.
Quantiles quantiles(std::vector<double> samples);

// Opens the first window (the set-up's start record).
void start_recording(gui::Instant now, AudioTotals audio);

// The sampler's own state and one tick of it; the reason ("periodic", "call_end") when a
// report is due.
struct Sampler {
  gui::Instant start{}, last_tick{}, next_report{};
  bool was_in_call = false;
  explicit Sampler(gui::Instant s) : start(s), last_tick(s), next_report(s + kFirstReport) {}
  std::optional<std::string_view> tick(gui::Instant now, const Activity& activity);
};

// What the report reads besides the record.
struct ReportInputs {
  std::string_view reason;
  gui::Instant now{};
  double uptime_secs = 0;
  bool window_open = false;
  float width = 0, height = 0, scale = 1;
  std::optional<std::chrono::nanoseconds> cpu_now;
  AudioTotals audio;
  uint64_t mem_mib = 0;
};
// `sys` as the main window draws: with `gl`, the OpenGL context's strings name the GPU and
// `gpu_soft` says whether they name a CPU rasteriser; without (or with no renderer string),
// `gpu_soft` is true.
SystemInfo drawn_by(SystemInfo sys, bool gl, std::string_view gl_renderer, std::string_view gl_vendor);
// Builds the report and opens the next window; none without a recording.
std::optional<boost::json::object> take_report(const SystemInfo& sys, const ReportInputs& in);

// The registries the voice dock and the web view host keep; the set-up fills all three.
struct SamplerHooks {
  std::function<uint64_t()> video_tiles;
  std::function<bool()> screen_tile;
  std::function<bool()> app_open;
};
SamplerHooks& sampler_hooks();

// The task on the UI thread: ticks every 250 ms (from the end of each tick) until Core is gone.
// `start` (the set-up's instant, which may have passed) dates the reports and the uptime.
void run_sampler(gui::App& app, SystemInfo sys, gui::Instant start, gui::WeakEntity<Core> core);
// What the app's sampler has run: its 250 ms ticks, and whether it ticks now.
struct SamplerRuns {
  uint64_t ticks = 0;
  bool ticking = false;
};
SamplerRuns sampler_runs(gui::App& app);

}  // namespace zuna::perf
