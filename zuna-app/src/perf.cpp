/*
 * Measures how smoothly the app runs and turns each window of time into one JSON report. Frame
 * times enter through a mark and a later probe, while a repeating timer samples the user's
 * activity, detects stalls and decides when a report is due. Taking a report moves the collected
 * state out and opens the next window at once, then the old counts become rates and quantiles. The
 * result is logged, and also sent when the gateway is ready. Frames and stalls count only after
 * start_recording, and the state is per thread, so marks, probes and ticks belong on the same
 * thread.
 */
#include "zuna-app/src/perf.hpp"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gui/src/gl_renderer.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::perf {

PerfState& state() {
  thread_local PerfState s;
  return s;
}

// A second mark before the probe replaces the first, so the frame is timed from the latest one.
void mark_frame_start(gui::App& app) { state().pending_mark = app.now(); }

// A `now` that is not after `mark` counts as a frame of 0 ms. Past kMaxSamples the frame and slow
// counters still grow, but the quantiles describe only the window's first kMaxSamples frames.
void record_frame_time(gui::Instant mark, gui::Instant now) {
  const double ms =
      now > mark ? std::chrono::duration<double, std::milli>(now - mark).count() : 0.0;
  PerfState& s = state();
  if (!s.recording) return;
  ++s.frames;
  if (ms > kSlowFrameMs) ++s.slow_frames;
  if (s.samples.size() < kMaxSamples) s.samples.push_back(ms);
}

// The mark is cleared before use, so one mark gives at most one sample and a probe without a mark
// gives none. The end time is read in a zero-delay callback, which adds whatever runs before that
// callback to the frame's time.
void frame_probe(gui::App& app) {
  auto mark = state().pending_mark;
  state().pending_mark.reset();
  if (!mark) return;
  app.after(gui::Duration::zero(), [m = *mark](gui::App& a) { record_frame_time(m, a.now()); }).detach();
}

}  // namespace zuna::perf

// ---- the sampler ----

namespace zuna::perf {

namespace {

double ms_of(gui::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Rounds in float: 16.66 becomes 166.6, then 167, then 16.7.
double one_decimal(double x) { return double(std::round(float(x) * 10.0f) / 10.0f); }

// JSON has no NaN or infinity, so a value that is not finite as a float becomes null.
boost::json::value real(double x) {
  if (!std::isfinite(float(x))) return nullptr;
  return double(float(x));
}

}  // namespace

// User plus system time of all the process's threads, so it can advance faster than the wall
// clock.
std::optional<std::chrono::nanoseconds> process_cpu_time() {
  struct rusage u;
  if (::getrusage(RUSAGE_SELF, &u) != 0) return std::nullopt;
  using namespace std::chrono;
  return seconds(u.ru_utime.tv_sec) + microseconds(u.ru_utime.tv_usec) + seconds(u.ru_stime.tv_sec) +
         microseconds(u.ru_stime.tv_usec);
}

// Takes the second field of `statm`, a page count, and rounds down to whole MiB: "5000 2560 800"
// with 4096-byte pages is 10485760 bytes, so 10. A missing, malformed or overflowing field gives
// 0, as does a page size below 1.
uint64_t resident_mib(std::string_view statm, long page_size) {
  if (page_size < 1) return 0;
  size_t i = 0;
  auto field = [&]() -> std::string_view {
    while (i < statm.size() && std::isspace(static_cast<unsigned char>(statm[i]))) ++i;
    const size_t b = i;
    while (i < statm.size() && !std::isspace(static_cast<unsigned char>(statm[i]))) ++i;
    return statm.substr(b, i - b);
  };
  field();
  std::string_view pages = field();
  // std::from_chars does not accept a leading plus sign.
  if (!pages.empty() && pages.front() == '+') pages.remove_prefix(1);
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(pages.data(), pages.data() + pages.size(), n);
  if (pages.empty() || ec != std::errc() || end != pages.data() + pages.size()) return 0;
  // The 128-bit product cannot wrap, however large the page count.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(n) * static_cast<uint64_t>(page_size);
  return static_cast<uint64_t>(bytes >> 20);
}

// Picks an existing sample, without interpolation, at index round((n - 1) * q): with 5 samples p50
// is index 2 and p95 is round(3.8) = 4. The copy is sorted, so the caller's order is untouched.
Quantiles quantiles(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  auto at = [&](float q) {
    const auto idx = static_cast<size_t>(std::round(float(samples.size() - 1) * q));
    return one_decimal(samples[std::min(idx, samples.size() - 1)]);
  };
  return {at(0.5f), at(0.95f), at(0.99f), one_decimal(samples.back())};
}

// Resets the whole state, a pending frame mark included. The audio figures are running totals, so
// their values now are kept as baselines to subtract when the report is taken.
void start_recording(gui::Instant now, AudioTotals audio) {
  PerfState& s = state();
  s = {};
  s.recording = true;
  s.window_start = now;
  s.cpu_start = process_cpu_time();
  s.audio_ms_start = audio.process_ms;
  s.underruns_start = audio.underruns;
}

std::optional<std::string_view> Sampler::tick(gui::Instant now, const Activity& a) {
  // Lateness is the gap since the last tick beyond kTick: with 250 ms ticks, a gap of 430 ms is
  // 180 ms late and counts as a stall. A clock that went backwards gives a negative value, which
  // never counts.
  const double lateness = now >= last_tick ? ms_of(now - last_tick) - ms_of(kTick) : -250.0;
  last_tick = now;
  PerfState& s = state();
  if (s.recording && lateness > 100 && lateness < 10000) {
    ++s.stalls;
    s.stall_max = std::max(s.stall_max, lateness);
  }
  bool call_end = false;
  if (s.recording) {
    // These values stick for the window, so a call or a shared screen that ended before the report
    // still shows in it.
    s.call = s.call || a.in_call;
    s.tiles = std::max(s.tiles, a.tiles);
    s.screen = s.screen || a.screen;
    s.app_open = s.app_open || a.app_open;
    // Compares with the previous tick's was_in_call, so it must run before that is updated below.
    // A call ending in a window shorter than kCallWindow triggers no report of its own.
    call_end = was_in_call && !a.in_call && now - s.window_start >= kCallWindow;
  }
  was_in_call = a.in_call;
  const bool periodic = now >= next_report;
  if (!periodic && !call_end) return std::nullopt;
  // Either kind of report restarts the period, so one at a call's end postpones the periodic one.
  // When both are due, the reason is "periodic".
  next_report = now + kReportPeriod;
  return periodic ? std::string_view("periodic") : std::string_view("call_end");
}

std::optional<boost::json::object> take_report(const SystemInfo& sys, const ReportInputs& in) {
  PerfState& s = state();
  if (!s.recording) return std::nullopt;
  // The old window is moved out before start_recording overwrites the state; both windows share
  // in.now, so no time falls between them.
  PerfState old = std::move(s);
  start_recording(in.now, in.audio);
  // Replaces the reading start_recording just took, so the new window starts at the exact CPU
  // reading that closes the old one.
  s.cpu_start = in.cpu_now;
  double secs = in.now > old.window_start ? std::chrono::duration<double>(in.now - old.window_start).count() : 0.001;
  // The floor keeps the divisions by `secs` below from dividing by zero.
  secs = std::max(secs, 0.001);
  const Quantiles q = quantiles(old.samples);
  // Stays -1 when either CPU reading is unavailable.
  double cpu = -1;
  if (in.cpu_now && old.cpu_start) {
    const double used = std::chrono::duration<double>(*in.cpu_now - *old.cpu_start).count();
    cpu = double(std::round(float(used / secs * 100.0) * 1000.0f) / 10.0f);
  }
  // A total that is lower than its baseline counts as 0 instead of a negative or wrapped
  // difference; the underruns below follow the same rule.
  const double dsp = double(in.audio.process_ms > old.audio_ms_start ? in.audio.process_ms - old.audio_ms_start : 0);
  boost::json::object r;
  r["t"] = "perf";
  r["v"] = 1;
  r["reason"] = in.reason;
  r["os"] = sys.os;
  r["arch"] = sys.arch;
  r["cpus"] = sys.cpus;
  r["gpu"] = sys.gpu;
  r["gpuVendor"] = sys.gpu_vendor;
  r["gpuSoft"] = sys.gpu_soft;
  r["gpus"] = sys.gpus;
  r["gpuDefault"] = sys.gpu_default;
  r["hz"] = 0;
  r["scale"] = real(one_decimal(in.scale));
  r["size"] = boost::json::array{std::round(in.width), std::round(in.height)};
  r["window"] = in.window_open;
  r["secs"] = real(std::round(secs));
  r["uptime"] = static_cast<uint64_t>(std::max(in.uptime_secs, 0.0));
  r["frames"] = old.frames;
  r["fps"] = real(one_decimal(double(old.frames) / secs));
  r["p50"] = real(q.p50);
  r["p95"] = real(q.p95);
  r["p99"] = real(q.p99);
  r["max"] = real(q.max);
  r["slow"] = old.slow_frames;
  r["stalls"] = old.stalls;
  r["stallMax"] = real(std::round(old.stall_max));
  r["cpu"] = real(cpu);
  r["mem"] = in.mem_mib;
  r["call"] = old.call;
  r["tiles"] = old.tiles;
  r["screen"] = old.screen;
  r["app"] = old.app_open;
  r["dsp"] = real(one_decimal(dsp / secs));
  r["underruns"] = in.audio.underruns > old.underruns_start ? in.audio.underruns - old.underruns_start : 0;
  return r;
}

std::string machine_arch() {
  struct utsname u;
  if (::uname(&u) != 0) return {};
  return u.machine;
}

SamplerHooks& sampler_hooks() {
  static SamplerHooks h;
  return h;
}

namespace {

// The app's slot owns this task. Its own references to Core and, in the timer, to itself are weak,
// so sampling keeps neither alive.
struct SamplerTask {
  SystemInfo sys;
  Sampler sampler;
  gui::WeakEntity<Core> core;
  gui::Task next;
  bool ticking = false;
  SamplerRuns runs;
};

// One sampler per app, held by the app (a test's next app never meets the last one's).
struct SamplerSlot {
  std::shared_ptr<SamplerTask> task;
};

// An unreadable file leaves the text empty, which resident_mib turns into 0.
uint64_t read_mem() {
  std::ifstream in("/proc/self/statm");
  std::stringstream text;
  text << in.rdbuf();
  return resident_mib(text.str(), ::sysconf(_SC_PAGESIZE));
}

// The report's whole cost stays here, once per window; a tick reads a few flags.
void report(gui::App& app, SamplerTask& t, const gui::Entity<Core>& core, const Store& s, std::string_view reason,
            gui::Instant now) {
  ReportInputs in;
  in.reason = reason;
  in.now = now;
  in.uptime_secs = std::chrono::duration<double>(now - t.sampler.start).count();
  in.window_open = !app.windows().empty();
  bool gl = false;
  // The first window whose root is a Shell supplies size, scale and renderer. Without one, `gl`
  // stays false and drawn_by marks the drawing as software.
  for (const auto& w : app.windows()) {
    if (!w->root_is<Shell>()) continue;
    in.width = w->bounds().size.width;
    in.height = w->bounds().size.height;
    in.scale = w->scale_factor();
    gl = w->renderer() == "gl";
    break;
  }
  in.cpu_now = process_cpu_time();
  const audio::AudioStats stats = s.engine().audio_stats();
  in.audio = {stats.process_ms, stats.underruns};
  in.mem_mib = read_mem();
  const gui::GlStrings drawing = gl ? gui::last_gl_strings() : gui::GlStrings{};
  auto made = take_report(drawn_by(t.sys, gl, drawing.renderer, drawing.vendor), in);
  if (!made) return;
  boost::json::value v = std::move(*made);
  log::info_fields("tavro_zuna::perf", "desempenho", {{"report", json::to_compact(v)}});
  // The window has already been restarted, so a report that finds no ready gateway is not kept for
  // a later send; it stays in the log only.
  core.update(app, [&](Core& k, gui::Context<Core>&) {
    Store& st = *k.store;
    if (st.gateway_state == GatewayState::ready && st.link()) st.link()->send(v);
  });
}

// Samples what the user does, reports when one is due; false once Core is gone.
bool sample(gui::App& app, SamplerTask& t) {
  auto core = t.core.upgrade();
  if (!core) return false;
  const gui::Instant now = app.now();
  const Store& s = *core->read(app).store;
  const auto& hooks = sampler_hooks();
  Activity a;
  a.in_call = s.voice_room() || s.call;
  a.screen = s.sharing_screen() || hooks.screen_tile();
  a.tiles = hooks.video_tiles();
  a.app_open = hooks.app_open();
  if (auto reason = t.sampler.tick(now, a)) report(app, t, *core, s, *reason, now);
  return true;
}

void sampler_tick(gui::App& app, const std::shared_ptr<SamplerTask>& t);

void arm_tick(gui::App& app, const std::shared_ptr<SamplerTask>& t) {
  t->ticking = true;
  // Each timer fires once and is armed again after its tick. The weak pointer avoids a cycle,
  // since the task holds the timer through `next`.
  t->next = app.after(kTick, [w = std::weak_ptr<SamplerTask>(t)](gui::App& a) {
    if (auto t = w.lock()) sampler_tick(a, t);
  });
}

void sampler_tick(gui::App& app, const std::shared_ptr<SamplerTask>& t) {
  ++t->runs.ticks;
  if (sample(app, *t)) return arm_tick(app, t);  // 250 ms from the end of this tick
  // The sampler ends with Core.
  t->ticking = false;
  t->next.detach();  // the timer that runs now
}

}  // namespace

SystemInfo drawn_by(SystemInfo sys, bool gl, std::string_view gl_renderer, std::string_view gl_vendor) {
  // Without GL, or without a renderer name, the GPU fields keep the machine's values and only the
  // software flag is set.
  if (!gl || gl_renderer.empty()) {
    sys.gpu_soft = true;
    return sys;
  }
  sys.gpu = std::string(gl_renderer);
  sys.gpu_vendor = std::string(gl_vendor);
  // OpenGL forced on a machine without a GPU draws on the CPU (Mesa's rasterisers).
  sys.gpu_soft = gui::is_software_gl(gl_renderer);
  if (sys.gpu_soft) return sys;
  // A hardware renderer proves at least one GPU, so a count of 0 is raised to 1 and an empty
  // default takes the renderer's name.
  sys.gpus = std::max(sys.gpus, 1u);
  if (sys.gpu_default.empty()) sys.gpu_default = sys.gpu;
  return sys;
}

void run_sampler(gui::App& app, SystemInfo sys, gui::Instant start, gui::WeakEntity<Core> core) {
  auto t = std::make_shared<SamplerTask>(SamplerTask{std::move(sys), Sampler(start), std::move(core), {}, false, {}});
  // `start` (the set-up's instant) dates the reports and the uptime; a sampler started later
  // than that measures its first tick's lateness from now.
  t->sampler.last_tick = std::max(start, app.now());
  // The slot must hold the task before this function returns: the timer's weak pointer alone would
  // let it die before the first tick.
  app.set_global(SamplerSlot{t});
  arm_tick(app, t);
}

// Without a sampler the result is a default SamplerRuns. `ticking` is kept on the task and copied
// into the returned value here.
SamplerRuns sampler_runs(gui::App& app) {
  auto* slot = app.try_global<SamplerSlot>();
  if (!slot || !slot->task) return {};
  SamplerRuns r = slot->task->runs;
  r.ticking = slot->task->ticking;
  return r;
}

}  // namespace zuna::perf
