// Layout of kept views around a ticking one: a frame where one nested view changes (a clock in a
// header) renders that view alone and keeps a large sibling (a stage of cards laid out by its
// content), and it draws, places, damages and hit-tests what a window rendering every view does,
// through ticks and after a resize that lays the sibling out again.
#include <gtest/gtest.h>

#include <string>

#include "gui/src/layout.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

namespace gui {
using gui::test::differing_pixels;

namespace {

// The header's clock: its text, and so its width, changes each tick.
struct Clock {
  int seconds = 5;
  int renders = 0;
  AnyElement render(Window&, Context<Clock>&) {
    ++renders;
    return div().id("clock").flex_row().items_center().gap(4).px(6).h(22).rounded(6).bg(rgb(0x304050))
        .child(div().size(8).rounded(4).bg(rgb(0x40c060)))
        .child(std::string(size_t(1 + seconds % 3), '1') + ":" + std::to_string(seconds));
  }
};

// A stage of cards laid out by content: rows that wrap, each card a column of wrapping text.
struct Stage {
  int cards = 2;
  int renders = 0;
  std::shared_ptr<int> clicks = std::make_shared<int>(0);
  AnyElement render(Window&, Context<Stage>&) {
    ++renders;
    auto grid = div().id("stage").flex_row().flex_wrap().gap(6).p(6).min_w(0);
    for (int i = 0; i < cards; ++i)
      grid.child(div().id("card" + std::to_string(i)).flex_col().gap(2).p(4).min_w(60).max_w(140).flex_grow(1)
                     .bg(rgb(0x282828)).rounded(4)
                     .on_click([c = clicks](const ClickEvent&, Window&, App&) { ++*c; })
                     .child("pessoa " + std::to_string(i))
                     .child(div().text_size(10).child("um texto que quebra em linhas " + std::string(size_t(i % 4), 'x'))));
    return grid;
  }
};

// The room: a header holding the clock beside a title, the stage under it sized by its content
// (so the boxes above the clock ask it several sizes), a side column.
// With `spacer`, a `flex_1` box between the title and the clock takes up what the clock leaves,
// so it changes width with every tick: an empty one (1) or one that paints a bar (2).
// With `by_content`, the room is a row of no set height whose column grows into the width its
// content leaves: that column, new each tick, asks the box holding the stage more sizes a pass
// (with and without a definite width and height) than a box's own memo slots hold.
struct Room {
  Entity<Clock> clock;
  Entity<Stage> stage;
  int spacer = 0;
  bool by_content = false;
  int renders = 0;
  AnyElement render(Window&, Context<Room>&) {
    ++renders;
    auto header = div().id("header").flex_row().items_center().gap(8).px(8).py(4);
    if (!spacer) header.justify_between();
    header.child(div().id("title").child("sala de voz"));
    if (spacer == 1) header.child(div().flex_1());
    if (spacer == 2) header.child(div().flex_1().h(4).bg(rgb(0x806040)));
    header.child(view(clock));
    if (by_content)
      return div().flex_row()
          .child(div().flex_col().flex_grow(1).child(std::move(header)).child(div().flex_row().flex_1().child(view(stage))))
          .child(div().id("side").w(pct(25)).max_w(120).flex_col().p(4).child("lado"));
    return div().flex_col().size_full().min_h(0)
        .child(std::move(header))
        .child(div().flex_row().gap(6)
                   .child(div().flex_col().child(div().flex_col().max_w(300).child(view(stage))))
                   .child(div().id("side").w(pct(25)).max_w(120).flex_col().p(4).child("lado")));
  }
};

// A tooltip over the rail's button: laid out each frame in an engine of its own.
struct Tip {
  AnyElement render(Window&, Context<Tip>&) {
    return div().id("tip").p(6).bg(rgb(0xffffff)).text_color(black()).child("sair da sala");
  }
};

// The window's root renders every frame, as an app's shell does.
struct Shell {
  Entity<Room> room;
  AnyElement render(Window&, Context<Shell>&) {
    return div().size_full().flex_row().bg(rgb(0x141414)).text_color(rgb(0xe0e0e0)).font_family("DejaVu Sans")
        .child(div().id("rail").w(40).flex_col().gap(4).p(4).child(
            div().id("rail-button").size(32).rounded(8).bg(rgb(0x505080)).tooltip([](Window&, App& app) {
              return AnyView(app.new_entity<Tip>());
            })))
        .child(div().flex_1().min_w(0).flex_col().child(view(room)));
  }
};

struct Win {
  Entity<Clock> clock;
  Entity<Stage> stage;
  Entity<Room> room;
  TestWindow w;
};

Win open_room(TestApp& t, int cards, bool caching, Size size = {420, 300}, int spacer = 0, bool by_content = false) {
  App& app = t.app();
  auto clock = app.new_entity<Clock>();
  auto stage = app.new_entity<Stage>(Stage{cards});
  auto room = app.new_entity<Room>(Room{clock, stage, spacer, by_content});
  auto shell = app.new_entity<Shell>(Shell{room});
  TestWindow w = t.open_window(size, [shell](Window&, App&) { return AnyView(shell); });
  w.window().set_view_caching(caching);
  w.draw();
  return {clock, stage, room, std::move(w)};
}

void tick(App& app, Win& r) {
  r.clock.update(app, [](Clock& c, Context<Clock>& cx) { ++c.seconds, cx.notify(); });
  r.w.draw_if_needed();
}

TEST(KeptLayout, AKeptStageDrawsHitsAndResizesAsRenderingEveryView) {
  TestApp t;
  App& app = t.app();
  Win kept = open_room(t, 12, true), all = open_room(t, 12, false);
  auto same = [&](const char* what) {
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << what;
    for (const char* id : {"header", "title", "clock", "stage", "card0", "card7", "card11", "side", "rail"})
      EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << what << ": " << id;
  };
  const int stage_renders = kept.stage.read(app).renders;
  for (int i = 0; i < 4; ++i) {
    tick(app, kept), tick(app, all);
    same("a tick");
  }
  EXPECT_EQ(kept.stage.read(app).renders, stage_renders) << "kept through the ticks";
  EXPECT_EQ(kept.clock.read(app).renders, all.clock.read(app).renders);
  // What changed is the clock's box, never the cards.
  ASSERT_FALSE(kept.w.window().last_damage().empty());
  for (const QRect& r : kept.w.window().last_damage())
    EXPECT_LT(r.bottom(), int(kept.w.window().element_bounds("card0")->top())) << "damage reaches into the stage";
  kept.w.click("card7");
  EXPECT_EQ(*kept.stage.read(app).clicks, 1) << "the kept cards still take clicks";

  // Narrower: the stage's cards wrap again, so it is laid out (and rendered) anew.
  const uint64_t before = LayoutEngine::uncached_passes();
  for (Win* r : {&kept, &all}) r->w.window().set_test_size({300, 320}, 1), r->w.draw();
  EXPECT_GT(LayoutEngine::uncached_passes() - before, 24u) << "the stage's cards measured again";
  EXPECT_GT(kept.stage.read(app).renders, stage_renders);
  same("after a resize");
  tick(app, kept), tick(app, all);
  same("a tick at the new size");
  kept.w.click("card11");
  EXPECT_EQ(*kept.stage.read(app).clicks, 2);
}

// A spacer that gives the clock its room changes width with each tick: the frame is still built
// once (the room and the stage kept, the clock rendered alone) and comes out as a window
// rendering every view. A spacer that paints is no such box: the room renders around it.
TEST(KeptLayout, ASpacerBesideATickingClockKeepsTheRoomInOneBuild) {
  for (int spacer : {1, 2}) {
    SCOPED_TRACE(spacer == 1 ? "an empty spacer" : "a spacer that paints");
    TestApp t;
    App& app = t.app();
    Win kept = open_room(t, 12, true, {420, 300}, spacer), all = open_room(t, 12, false, {420, 300}, spacer);
    const int room_renders = kept.room.read(app).renders, stage_renders = kept.stage.read(app).renders;
    std::optional<Bounds> clock_was = kept.w.window().element_bounds("clock");
    for (int i = 0; i < 4; ++i) {
      const int clock_renders = kept.clock.read(app).renders;
      tick(app, kept), tick(app, all);
      EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << "tick " << i;
      for (const char* id : {"header", "title", "clock", "stage", "card0", "card11"})
        EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << "tick " << i << ": " << id;
      if (spacer == 1) { EXPECT_EQ(kept.clock.read(app).renders, clock_renders + 1) << "one build: the clock renders once"; }
    }
    EXPECT_NE(kept.w.window().element_bounds("clock"), clock_was) << "the clock's width moved the spacer";
    if (spacer == 1) {
      EXPECT_EQ(kept.room.read(app).renders, room_renders) << "the room is kept around the clock";
      EXPECT_EQ(kept.stage.read(app).renders, stage_renders);
    } else {
      EXPECT_GT(kept.room.read(app).renders, room_renders) << "the painted spacer's bar moves with the clock";
    }
    kept.w.click("card11");
    EXPECT_EQ(*kept.stage.read(app).clicks, 1);
  }
}

// A tick renders the clock alone and measures only the clock and the boxes above it: a stage of
// 24 cards costs the tick no more layout passes than one of 12, and neither the room nor the
// stage renders. A tooltip showing is laid out each frame in an engine put in the place of the
// window's, which is moved aside and back: it adds its own few boxes to a tick and nothing
// else, so what the window's engine keeps from one tick to the next outlives the swap.
TEST(KeptLayout, ATickLaysOutTheClockAloneWhateverTheStagesSize) {
  TestApp t;
  App& app = t.app();
  uint64_t passes[2][2][2] = {};  // [the room sized by content][a tooltip showing][12 cards, 24]
  for (int by_content = 0; by_content < 2; ++by_content)
    for (int tip = 0; tip < 2; ++tip)
      for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(testing::Message() << (by_content ? "sized by content, " : "") << (tip ? "a tooltip showing, " : "")
                                        << (k ? 24 : 12) << " cards");
        Win r = open_room(t, k ? 24 : 12, true, {420, 300}, 0, by_content);
        if (tip) {
          r.w.move_to("rail-button");
          t.advance(std::chrono::milliseconds(600));
          ASSERT_TRUE(r.w.window().tooltip_visible());
        }
        for (int i = 0; i < 3; ++i) tick(app, r);
        const int room_renders = r.room.read(app).renders, stage_renders = r.stage.read(app).renders;
        const int clock_renders = r.clock.read(app).renders;
        const uint64_t p0 = LayoutEngine::uncached_passes();
        for (int i = 0; i < 4; ++i) tick(app, r);
        passes[by_content][tip][k] = LayoutEngine::uncached_passes() - p0;
        EXPECT_EQ(passes[by_content][tip][k] % 4, 0u) << "the ticks differ";
        passes[by_content][tip][k] /= 4;
        EXPECT_EQ(r.clock.read(app).renders, clock_renders + 4);
        EXPECT_EQ(r.room.read(app).renders, room_renders) << "the room is kept around the clock";
        EXPECT_EQ(r.stage.read(app).renders, stage_renders) << "the stage is kept";
        EXPECT_EQ(r.w.window().tooltip_visible(), bool(tip));
      }
  for (int by_content = 0; by_content < 2; ++by_content)
    for (int tip = 0; tip < 2; ++tip)
      EXPECT_EQ(passes[by_content][tip][0], passes[by_content][tip][1])
          << (by_content ? "sized by content, " : "") << (tip ? "a tooltip showing: " : "")
          << "the stage's boxes are measured again on a tick";
  // The tip's own boxes cost the same beside either room.
  const uint64_t tip_passes = passes[0][1][0] - passes[0][0][0];
  EXPECT_EQ(passes[1][1][0], passes[1][0][0] + tip_passes) << "a tooltip costs the window's engine what it kept";
  EXPECT_LE(tip_passes, 8u) << "the tip's three boxes";
  // The clock's chain (its text, the clock, the header, the column above the stage, the room,
  // the shell's boxes) and the tip: the column asking the stage's box afresh was 34.
  EXPECT_LE(passes[1][1][0], 30u);
}

}  // namespace
}  // namespace gui
