#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "gui/src/animation.hpp"
#include "gui/src/list.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

TEST(UniformList, RendersOnlyVisibleRowsAndKeepsItsOffset) {
  TestApp t;
  size_t rendered = 0;
  auto w = test::open_probe(t, {200, 300}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().flex_col().child(
        uniform_list("rows", 10000, [&](size_t b, size_t e, Window&, App&) {
          std::vector<AnyElement> out;
          for (size_t i = b; i < e; ++i) out.push_back(div().id(element_id("row-", i)).h(30).child(std::to_string(i)));
          rendered += e - b;
          return out;
        }).flex_1().min_h(0));
  });
  w.draw_if_needed();  // settles on the list's own height
  rendered = 0;
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_LE(rendered, 13u);  // 10 in view, plus overdraw
  EXPECT_TRUE(w.bounds("row-0"));
  EXPECT_FALSE(w.bounds("row-50"));
  w.scroll("rows", {0, 30 * 5000});
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 150000);
  ASSERT_TRUE(w.bounds("row-5000"));
  EXPECT_EQ(w.bounds_of("row-5000").origin.y, 0);
  EXPECT_FALSE(w.bounds("row-0"));
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 150000);
  w.scroll("rows", {0, 1e9f});
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 10000 * 30 - 300);
  EXPECT_TRUE(w.bounds("row-9999"));
}

TEST(UniformList, MeasuresRowZeroWhenNoHeightIsGiven) {
  TestApp t;
  auto w = test::open_probe(t, {200, 100}, [&](Window&, Context<test::Probe>&) {
    return uniform_list("rows", 100, [](size_t b, size_t e, Window&, App&) {
      std::vector<AnyElement> out;
      for (size_t i = b; i < e; ++i) out.push_back(div().id(element_id("r", i)).h(25).p(2));
      return out;
    }).size_full();
  });
  w.draw_if_needed();
  EXPECT_EQ(w.bounds_of("r3").origin.y, 75);
  EXPECT_FALSE(w.bounds("r10"));
}

// A list of keyed rows of varying heights in a 200 x 300 window.
struct KeyedList {
  TestApp t;
  std::vector<int> keys;
  ListState state;
  std::set<int> rendered;
  TestWindow w;
  explicit KeyedList(int count, ListState st)
      : state(std::move(st)), w(test::open_probe(t, {200, 300}, [this](Window&, Context<test::Probe>&) {
          return list(state, [this](size_t ix, Window&, App&) -> AnyElement {
                   int k = keys[ix];
                   rendered.insert(k);
                   return div().id(element_id("k", uint64_t(k))).h(float(20 + (k % 4) * 10));
                 })
              .id("msgs")
              .size_full();
        })) {
    for (int i = 0; i < count; ++i) keys.push_back(i);
    state.reset(keys.size());
    settle();
  }
  void settle() {
    w.window().refresh();
    for (int i = 0; i < 5 && w.draw_if_needed(); ++i) {
    }
  }
  void insert(size_t at, std::vector<int> ks, size_t remove = 0) {
    keys.erase(keys.begin() + ptrdiff_t(at), keys.begin() + ptrdiff_t(at + remove));
    keys.insert(keys.begin() + ptrdiff_t(at), ks.begin(), ks.end());
    state.splice(at, at + remove, ks.size());
    settle();
  }
  float top_of(int key) { return w.bounds_of(element_id("k", uint64_t(key))).top(); }
  float bottom_of(int key) { return w.bounds_of(element_id("k", uint64_t(key))).bottom(); }
};

TEST(List, SpliceBeforeTheTopItemKeepsWhatIsInView) {
  KeyedList l(200, ListState(0, ListAlignment::Top, 100));
  l.state.scroll_to({50, 7});
  l.settle();
  l.rendered.clear();
  EXPECT_FLOAT_EQ(l.top_of(50), -7);
  float y51 = l.top_of(51);
  l.insert(0, {1000, 1001, 1002});  // new items at the front
  EXPECT_FLOAT_EQ(l.top_of(50), -7);
  EXPECT_FLOAT_EQ(l.top_of(51), y51);
  EXPECT_EQ(l.state.logical_scroll_top().item_ix, 53u);
  l.insert(0, {2000}, 10);  // replace ten front items by one
  EXPECT_FLOAT_EQ(l.top_of(50), -7);
  EXPECT_EQ(l.state.logical_scroll_top().item_ix, 44u);
  // Only rows near the view were rendered. The overdraw either side is measured ahead (the new
  // front rows were rendered for that) but kept out of the frame's tree.
  EXPECT_FALSE(l.rendered.count(0));
  EXPECT_FALSE(l.rendered.count(199));
  EXPECT_FALSE(l.rendered.count(40));
  EXPECT_TRUE(l.state.item_height(48).has_value());
  EXPECT_FALSE(l.w.bounds(element_id("k", 48)).has_value());
  EXPECT_TRUE(l.w.bounds(element_id("k", 50)).has_value());
}

TEST(List, PinnedToTheEndFollowsAppendedItemsUntilScrolledUp) {
  KeyedList l(30, ListState());
  l.state.scroll_to_end();
  l.settle();
  EXPECT_FLOAT_EQ(l.bottom_of(29), 300);
  for (int k = 30; k < 40; ++k) {  // heights repeat, so the stack once fills the list exactly
    l.insert(l.keys.size(), {k});
    ASSERT_FLOAT_EQ(l.bottom_of(k), 300) << k;
    EXPECT_TRUE(l.state.at_end());
  }
  l.w.scroll("msgs", {0, -100});
  l.settle();
  EXPECT_FALSE(l.state.pinned_to_end());
  float y = l.top_of(35);
  l.insert(l.keys.size(), {40});
  EXPECT_FLOAT_EQ(l.top_of(35), y);
  EXPECT_FALSE(l.state.at_end());
  l.w.scroll("msgs", {0, 1e6f});  // back at the end: following again
  l.settle();
  EXPECT_TRUE(l.state.pinned_to_end());
  l.insert(l.keys.size(), {41});
  EXPECT_FLOAT_EQ(l.bottom_of(41), 300);
}

// The scrollbar's thumb, the one quad against the list's right edge 4 px wide.
std::optional<Bounds> thumb_of(TestWindow& w) {
  std::optional<Bounds> out;
  for (const Primitive& p : w.window().scene().primitives())
    if (const auto* q = std::get_if<QuadPrim>(&p); q && q->bounds.size.width == 4 && q->bounds.right() == 198)
      out = q->bounds;
  return out;
}

TEST(List, TheScrollbarFollowsEveryChangeOfTheMeasuredHeights) {
  // The overdraw measures every row, so the same rows measured from nothing (a reset at the
  // same top) put the thumb where the edited list's must be.
  KeyedList l(120, ListState(0, ListAlignment::Top, 10000));
  struct Step {
    const char* what;
    std::function<void(KeyedList&)> apply;
  };
  const std::vector<Step> steps = {
      {"scrolled", [](KeyedList& k) { k.state.scroll_to({60, 5}); }},
      {"front rows replaced", [](KeyedList& k) { k.insert(0, {1001, 1002, 1003}, 10); }},
      {"middle rows removed", [](KeyedList& k) { k.insert(40, {}, 7); }},
      {"rows appended", [](KeyedList& k) { k.insert(k.keys.size(), {2001, 2002, 2003, 2004, 2005}); }},
      {"rows measured again", [](KeyedList& k) { k.state.remeasure_items(20, 80); }},
      {"near the end", [](KeyedList& k) { k.state.scroll_to({k.keys.size() - 8, 0}); }},
  };
  for (const Step& step : steps) {
    step.apply(l);
    l.settle();
    const std::optional<Bounds> edited = thumb_of(l.w);
    const ListOffset top = l.state.logical_scroll_top();
    l.state.reset(l.keys.size());
    l.state.scroll_to(top);
    l.settle();
    const std::optional<Bounds> afresh = thumb_of(l.w);
    ASSERT_TRUE(edited && afresh) << step.what;
    EXPECT_NEAR(edited->top(), afresh->top(), 1e-3) << step.what;
    EXPECT_NEAR(edited->size.height, afresh->size.height, 1e-3) << step.what;
  }
}

TEST(List, ReportsTheVisibleRangeAndKeepsHeightsAsLaidOut) {
  KeyedList l(100, ListState(0, ListAlignment::Top, 0));
  std::vector<ListScrollEvent> events;
  l.state.set_scroll_handler([&](const ListScrollEvent& e, Window&, App&) { events.push_back(e); });
  l.w.scroll("msgs", {0, 45});  // keys 0..3 are 20, 30, 40, 50 px tall
  l.settle();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().visible_begin, 1u);
  EXPECT_EQ(events.back().count, 100u);
  EXPECT_FALSE(events.back().at_end);
  EXPECT_EQ(l.state.logical_scroll_top(), (ListOffset{1, 25}));
  EXPECT_EQ(l.state.item_height(3), 50.f);
  EXPECT_FALSE(l.state.item_height(99));
  size_t n = events.size();
  l.w.scroll("msgs", {0, 1});  // every wheel event is reported, even within one range
  l.settle();
  EXPECT_EQ(events.size(), n + 1);
  l.state.scroll_to({1000, 0});  // past the end clamps to the end
  l.settle();
  EXPECT_TRUE(events.back().at_end);
  EXPECT_EQ(events.back().visible_end, 100u);
  EXPECT_FLOAT_EQ(l.bottom_of(99), 300);
}

TEST(List, WrappedRowsAreMeasuredAgainAtTheListsOwnWidth) {
  TestApp t;
  ListState state(50, ListAlignment::Bottom, 100);
  state.scroll_to_end();
  auto w = test::open_probe(t, {1000, 600}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().font_family("DejaVu Sans").child(
        list(state, [](size_t i, Window&, App&) -> AnyElement {
          // A row whose text takes what is left beside an avatar: its width comes from the list.
          return div().id(element_id("m", i)).flex_row().child(div().size(10).flex_none())
              .child(div().flex_1().min_w(0).child("palavra palavra palavra palavra palavra " + std::to_string(i)));
        }).w(150).h(180));
  });
  for (int i = 0; i < 3; ++i) w.draw_if_needed();
  EXPECT_FLOAT_EQ(w.bounds_of("m49").bottom(), 180);
  EXPECT_GT(w.bounds_of("m49").size.height, 30);  // wrapped at 150 px, not at the window's width
}

// A view holding a list of rows of three heights, some of wrapping text, inside a root view.
struct Rows {
  ListState state;
  int renders = 0;
  AnyElement render(Window&, Context<Rows>&) {
    ++renders;
    return div().w(160).h(200).font_family("DejaVu Sans").child(
        list(state, [](size_t ix, Window&, App&) -> AnyElement {
          auto row = div().id(element_id("row-", ix)).flex_row().gap(4).child(div().size(12).flex_none());
          if (ix % 3 == 0) return std::move(row).child(div().flex_1().min_w(0).child("palavras que quebram a linha " + std::to_string(ix)));
          return std::move(row).h(ix % 3 == 1 ? 24 : 36);
        }).id("rows").size_full());
  }
};
struct RowsRoot {
  Entity<Rows> rows;
  AnyElement render(Window&, Context<RowsRoot>&) { return div().size_full().flex_row().child(view(rows)); }
};

// Three hundred such rows scrolled to the end, in a window of their own.
struct RowsWindow {
  TestApp t;
  App& app;
  ListState state;
  Entity<Rows> rows;
  Entity<RowsRoot> root;
  TestWindow w;
  RowsWindow()
      : app(t.app()), state(300), rows(make_rows(app, state)), root(app.new_entity<RowsRoot>(RowsRoot{rows})),
        w(t.open_window({240, 220}, [r = root](Window&, App&) { return AnyView(r); })) {}
  static Entity<Rows> make_rows(App& app, ListState& s) {
    s.scroll_to_end();
    return app.new_entity<Rows>(Rows{s});
  }
};

TEST(List, AScrollStepWhoseRowsKeepTheirHeightsRendersItsViewOnce) {
  RowsWindow f;
  App& app = f.app;
  ListState& state = f.state;
  Entity<Rows>& rows = f.rows;
  TestWindow& w = f.w;
  auto settle = [&] {
    int frames = 0;
    while (frames < 10 && w.draw_if_needed()) ++frames;
    return frames;
  };
  w.draw();
  settle();
  // Steps back into rows never laid out (measured on their own first), within one row, and
  // forward again over rows already laid out.
  const float steps[] = {-120, -120, -7, -300, 45, 200};
  for (float dy : steps) {
    const int before = rows.read(app).renders;
    const ListOffset top = state.logical_scroll_top();
    w.scroll("rows", {0, dy});
    settle();
    EXPECT_EQ(rows.read(app).renders - before, 1) << "step " << dy;
    EXPECT_NE(state.logical_scroll_top(), top) << "step " << dy;
  }
}

// A frame that keeps the list's view (its parent rendered again) leaves the list where it was:
// the next scroll step still moves its pixels rather than repainting the list.
TEST(List, AStepAfterAFrameThatKeptTheListsViewMovesItsPixels) {
  RowsWindow f;
  App& app = f.app;
  Entity<Rows>& rows = f.rows;
  Entity<RowsRoot>& root = f.root;
  TestWindow& w = f.w;
  for (int i = 0; i < 10 && w.draw_if_needed(); ++i) {
  }
  w.scroll("rows", {0, -40});
  EXPECT_FALSE(w.window().last_moved().isEmpty());
  const int renders = rows.read(app).renders;
  root.update(app, [](RowsRoot&, Context<RowsRoot>& cx) { cx.notify(); });
  w.draw();
  ASSERT_EQ(rows.read(app).renders, renders) << "the list's view was kept";
  w.scroll("rows", {0, -40});
  EXPECT_FALSE(w.window().last_moved().isEmpty());
}

// A step that keeps the rows in view moves them without measuring them again, and what is
// painted and hit moves with them.
TEST(List, AScrollStepMovesRowsWithoutMeasuringThemAgain) {
  TestApp t;
  ListState state(200);
  int clicked = -1;
  auto w = test::open_probe(t, {200, 300}, [&](Window&, Context<test::Probe>&) {
    return list(state, [&](size_t ix, Window&, App&) -> AnyElement {
             const int k = int(ix);
             return div()
                 .id(element_id("r", ix))
                 .flex_col().p(4).gap(2)
                 .on_click([&clicked, k](const ClickEvent&, Window&, App&) { clicked = k; })
                 .child(text("row " + std::to_string(ix)))
                 .child(div().flex_row().gap(4).child(text("a")).child(text("b c")));
           })
        .id("msgs")
        .size_full();
  });
  auto settle = [&] {
    for (int i = 0; i < 5 && w.draw_if_needed(); ++i) {
    }
  };
  settle();
  w.scroll("msgs", {0, 400});
  settle();
  const float top9 = w.bounds_of("r9").top();
  const uint64_t before = LayoutEngine::uncached_passes();
  w.scroll("msgs", {0, 3});
  const uint64_t measured = LayoutEngine::uncached_passes() - before;
  // The list and its column are laid out again; each row in view used to be, whole.
  EXPECT_LT(measured, 8u) << measured;
  EXPECT_FLOAT_EQ(w.bounds_of("r9").top(), top9 - 3);
  w.click(Point{100, w.bounds_of("r9").top() + 2});
  EXPECT_EQ(clicked, 9);
}

// Rows kept by their digest are laid out again, not rendered: a wheel step renders the rows it
// brings into view (measured first or not), a row whose digest moved renders alone, one holding
// an animation (which hands its content over) every time, and a kept row that moved is hit
// where it now is. With nothing kept every row renders, to the same pixels.
TEST(List, KeptRowsAreLaidOutAgainNotRendered) {
  TestApp t;
  ListState state(200);
  std::vector<int> renders(200, 0);
  std::vector<uint64_t> rev(200, 1);
  std::set<size_t> animated;
  int clicked = -1;
  Entity<test::Probe> probe;
  auto w = test::open_probe(
      t, {200, 300},
      [&](Window&, Context<test::Probe>&) {
        return list(state,
                    [&](size_t ix, Window&, App&) -> AnyElement {
                      ++renders[ix];
                      const int k = int(ix);
                      Div row = div().id(element_id("r", ix)).p(4).on_click([&clicked, k](const ClickEvent&, Window&, App&) {
                        clicked = k;
                      });
                      row.child(text("row " + std::to_string(ix) + " v" + std::to_string(rev[ix])));
                      if (!animated.count(ix)) return row;
                      return AnyElement(with_animation(std::move(row), element_id("a", ix), Animation{std::chrono::milliseconds(0)},
                                                       [](Div d, float) { return d; }));
                    })
            .keep_rows([&](size_t ix, Window&, App&) { return uint64_t(ix) << 32 | rev[ix]; })
            .id("msgs")
            .size_full();
      },
      &probe);
  auto settle = [&] {
    for (int i = 0; i < 5 && w.draw_if_needed(); ++i) {
    }
  };
  auto frame = [&] {
    probe.update(t.app(), [](test::Probe&, Context<test::Probe>& cx) { cx.notify(); });
    w.draw();
  };
  auto rendered = [&](const std::vector<int>& before) {
    std::set<size_t> out;
    for (size_t i = 0; i < renders.size(); ++i)
      if (renders[i] != before[i]) out.insert(i);
    return out;
  };
  settle();
  // Down into rows never laid out, then back over measured ones.
  for (float dy : {45.f, 60.f, 200.f, -90.f, -7.f}) {
    const auto [b0, e0] = state.visible_range();
    const std::vector<int> before = renders;
    w.scroll("msgs", {0, dy});
    settle();
    const auto [b1, e1] = state.visible_range();
    std::set<size_t> entering;
    for (size_t ix = b1; ix < e1; ++ix)
      if (ix < b0 || ix >= e0) entering.insert(ix);
    EXPECT_EQ(rendered(before), entering) << "step " << dy;
    for (size_t ix : entering) EXPECT_EQ(renders[ix] - before[ix], 1) << "step " << dy << ", row " << ix;
  }
  const auto [b, e] = state.visible_range();
  ASSERT_GT(e - b, 4u);
  const size_t kept = b + 2;
  w.click(element_id("r", kept));
  EXPECT_EQ(clicked, int(kept));

  std::vector<int> before = renders;
  ++rev[kept];
  frame();
  EXPECT_EQ(rendered(before), std::set<size_t>{kept});
  animated.insert(kept + 1);
  ++rev[kept + 1];
  for (int i = 0; i < 2; ++i) {
    before = renders;
    frame();
    EXPECT_EQ(rendered(before), std::set<size_t>{kept + 1}) << "frame " << i;
  }

  const QImage shown = w.image();
  before = renders;
  w.window().set_view_caching(false);
  frame();
  EXPECT_EQ(rendered(before).size(), e - b);
  EXPECT_TRUE(shown == w.image());
  w.window().set_view_caching(true);
}

}  // namespace
}  // namespace gui
