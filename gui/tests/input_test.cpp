// Mouse input: hover, press and group states, clicks, phases, press outside, scrolling.
#include <gtest/gtest.h>

#include "gui/src/wheel_hover.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

using test::open_probe;
using test::Probe;

// Pixels read back from a drawn frame are compared exactly with to_rgba() of these, so each stands
// for one state a box can be painted in.
const Hsla kRed = rgb(0xff0000), kBlue = rgb(0x0000ff), kGreen = rgb(0x00ff00);

TEST(Hover, HoverStyleChangesPaintAndLayout) {
  TestApp t;
  auto w = open_probe(t, {200, 200}, [](Window&, Context<Probe>&) {
    // The hover style changes size and margin as well as colour, so entering the tile has to lay
    // the frame out again, not just repaint it.
    return div().size_full().flex_col().items_center().child(
        div().id("tile").size(64).mt(4).bg(kRed).cursor_pointer().hover([](StyleEdit& s) {
          s.size(66).mt(3).bg(kBlue);
        }));
  });
  // Centred in 200 px: (200 - 64) / 2 = 68 from the left, and 4 down from the margin.
  EXPECT_EQ(w.bounds_of("tile"), (Bounds{{68, 4}, {64, 64}}));
  EXPECT_EQ(w.pixel({100, 30}), kRed.to_rgba());
  w.move_to("tile");
  // The hovered tile is centred anew, (200 - 66) / 2 = 67, with its margin now 3. The probed pixel
  // (100, 30) lies inside the tile at both sizes, so only its colour can differ.
  EXPECT_EQ(w.bounds_of("tile"), (Bounds{{67, 3}, {66, 66}}));
  EXPECT_EQ(w.pixel({100, 30}), kBlue.to_rgba());
  EXPECT_EQ(w.window().current_cursor(), Cursor::PointingHand);
  w.move_to(Point{5, 150});
  EXPECT_EQ(w.pixel({100, 30}), kRed.to_rgba());
  // With no element under the pointer asking for a cursor the window reports none at all, rather
  // than some default shape.
  EXPECT_EQ(w.window().current_cursor(), std::nullopt);
}

TEST(Hover, GroupHoverRecolorsChildrenAndInheritedText) {
  TestApp t;
  auto w = open_probe(t, {200, 100}, [](Window&, Context<Probe>&) {
    // The padding of 10 puts the inner box at 10 to 30 on both axes, so pixel (15, 15) samples the
    // child while (80, 80) touches only the group around it.
    return div().size_full().flex_row().child(
        div().id("btn").group("btn-x").size(100).p(10).text_color(kRed).child(
            div().id("inner").size(20).bg(kGreen).group_hover("btn-x", [](StyleEdit& s) { s.bg(kBlue); })));
  });
  EXPECT_EQ(w.pixel({15, 15}), kGreen.to_rgba());
  w.move_to(Point{80, 80});  // inside the group, outside the child
  EXPECT_EQ(w.pixel({15, 15}), kBlue.to_rgba());
  w.leave();
  EXPECT_EQ(w.pixel({15, 15}), kGreen.to_rgba());
}

TEST(Hover, EnterAndLeaveEventsAndOcclusion) {
  TestApp t;
  std::vector<std::string> log;
  // The cover spans x 50 to 150 over a box spanning 0 to 100. At x = 70 both contain the point and
  // the occluding one takes it; at x = 20 only the lower box is there.
  auto w = open_probe(t, {200, 100}, [&](Window&, Context<Probe>&) {
    return div().size_full().relative()
        .child(div().id("under").size(100).on_hover([&](bool h, Window&, App&) { log.push_back(h ? "enter" : "leave"); })
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("under clicked"); }))
        .child(div().id("cover").absolute().left(50).top(0).size(100).occlude());
  });
  w.move_to(Point{20, 20});
  w.move_to(Point{70, 20});  // under the occluding cover
  w.click(Point{70, 20});
  // No move comes before this click, yet the log gains a second "enter": click() brings the
  // pointer to its point first. The click at x = 70 adds nothing, since the cover receives it.
  w.click(Point{20, 20});
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave", "enter", "under clicked"}));
}

TEST(Press, ActiveStyleWhilePressed) {
  TestApp t;
  auto w = open_probe(t, {100, 100}, [](Window&, Context<Probe>&) {
    // The box shrinks from 50 to 40 while pressed. The press point (10, 10) is inside both sizes,
    // so the pointer stays on the element throughout.
    return div().size_full().child(div().id("b").size(50).bg(kRed).active([](StyleEdit& s) { s.bg(kBlue).size(40); }));
  });
  w.mouse_down({10, 10});
  EXPECT_EQ(w.pixel({10, 10}), kBlue.to_rgba());
  EXPECT_EQ(w.bounds_of("b").size, (Size{40, 40}));
  w.mouse_up({10, 10});
  EXPECT_EQ(w.pixel({10, 10}), kRed.to_rgba());
}

TEST(Click, PressAndReleaseOnTheSameElementOnly) {
  TestApp t;
  std::vector<std::string> log;
  auto w = open_probe(t, {200, 100}, [&](Window&, Context<Probe>&) {
    // The returned listener outlives this call and runs when a click is dispatched, after the
    // render callback has returned. It therefore copies the name and refers only to the log, which
    // belongs to the test.
    auto rec = [&](std::string name) {
      return [&log, name](const ClickEvent& e, Window&, App&) {
        log.push_back(name + " x" + std::to_string(e.click_count) + (e.is_right() ? " right" : ""));
      };
    };
    return div().size_full().flex_row()
        .child(div().id("a").size(100).on_click(rec("a")).on_right_click(rec("a")))
        .child(div().id("b").size(100).on_click(rec("b")));
  });
  w.click("a");
  w.mouse_down(w.center_of("a"));
  w.mouse_up(w.center_of("b"));  // dragged away: no click anywhere
  w.click("b", MouseButton::Right);  // b has no right-click listener
  w.click("a", MouseButton::Right);
  // Of the four gestures two are logged: the drag ends on another element, and the right click on
  // b must not reach its ordinary click listener. The last entry counts x1, so the earlier left
  // presses on a do not add to a right click.
  EXPECT_EQ(log, (std::vector<std::string>{"a x1", "a x1 right"}));
}

TEST(Click, ClickCountForDoubleClicks) {
  TestApp t;
  std::vector<int> counts;
  auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
    return div().id("a").size_full().on_click([&](const ClickEvent& e, Window&, App&) { counts.push_back(e.click_count); });
  });
  w.click("a");
  w.click("a");
  // The first two clicks come with no time between them and count 1 then 2. Two seconds end the
  // series, so the third starts again at 1.
  t.advance(std::chrono::seconds(2));
  w.click("a");
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

TEST(Dispatch, CaptureThenBubbleAndStopPropagation) {
  struct Case {
    const char* stop_at;
    std::vector<std::string> want;
  };
  for (const Case& c : std::vector<Case>{
           {"", {"outer capture", "inner capture", "inner bubble", "outer bubble"}},
           {"inner capture", {"outer capture", "inner capture"}},
           {"outer capture", {"outer capture"}},
           {"inner bubble", {"outer capture", "inner capture", "inner bubble"}},
       }) {
    TestApp t;
    std::vector<std::string> log;
    auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
      auto rec = [&](std::string name) {
        // The name is logged before the stop, so the listener that stops is the last entry
        // expected in each case.
        return [&log, name, stop = std::string(c.stop_at)](const MouseDownEvent&, Window& win, App&) {
          log.push_back(name);
          if (name == stop) win.stop_propagation();
        };
      };
      return div().id("outer").size_full().capture_mouse_down(MouseButton::Left, rec("outer capture"))
          .on_mouse_down(MouseButton::Left, rec("outer bubble"))
          .child(div().id("inner").size(50).capture_mouse_down(MouseButton::Left, rec("inner capture"))
                     .on_mouse_down(MouseButton::Left, rec("inner bubble")));
    });
    w.mouse_down({10, 10});
    EXPECT_EQ(log, c.want) << "stop at " << c.stop_at;
  }
}

TEST(Dispatch, NestedClicksBubbleUnlessStopped) {
  TestApp t;
  std::vector<std::string> log;
  bool stop = false;
  auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
    return div().id("outer").size_full().on_click([&](const ClickEvent&, Window&, App&) { log.push_back("outer"); })
        .child(div().id("inner").size(50).on_click([&](const ClickEvent&, Window& win, App&) {
          log.push_back("inner");
          // The flag is read when the click arrives, not when the element is built, so the test
          // can change it between clicks without drawing again.
          if (stop) win.stop_propagation();
        }));
  });
  w.click("inner");
  stop = true;
  w.click("inner");
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer", "inner"}));
}

TEST(Dispatch, PressOutsideRunsBeforeTheClickElsewhere) {
  TestApp t;
  std::vector<std::string> log;
  auto w = open_probe(t, {200, 100}, [&](Window&, Context<Probe>&) {
    return div().size_full().flex_row()
        .child(div().id("menu").size(100).on_mouse_down_out([&](const MouseDownEvent&, Window&, App&) { log.push_back("menu: outside"); }))
        .child(div().id("other").size(100)
                   .on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, Window&, App&) { log.push_back("other: down"); })
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("other: click"); }));
  });
  // This press lands inside the menu, so its outside listener stays silent and the log is still
  // empty before the next click.
  w.click("menu");
  w.click("other");
  // The outside listener runs on the press, ahead of the pressed element's own listener, and the
  // click follows only on release. A menu can thus close before whatever was pressed reacts.
  EXPECT_EQ(log, (std::vector<std::string>{"menu: outside", "other: down", "other: click"}));
}

// State held in an entity, so that the test can take the list out of the tree and put it back
// between frames.
struct ScrollPage {
  bool show_list = true;
};

TEST(Scroll, OffsetsKeptPerIdAndDroppedWithTheElement) {
  TestApp t;
  auto page = t.app().new_entity<ScrollPage>();
  Entity<Probe> probe;
  auto w = open_probe(t, {100, 100}, [page](Window&, Context<Probe>& cx) {
    Div root = div().size_full().flex_col();
    if (page.read(cx).show_list) {
      Div list = div().id("list").flex_col().size_full().overflow_y_scroll();
      // Without flex_shrink_0 the ten rows could be squeezed into the 100 px of view, leaving
      // nothing to scroll.
      for (int i = 0; i < 10; ++i) list.child(div().id(element_id("row-", i)).h(30).flex_shrink_0());
      root.child(std::move(list));
    }
    return root;
  }, &probe);
  w.scroll("list", {0, 50});
  EXPECT_EQ(w.window().scroll_offset("list")->y, 50);
  // Row 2 starts at 2 x 30 = 60 in the content, less the offset of 50.
  EXPECT_EQ(w.bounds_of("row-2").origin.y, 10);
  w.scroll("list", {0, 1000});
  EXPECT_EQ(w.window().scroll_offset("list")->y, 200);  // 300 of content in 100 of view
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_EQ(w.window().scroll_offset("list")->y, 200);  // kept across frames
  auto toggle = [&](bool v) {
    page.update(t.app(), [v](ScrollPage& p, Context<ScrollPage>& cx) {
      p.show_list = v;
      cx.notify();
    });
    // Drawing inside each toggle gives a frame in which the list is absent. Two changes with no
    // draw between them would never show the window a tree without it, and the offset would have
    // no reason to be dropped.
    w.draw_if_needed();
  };
  toggle(false);
  toggle(true);
  // The list returns under the same id but starts at the top: the old offset of 200 went with the
  // frame that lacked it.
  EXPECT_EQ(w.window().scroll_offset("list")->y, 0);
  EXPECT_EQ(w.bounds_of("row-2").origin.y, 60);
}

TEST(Scroll, WheelListenerCanStopTheScroll) {
  TestApp t;
  int wheel = 0;
  auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
    Div list = div().id("list").flex_col().size_full().overflow_y_scroll().on_scroll_wheel(
        [&](const ScrollWheelEvent&, Window& win, App&) {
          ++wheel;
          win.stop_propagation();
        });
    for (int i = 0; i < 10; ++i) list.child(div().h(30).flex_shrink_0());
    return list;
  });
  w.scroll("list", {0, 40});
  EXPECT_EQ(wheel, 1);
  // The content is 300 px in a view of 100, so there was room to move by 40. The offset stays 0
  // because the listener runs before the container scrolls and stops the event.
  EXPECT_EQ(w.window().scroll_offset("list")->y, 0);
}

// Rows carried under a still pointer by the wheel are not entered while it moves: the hovered
// row leaves with the first step, nothing is hovered until the wheel rests, then the row under
// the pointer is entered once, its listener told the wheel brought it there. A pointer move
// ends the hold at once; a wheel nothing takes holds nothing.
TEST(Scroll, HoverIsHeldWhileTheWheelMovesRowsUnderAStillPointer) {
  TestApp t;
  std::vector<std::string> log;
  auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
    Div root = div().size_full().flex_col();
    Div list = div().id("list").flex_col().w_full().h(80).overflow_y_scroll();
    for (int i = 0; i < 10; ++i)
      list.child(div().id(element_id("row-", i)).h(30).flex_shrink_0().on_hover([&log, i](bool h, Window& win, App&) {
        log.push_back((h ? "enter " : "leave ") + std::to_string(i) + (hover_after_wheel(win) ? " rest" : ""));
      }));
    root.child(std::move(list)).child(div().id("below").h(20).on_scroll_wheel([](const ScrollWheelEvent&, Window&, App&) {}));
    return root;
  });
  w.move_to(Point{50, 45});  // row 1
  EXPECT_EQ(log, (std::vector<std::string>{"enter 1"}));
  log.clear();
  const uint64_t frames = w.window().frame_count();
  for (int step = 0; step < 3; ++step) {
    w.scroll("list", {0, 30});
    // A pause of 60 ms is shorter than the wheel's rest, so the hold lasts from one step to the
    // next and the rows passing by are never entered.
    t.advance(std::chrono::milliseconds(60));
  }
  EXPECT_EQ(w.window().scroll_offset("list")->y, 90);
  EXPECT_EQ(log, (std::vector<std::string>{"leave 1"}));
  EXPECT_TRUE(hover_held_by_wheel(w.window()));
  EXPECT_EQ(w.window().frame_count() - frames, 3u);  // one frame a step
  t.advance(kWheelRest);
  EXPECT_FALSE(hover_held_by_wheel(w.window()));
  // The pointer at y = 45 plus the offset of 90 is 135 in the content, which is row 4 (120 to
  // 150). Rows 2 and 3 passed under it without an event.
  EXPECT_EQ(log, (std::vector<std::string>{"leave 1", "enter 4 rest"}));

  log.clear();
  w.scroll("list", {0, 30});
  w.move_to(Point{50, 46});
  // The offset is now 120, so y = 46 is 166 in the content, row 5. The entry lacks "rest" because
  // the pointer's move ended the hold, not the wheel's pause.
  EXPECT_EQ(log, (std::vector<std::string>{"leave 4", "enter 5"}));
  EXPECT_FALSE(hover_held_by_wheel(w.window()));

  w.move_to("below");
  // Moving down to the lower box makes row 5 leave; clearing afterwards keeps that out of the
  // check that the wheel itself logs nothing.
  log.clear();
  w.scroll("below", {0, 30});  // its listener neither stops nor scrolls anything
  EXPECT_FALSE(hover_held_by_wheel(w.window()));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Click, RunClicksReportTheRunUnderThePointer) {
  TestApp t;
  std::vector<size_t> clicked;
  const std::string s = "veja o link aqui";
  TextRun link;
  // The run covers offsets 7 to 11 of the string. It is the only run passed in, so a click on it
  // reports index 0.
  link.start = s.find("link");
  link.length = 4;
  link.underline = true;
  auto w = test::open_probe(t, {300, 40}, [&](Window&, Context<test::Probe>&) {
    return div().id("p").size_full().font_family("DejaVu Sans").child(
        styled_text(s, {link}).on_run_click([&](size_t run, const ClickEvent&, Window&, App&) { clicked.push_back(run); }));
  });
  TextSystem& ts = text_system();
  ResolvedTextStyle st;
  st.family = "DejaVu Sans";
  // The text is measured in the same font family as the element, so the click can aim halfway
  // between the widths before and after "link", the middle of the word, without fixed glyph sizes.
  float before = ts.shape("veja o ", st, {}, std::nullopt)->size.width;
  float with_link = ts.shape("veja o link", st, {}, std::nullopt)->size.width;
  w.click(Point{(before + with_link) / 2, 8});
  w.click(Point{2, 8});  // plain text: no run
  EXPECT_EQ(clicked, (std::vector<size_t>{0}));
}

// A window closed while the wheel held its hover takes the hold and its rest timer with it:
// the next window (often at the same address) starts unheld, and the old timer never runs.
TEST(Scroll, AClosedWindowsWheelHoldDoesNotReachTheNextWindow) {
  TestApp t;
  auto rows = [](Window&, Context<Probe>&) {
    Div list = div().id("list").flex_col().w_full().h(80).overflow_y_scroll();
    for (int i = 0; i < 10; ++i) list.child(div().id(element_id("row-", i)).h(30).flex_shrink_0().on_hover([](bool, Window&, App&) {}));
    return div().size_full().child(std::move(list));
  };
  // Taken before any window opens, as the baseline the count must return to once the window is
  // closed.
  const size_t idle = t.app().pending_timers();
  // Kept only to compare addresses; it is not dereferenced after the window closes.
  const Window* first = nullptr;
  {
    auto w = open_probe(t, {100, 100}, rows);
    first = &w.window();
    w.move_to(Point{50, 45});
    w.scroll("list", {0, 30});
    ASSERT_TRUE(hover_held_by_wheel(w.window()));
    // Closed explicitly while the hold is still on, with no time advanced since the wheel moved,
    // so the rest timer is still pending at this moment.
    t.app().close_window(w.window());
  }
  EXPECT_EQ(t.app().pending_timers(), idle) << "the rest timer went with the window";
  auto w = open_probe(t, {100, 100}, rows);
  // Reuse of the address is up to the allocator, so a different one is only reported. The checks
  // below must hold either way.
  if (&w.window() != first) std::printf("(the next window was made elsewhere)\n");
  EXPECT_FALSE(hover_held_by_wheel(w.window()));
  w.move_to(Point{50, 45});
  EXPECT_FALSE(hover_held_by_wheel(w.window()));
  // Passes the time at which a timer left over from the first window would have run, before the
  // second window starts a hold of its own.
  t.advance(kWheelRest);
  w.scroll("list", {0, 30});
  EXPECT_TRUE(hover_held_by_wheel(w.window())) << "its own wheel holds it";
  t.advance(kWheelRest);
  EXPECT_FALSE(hover_held_by_wheel(w.window()));
}

}  // namespace
}  // namespace gui
