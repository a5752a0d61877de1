// The frame probe: one mark per render, taken by the first paint and recorded after the frame.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/perf_registries.hpp"
#include "gui/src/testing.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::perf {
namespace {

using namespace std::chrono_literals;

TEST(FrameProbe, TwoPaintsAfterOneRenderRecordOneFrame) {
  gui::TestApp t;
  state() = {};
  state().recording = true;
  mark_frame_start(t.app());
  t.app().advance_clock(20ms);
  frame_probe(t.app());
  frame_probe(t.app());  // the second paint finds no mark
  EXPECT_EQ(state().frames, 0u);  // recorded after the frame, not in the paint
  t.app().advance_clock(1ms);
  EXPECT_EQ(state().frames, 1u);
  ASSERT_EQ(state().samples.size(), 1u);
  EXPECT_EQ(state().samples[0], 20.0);
}

TEST(FrameProbe, WithoutARecordingNothingIsCounted) {
  state() = {};
  record_frame_time(gui::Instant{} + 1s, gui::Instant{} + 2s);
  EXPECT_EQ(state().frames, 0u);
  state().recording = true;
  record_frame_time(gui::Instant{} + 2s, gui::Instant{} + 1s);  // a clock behind the mark: 0 ms
  record_frame_time(gui::Instant{}, gui::Instant{} + 51ms);
  EXPECT_EQ(state().frames, 2u);
  EXPECT_EQ(state().slow_frames, 1u);
  EXPECT_EQ(state().samples.front(), 0.0);
}

TEST(Sampler, QuantilesAndResidentMemory) {
  const Quantiles q = quantiles({40, 10, 30, 20});
  EXPECT_EQ(q.p50, 30);  // index round(1.5) = 2
  EXPECT_EQ(q.p95, 40);
  EXPECT_EQ(q.p99, 40);
  EXPECT_EQ(q.max, 40);
  const Quantiles none = quantiles({});
  EXPECT_EQ(none.p50 + none.p95 + none.p99 + none.max, 0);
  EXPECT_DOUBLE_EQ(quantiles({12.345}).max, double(12.3f));

  struct Case {
    std::string_view statm;
    long page;
    uint64_t mib;
  };
  const Case cases[] = {{"9000 2560 100 1 0 300 0\n", 4096, 10}, {"1 +2560", 4096, 10}, {"1 2559", 4096, 9},
                        {"1 x", 4096, 0},  {"1", 4096, 0},  {"1 2560", 0, 0}, {"", 4096, 0}, {"1 -5", 4096, 0}};
  for (const auto& c : cases) EXPECT_EQ(resident_mib(c.statm, c.page), c.mib) << c.statm;
}

TEST(Sampler, StallsCallEndsAndTheReportWindow) {
  const gui::Instant t0 = gui::Instant{} + 1h;
  start_recording(t0, {100, 4});
  Sampler s(t0);
  gui::Instant now = t0;
  auto tick = [&](gui::Duration after, Activity a = {}) {
    now += after;
    return s.tick(now, a);
  };
  EXPECT_FALSE(tick(250ms));
  EXPECT_FALSE(tick(3s));  // blocked for 3 s: one stall of 2,750 ms
  EXPECT_FALSE(tick(12s));  // 12 s is a suspend, not a stall
  EXPECT_EQ(state().stalls, 1u);
  EXPECT_DOUBLE_EQ(state().stall_max, 2750);

  // A call that ends 10 s into the window gives no report; one 30 s in does.
  start_recording(now, {100, 4});
  EXPECT_FALSE(tick(5s, {true}));
  EXPECT_FALSE(tick(5s));
  EXPECT_FALSE(tick(10s, {true, true, 2}));
  auto reason = tick(10s);
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, "call_end");
  EXPECT_TRUE(state().call);
  EXPECT_TRUE(state().screen);
  EXPECT_EQ(state().tiles, 2u);

  ReportInputs in;
  in.reason = *reason;
  in.now = now;
  in.uptime_secs = 45.7;
  in.window_open = true;
  in.width = 1199.6f;
  in.height = 800;
  in.scale = 1.25f;
  in.audio = {160, 3};  // fewer underruns than at the start: 0, never negative
  in.mem_mib = 55;
  auto r = take_report(SystemInfo{"linux debian 12", 8}, in);
  ASSERT_TRUE(r);
  std::vector<std::string> keys;
  for (const auto& kv : *r) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "v", "reason", "os", "arch", "cpus", "gpu", "gpuVendor", "gpuSoft",
                                            "gpus", "gpuDefault", "hz", "scale", "size", "window", "secs", "uptime",
                                            "frames", "fps", "p50", "p95", "p99", "max", "slow", "stalls",
                                            "stallMax", "cpu", "mem", "call", "tiles", "screen", "app", "dsp",
                                            "underruns"}));
  EXPECT_EQ(r->at("reason"), "call_end");
  // The machine's own architecture, not a fixed name.
  struct utsname u;
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_EQ(r->at("arch"), u.machine);
  EXPECT_FALSE(machine_arch().empty());
  EXPECT_EQ(r->at("frames"), 0u);
  EXPECT_EQ(r->at("fps").as_double(), 0);
  EXPECT_EQ(r->at("p50").as_double(), 0);
  EXPECT_EQ(r->at("secs").as_double(), 30);
  EXPECT_EQ(r->at("dsp").as_double(), 2);  // 60 ms over 30 s
  EXPECT_EQ(r->at("underruns"), 0u);
  EXPECT_EQ(r->at("uptime"), 45u);
  EXPECT_EQ(r->at("size").as_array()[0].as_double(), 1200);
  EXPECT_EQ(r->at("cpu").as_double(), -1);  // no CPU time given for the window's end
  // The next window starts empty; the periodic report comes at 120 s, then 300 s later.
  EXPECT_EQ(state().stalls, 0u);
  EXPECT_FALSE(state().call);
  Sampler p(t0);
  EXPECT_FALSE(p.tick(t0 + 119s, {}));
  EXPECT_EQ(p.tick(t0 + 120s, {}), "periodic");
  EXPECT_FALSE(p.tick(t0 + 419s, {}));
  EXPECT_EQ(p.tick(t0 + 420s, {}), "periodic");
  state() = {};
  EXPECT_FALSE(take_report({}, in));
}

// The sampler reads the tile and web view registries through the hooks the program's set-up
// fills before it starts the sampler; the fixture fills them the same way.
class SamplerTask : public test::CoreFixture {
 protected:
  SamplerTask() { install_sampler_registries(); }
};

TEST_F(SamplerTask, ThePeriodicReportGoesOutOnceTheGatewayIsReady) {
  start();
  start_recording(app.now(), {});
  run_sampler(app, SystemInfo{"linux", 4}, app.now(), core.downgrade());
  for (int i = 0; i < 484; ++i) advance(250ms);  // 121 s of ticks
  size_t reports = 0;
  for (const auto& m : link->sent) reports += m.starts_with(R"({"t":"perf","v":1,"reason":"periodic")");
  EXPECT_EQ(reports, 1u);
  // Offline: the next report is only logged.
  update([](Store& s) { s.gateway_state = GatewayState::offline; });
  for (int i = 0; i < 1204; ++i) advance(250ms);
  reports = 0;
  for (const auto& m : link->sent) reports += m.starts_with(R"({"t":"perf")");
  EXPECT_EQ(reports, 1u);
  // The sampler ends with Core: its next tick arms nothing more.
  core = {};
  advance(1s);
  advance(300s);
  EXPECT_EQ(app.pending_timers(), 0u);
}

// The ticks go on for the program's life, drawing or not: a UI thread blocked while the window
// is idle is one stall (3 s late by about 2,750 ms), a 12 s block none; a call's end is noticed
// at the next tick, and the periodic reports come on time.
TEST_F(SamplerTask, ItTicksEveryQuarterSecondForTheProgramsLifeAndCountsAnIdleBlock) {
  start();
  start_recording(app.now(), {});
  run_sampler(app, SystemInfo{"linux", 4}, app.now(), core.downgrade());
  auto sent = [&](std::string_view reason) {
    std::vector<std::string> out;
    const std::string head = R"({"t":"perf","v":1,"reason":")" + std::string(reason) + "\"";
    for (const auto& m : link->sent)
      if (m.starts_with(head)) out.push_back(m);
    return out;
  };
  for (int i = 0; i < 20; ++i) advance(250ms);  // 5 s with nothing drawn
  EXPECT_EQ(sampler_runs(app).ticks, 20u);
  EXPECT_TRUE(sampler_runs(app).ticking);
  EXPECT_EQ(state().stalls, 0u);

  // The UI thread blocked for 3 s, then for 12 s: the clock moves on with no timer run, and the
  // tick due meanwhile runs at the block's end.
  auto block = [&](gui::Duration d) {
    app.use_fake_clock(app.now() + d);
    advance(0ms);
  };
  block(3s);
  EXPECT_EQ(state().stalls, 1u);
  EXPECT_NEAR(state().stall_max, 2750, 1);
  advance(250ms);
  block(12s);
  EXPECT_EQ(state().stalls, 1u) << "a block past 10 s counted as a stall";

  // A call that starts and ends 25 s on: the tick after its end reports it.
  update([](Store& s) { s.call = store::CallRecord{"u2", "Bia", "dm-room"}; });
  for (int i = 0; i < 100; ++i) advance(250ms);
  update([](Store& s) { s.call.reset(); });
  advance(250ms);
  ASSERT_EQ(sent("call_end").size(), 1u);
  EXPECT_NE(sent("call_end")[0].find(R"("call":true)"), std::string::npos);
  EXPECT_NE(sent("call_end")[0].find(R"("stalls":1,)"), std::string::npos) << sent("call_end")[0];
  const uint64_t ticks = sampler_runs(app).ticks;
  // The call's report moved the periodic one to 300 s after it.
  for (int i = 0; i < 1190; ++i) advance(250ms);
  EXPECT_TRUE(sent("periodic").empty());
  for (int i = 0; i < 20; ++i) advance(250ms);
  EXPECT_EQ(sent("periodic").size(), 1u);
  EXPECT_EQ(sampler_runs(app).ticks, ticks + 1210);
}

// The GPU fields name what draws: the OpenGL context's strings while OpenGL draws the window,
// else the set-up's description as software; OpenGL on a CPU rasteriser is software too.
TEST(PerfReport, TheGpuFieldsComeFromTheRendererThatDraws) {
  SystemInfo sys{"linux", 4};
  sys.gpu_soft = false;  // whatever the set-up guessed
  struct Case {
    const char* what;
    bool gl;
    const char* renderer;
    const char* vendor;
    bool soft;
    const char* gpu;
  };
  const Case cases[] = {
      {"OpenGL draws", true, "AMD Radeon RX 6600 (radeonsi, navi23)", "AMD", false,
       "AMD Radeon RX 6600 (radeonsi, navi23)"},
      {"the raster renderer draws", false, "AMD Radeon RX 6600 (radeonsi, navi23)", "AMD", true, ""},
      {"OpenGL with no context strings", true, "", "", true, ""},
      {"OpenGL forced onto the CPU rasteriser", true, "llvmpipe (LLVM 15.0.7, 256 bits)", "Mesa", true,
       "llvmpipe (LLVM 15.0.7, 256 bits)"},
  };
  for (const Case& c : cases) {
    const SystemInfo got = drawn_by(sys, c.gl, c.renderer, c.vendor);
    EXPECT_EQ(got.gpu_soft, c.soft) << c.what;
    EXPECT_EQ(got.gpu, c.gpu) << c.what;
    if (c.soft) {
      EXPECT_EQ(got.gpus, sys.gpus) << c.what;  // a rasteriser is no GPU
    } else {
      EXPECT_EQ(got.gpu_vendor, c.vendor) << c.what;
      EXPECT_EQ(got.gpus, 1u) << c.what;
      EXPECT_EQ(got.gpu_default, c.gpu) << c.what;
    }
  }
  ReportInputs in;
  in.reason = "periodic";
  state() = {};
  start_recording({}, {});
  auto r = take_report(drawn_by(sys, true, "Intel(R) UHD Graphics 620", "Intel"), in);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("gpu"), "Intel(R) UHD Graphics 620");
  EXPECT_EQ(r->at("gpuVendor"), "Intel");
  EXPECT_EQ(r->at("gpuSoft"), false);
  state() = {};
}

}  // namespace
}  // namespace zuna::perf
