// Paint-only entrances: the frames of the motion repaint the element's primitives (paint frames,
// or in place inside a kept view), draw what rendering everything afresh draws, and end on the
// pixels of the element built without the motion.
#include <gtest/gtest.h>

#include <chrono>

#include "gui/src/entrance.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

// Three rows and a fourth that enters (or is there from the start).
struct Rows {
  bool entering = true;
  int renders = 0;
  int first = 0;  // the first row's number
  AnyElement render(Window&, Context<Rows>&) {
    ++renders;
    auto col = div().flex_col().gap(4).p(6);
    for (int i = 0; i < 3; ++i)
      col.child(div().id("r" + std::to_string(i)).h(20).rounded(4).bg(rgb(0x3a5a7a)).px(4).text_color(white())
                    .child("linha " + std::to_string(i == 0 ? first : i)));
    auto last = div().id("new").h(20).rounded(4).bg(rgb(0x9a6a3a)).px(4).text_color(white()).child("nova mensagem");
    col.child(entering ? entrance(std::move(last), "in-new", {320ms, ease_out_cubic, 8}) : AnyElement(std::move(last)));
    return col;
  }
};

// A neighbour whose notify makes the window build a frame (the rows' view is then kept).
struct Ticker {
  int n = 0;
  AnyElement render(Window&, Context<Ticker>&) {
    return div().w(60).h(24).bg(rgb(0x204060)).text_color(white()).child(std::to_string(n));
  }
};

struct Holder {
  Entity<Rows> rows;
  Entity<Ticker> ticker;
  int renders = 0;
  AnyElement render(Window&, Context<Holder>&) {
    ++renders;
    return div().size_full().bg(rgb(0x181818)).p(8).flex_row().gap(8).child(div().w(180).child(view(rows)))
        .child(view(ticker));
  }
};

struct Scene {
  Entity<Rows> rows;
  Entity<Ticker> ticker;
  TestWindow w;
  Entity<Holder> holder;
};

// The window's root view, when the holder is to be a view like any other.
struct Top {
  Entity<Holder> holder;
  AnyElement render(Window&, Context<Top>&) { return div().size_full().child(view(holder)); }
};

Scene open_scene(TestApp& t, bool entering, bool caching = true, bool topped = false) {
  App& app = t.app();
  auto rows = app.new_entity<Rows>(Rows{entering});
  auto ticker = app.new_entity<Ticker>();
  auto holder = app.new_entity<Holder>(Holder{rows, ticker});
  auto top = app.new_entity<Top>(Top{holder});
  TestWindow w = t.open_window({320, 140}, [holder, top, topped](Window&, App&) {
    return topped ? AnyView(top) : AnyView(holder);
  });
  w.window().set_view_caching(caching);
  w.draw();
  return {rows, ticker, std::move(w), holder};
}

// Each step is drawn the cheap way (a paint frame, or a frame that keeps the rows' view while a
// neighbour changes) and compared with a window that renders every view afresh at that instant.
TEST(Entrance, StepsRepaintOnlyTheMotionAndMatchAFreshRender) {
  struct Case {
    const char* name;
    bool neighbour_notifies;  // build frames that keep the rows' view, not paint frames
  } cases[] = {{"paint frames", false}, {"kept view", true}};
  for (const Case& c : cases) {
    TestApp t;
    Scene s = open_scene(t, true);
    Scene fresh = open_scene(t, true, false);
    const Bounds place = s.w.bounds_of("new");
    const int renders = s.rows.read(t.app()).renders;
    const uint64_t paints = s.w.window().paint_frame_count();
    for (int step = 0; step < 24; ++step) {
      if (c.neighbour_notifies)
        s.ticker.update(t.app(), [](Ticker& k, Context<Ticker>& cx) {
          ++k.n;
          cx.notify();
        });
      t.advance(10ms);
      if (c.neighbour_notifies) {
        fresh.ticker.update(t.app(), [](Ticker& k, Context<Ticker>& cx) {
          ++k.n;
          cx.notify();
        });
      }
      fresh.w.draw();
      ASSERT_EQ(s.w.image(), fresh.w.image()) << c.name << " step " << step;
      EXPECT_EQ(s.w.bounds_of("new"), place) << c.name << ": laid out at its place throughout";
    }
    EXPECT_EQ(s.rows.read(t.app()).renders, renders) << c.name << ": the rows' view was not rendered for the motion";
    if (!c.neighbour_notifies) EXPECT_GE(s.w.window().paint_frame_count() - paints, 20u) << c.name;
    else EXPECT_GE(s.w.window().kept_view_count(), 1u) << c.name;
  }
}

// The rows rendering again while their last row enters: the view around them is kept around
// them (the motion is theirs to paint), and each frame matches a window rendering every view.
TEST(Entrance, TheViewAroundRowsRenderingMidMotionIsKeptAroundThem) {
  TestApp t;
  App& app = t.app();
  Scene s = open_scene(t, true, true, true);
  Scene fresh = open_scene(t, true, false, true);
  const int holder = s.holder.read(app).renders, rows = s.rows.read(app).renders;
  for (int step = 0; step < 6; ++step) {
    for (Scene* sc : {&s, &fresh})
      sc->rows.update(app, [](Rows& r, Context<Rows>& cx) {
        ++r.first;
        cx.notify();
      });
    t.advance(20ms);
    s.w.draw_if_needed();
    fresh.w.draw();
    ASSERT_EQ(s.w.image(), fresh.w.image()) << "step " << step;
    EXPECT_GT(s.w.window().kept_around_count(), 0u) << "step " << step;
  }
  EXPECT_EQ(s.rows.read(app).renders, rows + 6);
  EXPECT_EQ(s.holder.read(app).renders, holder) << "the view around the moving rows rendered";
}

// Once over, the window draws the element as if it never moved, and stops asking for frames.
TEST(Entrance, EndsOnThePixelsOfTheElementWithoutIt) {
  TestApp t;
  Scene s = open_scene(t, true);
  Scene still = open_scene(t, false);
  EXPECT_NE(s.w.image(), still.w.image()) << "the first step is not the end state";
  const int renders = s.rows.read(t.app()).renders;
  for (int i = 0; i < 40 && s.w.window().needs_frame(); ++i) t.advance(16ms);
  EXPECT_FALSE(s.w.window().needs_frame());
  EXPECT_EQ(s.rows.read(t.app()).renders, renders + 1) << "rendered once, when the motion ended";
  EXPECT_EQ(s.w.image(), still.w.image());
  const uint64_t frames = s.w.window().frame_count() + s.w.window().paint_frame_count();
  t.advance(1s);
  EXPECT_EQ(s.w.window().frame_count() + s.w.window().paint_frame_count(), frames);
}

TEST(Entrance, ReducedMotionShowsTheEndStateAtOnce) {
  TestApp t;
  t.app().set_reduced_motion(true);
  Scene s = open_scene(t, true);
  Scene still = open_scene(t, false);
  EXPECT_EQ(s.w.image(), still.w.image());
  EXPECT_FALSE(s.w.window().needs_frame());
}

}  // namespace
}  // namespace gui
