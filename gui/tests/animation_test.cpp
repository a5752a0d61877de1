/*
 * Places a box at a position computed from an animation's progress and reads that position back
 * from the window's layout, so each expected coordinate stands for a known fraction of the
 * duration. Time comes from the test app's clock and moves only when a test advances it. Alongside
 * the positions, the tests watch whether the window still wants a frame and how many it has drawn,
 * since an ended animation must leave the window idle. The easing curve is checked as a plain
 * function, without a window.
 */
#include <gtest/gtest.h>

#include "gui/src/animation.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

TEST(Easing, CubicBezierEndsClampAndShape) {
  struct Case {
    float x, want;
  };
  for (const Case& c : std::vector<Case>{{-1, 0}, {0, 0}, {1, 1}, {2, 1}}) EXPECT_EQ(ease_cubic_bezier(0.16f, 1, 0.3f, 1, c.x), c.want);
  // The kit's curve rises fast: well past half way at a quarter of the time.
  EXPECT_GT(ease_cubic_bezier(0.16f, 1, 0.3f, 1, 0.25f), 0.75f);
  // A straight curve is the identity; overshooting control points are clamped.
  for (float x : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(ease_cubic_bezier(0.25f, 0.25f, 0.75f, 0.75f, x), x, 1e-5);
  for (float x = 0.05f; x < 1; x += 0.05f) {
    float y = ease_cubic_bezier(0.3f, 1.8f, 0.6f, -0.8f, x);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 1);
  }
}

struct Knob {
  std::string key = "sw-1";
};

TEST(Animation, ProgressFollowsTheClockAndFramesStopAtTheEnd) {
  TestApp t;
  auto knob = t.app().new_entity<Knob>();
  Entity<test::Probe> probe;
  // The closure reads the entity on each render, which is what lets a later notify on the knob
  // mark this window for a frame.
  auto w = test::open_probe(t, {100, 40}, [knob](Window&, Context<test::Probe>& cx) {
    return div().size_full().relative().child(with_animation(
        div().id("knob").absolute().top(3).size(18), knob.read(cx).key, Animation{250ms, false, linear},
        [](Div d, float p) { return std::move(d.left(3 + 18 * p)); }));
  }, &probe);
  EXPECT_FLOAT_EQ(w.bounds_of("knob").origin.x, 3);
  EXPECT_TRUE(w.window().needs_frame());
  // Left is 3 + 18 * p: half of 250ms on a linear curve gives p = 0.5 and 3 + 9 = 12, and the full
  // time gives 21.
  t.advance(125ms);
  EXPECT_FLOAT_EQ(w.bounds_of("knob").origin.x, 12);
  t.advance(125ms);
  EXPECT_FLOAT_EQ(w.bounds_of("knob").origin.x, 21);
  EXPECT_FALSE(w.window().needs_frame());  // ended: no more frames
  uint64_t frames = w.window().frame_count();
  t.advance(1s);
  EXPECT_EQ(w.window().frame_count(), frames);
  // A new id restarts from the beginning.
  knob.update(t.app(), [](Knob& k, Context<Knob>& cx) {
    k.key = "sw-2";
    cx.notify();
  });
  w.draw_if_needed();
  EXPECT_FLOAT_EQ(w.bounds_of("knob").origin.x, 3);
}

// A frame interval spaces the renders whatever the display's rate; the end state still comes.
TEST(Animation, FrameIntervalPacesTheRenders) {
  struct Case {
    Duration interval;
    // The clock moves in 100 steps of 10ms: unpaced, about every step renders, while a 100ms
    // interval leaves about ten. The bounds allow for a frame at either edge.
    uint64_t least, most;  // renders over the second
  } cases[] = {{0ms, 95, 101}, {100ms, 9, 11}};
  for (const Case& c : cases) {
    TestApp t;
    auto w = test::open_probe(t, {100, 40}, [&](Window&, Context<test::Probe>&) {
      return div().size_full().relative().child(with_animation(
          div().id("knob").absolute().top(3).size(18), "drift", Animation{1s, false, linear, c.interval},
          [](Div d, float p) { return std::move(d.left(3 + 18 * p)); }));
    });
    const uint64_t first = w.window().frame_count();
    for (int i = 0; i < 100; ++i) t.advance(10ms);
    const uint64_t renders = w.window().frame_count() - first;
    EXPECT_GE(renders, c.least) << c.interval.count();
    EXPECT_LE(renders, c.most) << c.interval.count();
    // One more interval lets a paced last frame come due after the animation's end.
    t.advance(100ms);
    EXPECT_FLOAT_EQ(w.bounds_of("knob").origin.x, 21) << c.interval.count();
    EXPECT_FALSE(w.window().needs_frame());
  }
}

TEST(Animation, ReducedMotionShowsTheEndState) {
  TestApp t;
  // Set before the window opens, so its first frame already has p = 1 and a margin of 100 - 100 =
  // 0. No clock step follows; p = 0 would put the box at -100.
  t.app().set_reduced_motion(true);
  auto w = test::open_probe(t, {100, 40}, [](Window&, Context<test::Probe>&) {
    return with_animation(div().id("box").size(10), "fade", Animation{300ms, false, ease_out_cubic},
                          [](Div d, float p) { return std::move(d.ml(100 * p - 100)); });
  });
  EXPECT_FLOAT_EQ(w.bounds_of("box").origin.x, 0);
  EXPECT_FALSE(w.window().needs_frame());
}

}  // namespace
}  // namespace gui
