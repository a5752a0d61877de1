#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "support.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {
namespace {

using namespace std::chrono_literals;

TEST(Easing, KnownPoints) {
  EXPECT_EQ(ease_cubic_bezier(kStandardCurve, 0), 0);
  EXPECT_EQ(ease_cubic_bezier(kStandardCurve, 1), 1);
  EXPECT_EQ(ease_cubic_bezier(kStandardCurve, -0.2f), 0);
  EXPECT_EQ(ease_cubic_bezier(kStandardCurve, 1.5f), 1);
  EXPECT_GT(ease_cubic_bezier(kStandardCurve, 0.5f), 0.9f);
  // Against the curve evaluated at its own parameter: x(t), y(t) for t = 0.25 and 0.1.
  for (float t : {0.1f, 0.25f, 0.6f}) {
    auto b = [](float p1, float p2, float t) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
    EXPECT_NEAR(ease_cubic_bezier(kStandardCurve, b(0.16f, 0.3f, t)), b(1, 1, t), 1e-4) << t;
  }
  for (float x : {0.05f, 0.3f, 0.77f}) EXPECT_NEAR(ease_cubic_bezier({0, 0, 1, 1}, x), x, 1e-6);
  // Control points outside 0..1 cannot overshoot.
  for (float x = 0.05f; x < 1; x += 0.05f) {
    float y = ease_cubic_bezier({0.3f, 1.8f, 0.6f, -0.8f}, x);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 1);
  }
}

TEST(Stagger, DelayAndTotal) {
  StaggerTiming i0 = stagger_timing(0), i3 = stagger_timing(3);
  EXPECT_EQ(i0.total_ms, 900u);
  EXPECT_EQ(i3.total_ms, 1140u);
  EXPECT_EQ(i3.progress(230.f / 1140), 0);   // still waiting
  EXPECT_GT(i3.progress(300.f / 1140), 0);
  EXPECT_EQ(i3.progress(1), 1);
  EXPECT_NEAR(i0.progress(0.5f), ease_cubic_bezier(kStandardCurve, 0.5f), 1e-6);
}

TEST(AnimationClock, PhasesAndSweep) {
  test::Fixture f;
  begin_animation_frame();
  EXPECT_EQ(animation_clock("pulse", 1000), 0);
  f.t.advance(250ms);
  EXPECT_NEAR(animation_clock("pulse", 1000), 0.25f, 1e-4);
  EXPECT_NEAR(animation_clock("pulse", 1000), 0.25f, 1e-4);  // same first-seen instant
  EXPECT_NEAR(animation_clock("zero", 0), 0, 1e-6);           // period 0 counts as 1 ms
  f.t.advance(1500us);
  EXPECT_NEAR(animation_clock("zero", 0), 0.5f, 1e-3);

  // Asked for in a frame: kept by the next sweep; missed for one whole frame: forgotten.
  begin_animation_frame();
  EXPECT_NEAR(animation_clock("pulse", 1000), 0.2515f, 1e-3);
  begin_animation_frame();
  begin_animation_frame();
  EXPECT_EQ(animation_clock("pulse", 1000), 0);
  // Its readers repaint themselves: reading a clock arms no timer of its own.
  EXPECT_EQ(f.t.app().pending_timers(), 0u);
}

// The clocks are the app's: an app that went mid-animation (a test ending while a dot pulsed)
// must not leave the next app's clocks read from its first-seen instants.
TEST(AnimationClock, AnAppMadeAfterAnotherReadsItsOwnClocks) {
  {
    test::Fixture f;
    f.t.advance(10s);
    begin_animation_frame();
    animation_clock("pulse", 1000);
  }
  test::Fixture f;
  EXPECT_EQ(animation_clock_stats().keys, 0u);
  begin_animation_frame();
  animation_clock("pulse", 1000);
  f.t.advance(250ms);
  EXPECT_NEAR(animation_clock("pulse", 1000), 0.25f, 1e-4) << "first seen by this app, not the last one";
}

// Left edge of the knob in a switch drawn at the window's origin, from the frame's pixels.
float knob_left(gui::TestWindow& w, bool on) {
  gui::Rgba knob = (on ? on_lime : paper).to_rgba();
  for (int x = 0; x < 42; ++x) {
    gui::Rgba p = w.pixel({x + 0.5f, 12});
    if (std::abs(p.r - knob.r) + std::abs(p.g - knob.g) + std::abs(p.b - knob.b) < 60) return float(x);
  }
  return -1;
}

TEST(Switch, SettledFirstAnimatedFlipRestartFromLeftStatesEnd) {
  test::Fixture f;
  bool on = true;
  auto w = f.open({60, 30}, [&](gui::Window&, gui::Context<test::Probe>&) { return gui::AnyElement(toggle_switch("sw-a", on)); });
  // First sight: settled at once, knob at 21 px on a lime track.
  EXPECT_NEAR(knob_left(w, true), 21, 1);
  EXPECT_EQ(w.pixel({8, 4}), lime.to_rgba());
  EXPECT_FALSE(w.draw_if_needed());  // nothing animating

  on = false;
  w.draw();
  EXPECT_NEAR(knob_left(w, false), 21, 1);  // starts from where "on" ended
  f.t.advance(100ms);
  float eased = ease_cubic_bezier(kStandardCurve, 0.4f);
  EXPECT_NEAR(knob_left(w, false), 3 + 18 * (1 - eased), 1.5);
  // Flip back within 250 ms: the knob jumps to the end of the state it leaves (off: 3 px).
  on = true;
  w.draw();
  EXPECT_NEAR(knob_left(w, true), 3, 1);
  f.t.advance(125ms);
  EXPECT_NEAR(knob_left(w, true), 3 + 18 * ease_cubic_bezier(kStandardCurve, 0.5f), 1.5);
  f.t.advance(200ms);
  EXPECT_NEAR(knob_left(w, true), 21, 1);
  EXPECT_EQ(w.pixel({8, 4}), lime.to_rgba());
}

}  // namespace
}  // namespace zuna::ui
