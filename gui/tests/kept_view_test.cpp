// Kept views: a frame that takes clean child views over from the last one draws exactly what a
// window rendering every view draws, and a clean view is not rendered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gui/src/animation.hpp"
#include "gui/src/assets.hpp"
#include "gui/src/list.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/wheel_hover.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

std::span<const gui::EmbeddedFile> gui_test_assets();

namespace gui {
using gui::test::differing_pixels;

namespace {

struct Model {
  std::string caption = "modelo";
};

// A panel with hover styles, a group hover, an id'd scroll box and text read from a model.
struct Panel {
  Entity<Model> model;
  int renders = 0;
  std::shared_ptr<int> clicks = std::make_shared<int>(0), keys = std::make_shared<int>(0);
  FocusHandle focus;
  AnyElement render(Window&, Context<Panel>& cx) {
    ++renders;
    auto col = div().flex_col().gap(4).p(6);  // no backdrop: its first primitive is small
    for (int i = 0; i < 3; ++i)
      col.child(div().id("pbtn" + std::to_string(i)).h(22).rounded(4).bg(rgb(0x3a3a3a)).px(4)
                    .hover([](StyleEdit& e) { e.bg(rgb(0x6a6a9a)); })
                    .on_click([c = clicks](const ClickEvent&, Window&, App&) { ++*c; })
                    .when(i == 2, [&](Div& d) {
                      d.track_focus(focus).on_key_down([k = keys](const KeyDownEvent&, Window&, App&) { ++*k; });
                    })
                    .child("botão " + std::to_string(i)));
    col.child(div().group("g").id("grp").h(16).bg(rgb(0x303030)).child(
        div().w(30).h_full().bg(rgb(0x505050)).group_hover("g", [](StyleEdit& e) { e.bg(rgb(0xd0a040)); })));
    col.child(div().text_color(rgb(0xe0e0e0)).child(model.read(cx.app()).caption));
    return col;
  }
};

struct Counter {
  int n = 0, renders = 0;
  AnyElement render(Window&, Context<Counter>&) {
    ++renders;
    return div().w(60).h(30).bg(rgb(0x204060)).text_color(white()).child(std::to_string(n));
  }
};

// A view holding a canvas that repaints with the clock.
struct Spinner {
  AnyElement render(Window&, Context<Spinner>&) {
    return div().size(24).child(canvas([](Bounds, Window&, App&) { return 0; },
                                       [](Bounds b, int&, Window& w, App& a) {
                                         float t = float(std::chrono::duration<double>(a.now().time_since_epoch()).count());
                                         QuadPrim q;
                                         q.bounds = {{b.left() + 8 + 6 * std::cos(t * 5), b.top() + 8}, {8, 8}};
                                         q.fill = Fill{white(), std::nullopt};
                                         w.paint_quad(q);
                                         w.request_paint_frame();
                                       })
                                    .size_full());
  }
};

struct Root {
  Entity<Panel> panel;
  Entity<Counter> counter;
  Entity<Spinner> spinner;
  float shift = 0, fade = 1;
  bool hide = false;
  std::string caption_in_render;  // set: the render itself updates the panel's model
  int renders = 0;
  AnyElement render(Window&, Context<Root>& cx) {
    ++renders;
    if (!caption_in_render.empty()) {
      panel.read(cx.app()).model.update(cx.app(), [c = caption_in_render](Model& m, Context<Model>& mcx) {
        m.caption = c;
        mcx.notify();
      });
      caption_in_render.clear();
    }
    return div().size_full().bg(rgb(0x181818)).p(8).flex_row().gap(8).child(div().w(shift).h(10))
        .child(div().w(160).opacity(fade).visible(!hide).child(view(panel)))
        .child(div().flex_col().gap(6).child(view(counter)).child(view(spinner)));
  }
};

struct Pair {
  Entity<Model> model;
  Entity<Panel> panel;
  Entity<Counter> counter;
  Entity<Root> root;
  TestWindow w;
};

Pair open_pair(TestApp& t, bool caching) {
  App& app = t.app();
  auto model = app.new_entity<Model>();
  auto panel = app.new_entity<Panel>(Panel{model});
  auto counter = app.new_entity<Counter>();
  auto spinner = app.new_entity<Spinner>();
  auto root = app.new_entity<Root>(Root{panel, counter, spinner});
  TestWindow w = t.open_window({400, 220}, [root](Window&, App&) { return AnyView(root); });
  w.window().set_view_caching(caching);
  w.draw();
  return {model, panel, counter, root, std::move(w)};
}

TEST(KeptViews, EachChangeDrawsWhatRenderingEveryViewDraws) {
  TestApp t;
  Pair kept = open_pair(t, true), all = open_pair(t, false);
  auto panel_renders = [&] { return kept.panel.read(t.app()).renders; };

  struct Case {
    const char* what;
    std::function<void(Pair&)> change;
    bool panel_renders;  // whether the kept window renders the panel for it
  };
  const Case cases[] = {
      {"a sibling view notified",
       [&](Pair& p) { p.counter.update(t.app(), [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); }); },
       false},
      {"the parent notified alone", [&](Pair& p) { p.root.update(t.app(), [](Root&, Context<Root>& cx) { cx.notify(); }); },
       false},
      {"a hover inside the kept view", [&](Pair& p) { p.w.move_to("pbtn1"); }, true},
      {"the pointer moves within that hover", [&](Pair& p) { p.w.move_to(p.w.center_of("pbtn1") + Point{3, 1}); }, false},
      {"the hover leaves", [&](Pair& p) { p.w.move_to(Point{390, 210}); }, true},
      {"a group hover", [&](Pair& p) { p.w.move_to("grp"); }, true},
      {"the group hover leaves", [&](Pair& p) { p.w.move_to(Point{390, 210}); }, true},
      {"an entity the view read notified",
       [&](Pair& p) { p.model.update(t.app(), [](Model& m, Context<Model>& cx) { m.caption = "outro", cx.notify(); }); },
       true},
      {"the animation inside a sibling view", [&](Pair&) {}, false},
      {"the parent fades it",
       [&](Pair& p) { p.root.update(t.app(), [](Root& r, Context<Root>& cx) { r.fade = 0.5f, cx.notify(); }); }, false},
      {"the parent updates its model while rendering",
       [&](Pair& p) {
         p.root.update(t.app(), [](Root& r, Context<Root>& cx) { r.caption_in_render = "na hora", cx.notify(); });
       },
       true},
      {"the parent moves it",
       [&](Pair& p) { p.root.update(t.app(), [](Root& r, Context<Root>& cx) { r.shift = 30, cx.notify(); }); }, true},
      {"the parent hides it",
       [&](Pair& p) { p.root.update(t.app(), [](Root& r, Context<Root>& cx) { r.hide = true, cx.notify(); }); }, false},
      {"a sibling view while it is hidden",  // the root is kept around the sibling, the panel in it
       [&](Pair& p) { p.counter.update(t.app(), [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); }); },
       false},
      {"the parent shows it again",
       [&](Pair& p) { p.root.update(t.app(), [](Root& r, Context<Root>& cx) { r.hide = false, cx.notify(); }); }, true},
      {"a resize", [&](Pair& p) { p.w.window().set_test_size({360, 200}, 1); }, true},
      {"a sibling view after the resize",
       [&](Pair& p) { p.counter.update(t.app(), [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); }); },
       false},
  };
  for (const Case& c : cases) {
    int before = panel_renders();
    for (Pair* p : {&kept, &all}) c.change(*p);
    t.advance(std::chrono::milliseconds(40));  // the spinner's canvas moves on
    for (Pair* p : {&kept, &all}) p->w.draw_if_needed();
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << c.what;
    EXPECT_EQ(panel_renders() != before, c.panel_renders) << c.what;
  }
  // The image also holds up against drawing the kept window's own scene from scratch.
  kept.w.window().set_damage_tracking(false);
  QImage damage_tracked = kept.w.window().frame_image();
  kept.w.draw();
  EXPECT_EQ(differing_pixels(damage_tracked, kept.w.window().frame_image()), 0);
}

TEST(KeptViews, CleanViewsAreNotRenderedAndKeepTheirInput) {
  TestApp t;
  Pair p = open_pair(t, true);
  App& app = t.app();
  auto panel = p.panel;
  const int opened = panel.read(app).renders;
  p.counter.update(app, [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); });
  p.w.draw_if_needed();
  EXPECT_EQ(panel.read(app).renders, opened) << "a sibling's notify";
  EXPECT_EQ(p.w.window().kept_around_count(), 1u) << "the root, around the sibling";
  // The kept subtree's elements are the live ones: their bounds are recorded and they hover.
  EXPECT_TRUE(p.w.window().element_bounds("pbtn2").has_value());
  p.w.click("pbtn0");
  EXPECT_EQ(*panel.read(app).clicks, 1);
  // Keys reach a focused element inside a kept view.
  panel.read(app).focus.focus(p.w.window());
  p.w.draw_if_needed();
  const int focused_renders = panel.read(app).renders;
  p.counter.update(app, [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); });
  p.w.draw_if_needed();
  EXPECT_EQ(panel.read(app).renders, focused_renders);
  p.w.press("a");
  EXPECT_EQ(*panel.read(app).keys, 1);
  int renders = panel.read(app).renders;
  p.counter.update(app, [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); });
  p.w.draw_if_needed();
  p.w.move_to("pbtn2");
  EXPECT_EQ(panel.read(app).renders, renders + 1) << "its hover style asks for a render";

  // Off: every view renders on every frame.
  p.w.window().set_view_caching(false);
  p.counter.update(app, [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); });
  p.w.draw_if_needed();
  EXPECT_EQ(panel.read(app).renders, renders + 2);
  EXPECT_EQ(p.w.window().kept_view_count(), 0u);
}

// An entrance below the window's edge asks for no frame; the view around it renders again with
// the frames that come until it ends, so scrolling to it never finds its first step.
struct BelowFold {
  int renders = 0;
  AnyElement render(Window&, Context<BelowFold>&) {
    ++renders;
    auto entrance = with_animation(div().w(40).h(20).bg(white()), "fold-in", {std::chrono::milliseconds(500), false, {}},
                                   [](Div d, float p) { return std::move(d.opacity(p)); });
    return div().w(100).flex_col().child(div().h(300).flex_none()).child(std::move(entrance));
  }
};
struct FoldRoot {
  Entity<BelowFold> below;
  AnyElement render(Window&, Context<FoldRoot>&) { return div().size_full().child(view(below)); }
};

TEST(KeptViews, AnEntranceOutOfViewRendersItsViewUntilItEnds) {
  using namespace std::chrono_literals;
  TestApp t;
  App& app = t.app();
  auto below = app.new_entity<BelowFold>();
  auto root = app.new_entity<FoldRoot>(FoldRoot{below});
  TestWindow w = t.open_window({200, 120}, [root](Window&, App&) { return AnyView(root); });
  w.draw();
  auto frame = [&] {
    root.update(app, [](FoldRoot&, Context<FoldRoot>& cx) { cx.notify(); });
    w.draw_if_needed();
    return below.read(app).renders;
  };
  const int first = below.read(app).renders;
  EXPECT_EQ(frame(), first + 1) << "kept at its entrance's first step";
  t.advance(600ms);
  EXPECT_EQ(frame(), first + 2);
  EXPECT_EQ(frame(), first + 2) << "rendered again once its entrance ended";
  EXPECT_GE(w.window().kept_view_count(), 1u);
}

// A view that peeks at a model renders from it without following it: the model's notify leaves
// it kept, and its own notify renders what the model holds now.
struct PeekLabel {
  Entity<Model> model;
  int renders = 0;
  std::string shown;
  AnyElement render(Window&, Context<PeekLabel>&) {
    ++renders;
    shown = model.peek().caption;
    return div().w(120).h(20).text_color(white()).child(shown);
  }
};
struct PeekRoot {
  Entity<Model> tracked;
  Entity<PeekLabel> label;
  AnyElement render(Window&, Context<PeekRoot>& cx) {
    return div().size_full().flex_col().child(div().h(20).child(tracked.read(cx.app()).caption)).child(view(label));
  }
};

TEST(KeptViews, APeekedEntityDoesNotRenderTheViewAgainItsOwnNotifyDoes) {
  TestApp t;
  App& app = t.app();
  auto tracked = app.new_entity<Model>();
  auto peeked = app.new_entity<Model>();
  auto label = app.new_entity<PeekLabel>(PeekLabel{peeked});
  auto root = app.new_entity<PeekRoot>(PeekRoot{tracked, label});
  TestWindow w = t.open_window({200, 60}, [root](Window&, App&) { return AnyView(root); });
  w.draw();
  ASSERT_EQ(label.read(app).renders, 1);
  auto rename = [&](const Entity<Model>& m, std::string c) {
    m.update(app, [&](Model& v, Context<Model>& cx) { v.caption = c, cx.notify(); });
  };
  rename(peeked, "novo");
  rename(tracked, "raiz");  // the parent renders; the label is kept
  w.draw_if_needed();
  EXPECT_EQ(label.read(app).renders, 1);
  EXPECT_EQ(label.read(app).shown, "modelo");
  EXPECT_GE(w.window().kept_view_count(), 1u);
  label.update(app, [](PeekLabel&, Context<PeekLabel>& cx) { cx.notify(); });
  w.draw_if_needed();
  EXPECT_EQ(label.read(app).renders, 2);
  EXPECT_EQ(label.read(app).shown, "novo");
}

// Scrolls, canvases and measured rows. `Feed` is a list whose rows are measured as they come
// into view (two heights); `Box` a scroll container; `Paint` a canvas of one of three kinds;
// `Field` holds a text input. `Row` lays views out side by side and adds rows to the feed's
// list itself, notifying only itself.
struct Feed {
  ListState state;
  std::shared_ptr<std::vector<std::string>> rows;
  int renders = 0;
  AnyElement render(Window&, Context<Feed>&) {
    ++renders;
    return div().w(150).h(120).child(list(state, [rows = rows](size_t ix, Window&, App&) -> AnyElement {
                                    return div().id("row-" + std::to_string(ix)).h(ix % 3 == 0 ? 30 : 20)
                                        .bg(ix % 2 ? rgb(0x2a3a4a) : rgb(0x4a3a2a)).text_color(white()).child((*rows)[ix]);
                                  }).id("feed").size_full());
  }
};

struct Box {
  int renders = 0;
  AnyElement render(Window&, Context<Box>&) {
    ++renders;
    auto col = div().id("box").w(90).h(60).overflow_y_scroll().flex_col();
    for (int i = 0; i < 10; ++i)
      col.child(div().id("cell-" + std::to_string(i)).h(20).flex_shrink_0().bg(i % 2 ? rgb(0x305030) : rgb(0x503050))
                    .text_color(white()).child("c" + std::to_string(i)));
    return col;
  }
};

enum class CanvasKind { Still, Plain, StillMoving };
struct Paint {
  CanvasKind kind = CanvasKind::Still;
  int renders = 0;
  AnyElement render(Window&, Context<Paint>&) {
    ++renders;
    auto c = canvas([](Bounds b, Window&, App&) { return b; },
                    [k = kind](Bounds b, Bounds&, Window& w, App& a) {
                      float dx = 0;
                      if (k == CanvasKind::StillMoving) {
                        dx = float(std::fmod(std::chrono::duration<double>(a.now().time_since_epoch()).count() * 40, 20));
                        w.request_paint_frame();
                      }
                      QuadPrim q;
                      q.bounds = {{b.left() + dx, b.top() + 4}, {12, 12}};
                      q.fill = Fill{rgb(0xe0c040), std::nullopt};
                      w.paint_quad(q);
                    });
    if (kind != CanvasKind::Plain) c.still();
    return div().w(40).h(24).child(std::move(c).size_full());
  }
};

struct Field {
  Entity<TextInput> input;
  int renders = 0;
  AnyElement render(Window&, Context<Field>&) {
    ++renders;
    return div().id("field").w(120).h(24).font_family("DejaVu Sans").child(view(input));
  }
};

struct Row {
  Entity<Feed> feed;
  Entity<Box> box;
  Entity<Paint> paint;
  Entity<Field> field;
  Entity<Counter> counter;
  AnyElement render(Window&, Context<Row>&) {
    return div().size_full().bg(rgb(0x181818)).p(6).flex_row().gap(6).child(view(feed)).child(view(box))
        .child(div().flex_col().gap(6).child(view(paint)).child(view(counter)).child(view(field)));
  }
};

struct RowWindow {
  Entity<Row> row;
  TestWindow w;
  const Row& r(App& a) { return row.read(a); }
};

RowWindow open_row(TestApp& t, bool caching, CanvasKind kind = CanvasKind::Still, bool pinned = false) {
  App& app = t.app();
  auto rows = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 30; ++i) rows->push_back("linha " + std::to_string(i));
  ListState state(rows->size());
  if (pinned) state.scroll_to_end();
  auto row = app.new_entity<Row>(Row{app.new_entity<Feed>(Feed{state, rows}), app.new_entity<Box>(),
                                     app.new_entity<Paint>(Paint{kind}), app.new_entity<Field>(Field{app.new_entity<TextInput>()}),
                                     app.new_entity<Counter>()});
  TestWindow w = t.open_window({360, 140}, [row](Window&, App&) { return AnyView(row); });
  w.window().set_view_caching(caching);
  w.draw();
  w.draw_if_needed();  // the rows measured on the first frame are placed by their heights
  return {row, std::move(w)};
}

void bump(App& app, const Entity<Counter>& c) {
  c.update(app, [](Counter& v, Context<Counter>& cx) { ++v.n, cx.notify(); });
}

TEST(KeptViews, AScrollRendersTheViewItMovesAndKeepsTheOthers) {
  TestApp t;
  App& app = t.app();
  RowWindow kept = open_row(t, true), all = open_row(t, false);
  const Row& r = kept.r(app);
  auto renders = [&] { return std::pair{r.feed.read(app).renders, r.box.read(app).renders}; };

  // A list with measured rows and its scrollbar, and a scroll container, are kept when clean.
  auto before = renders();
  for (RowWindow* p : {&kept, &all}) bump(app, p->r(app).counter), p->w.draw_if_needed();
  EXPECT_EQ(renders(), before);
  EXPECT_EQ(kept.w.window().kept_around_count(), 1u) << "the root, around the counter";
  EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0);

  struct Case {
    const char* what;
    const char* scrolled;
    Point delta;
    const char* follow;  // an element the scroll moves by the delta
    bool feed_renders, box_renders;
  };
  const Case cases[] = {
      {"the list scrolled", "feed", {0, 45}, "row-4", true, false},
      {"the list scrolled back", "feed", {0, -25}, "row-4", true, false},
      {"the scroll container scrolled", "box", {0, 30}, "cell-3", false, true},
  };
  for (const Case& c : cases) {
    const Bounds at = kept.w.bounds_of(c.follow);
    before = renders();
    for (RowWindow* p : {&kept, &all}) p->w.scroll(c.scrolled, c.delta);
    EXPECT_EQ(renders().first != before.first, c.feed_renders) << c.what;
    EXPECT_EQ(renders().second != before.second, c.box_renders) << c.what;
    EXPECT_FLOAT_EQ(kept.w.bounds_of(c.follow).top(), at.top() - c.delta.y) << c.what;
    EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0) << c.what;
    // And once scrolled, a sibling's change keeps both again.
    before = renders();
    for (RowWindow* p : {&kept, &all}) bump(app, p->r(app).counter), p->w.draw_if_needed();
    EXPECT_EQ(renders(), before) << c.what;
    EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0) << c.what;
  }
}

// Views inside a container that scrolled come out elsewhere: they render with the frame once,
// not after a first build that took them over and found them moved.
struct Page {
  std::vector<Entity<Counter>> items;
  int renders = 0;
  AnyElement render(Window&, Context<Page>&) {
    ++renders;
    auto col = div().id("page").w(100).h(90).overflow_y_scroll().flex_col().gap(4);
    for (auto& c : items) col.child(div().flex_shrink_0().child(view(c)));
    return div().size_full().child(std::move(col));
  }
};

TEST(KeptViews, AViewInsideAScrolledContainerRendersOnceWithTheFrame) {
  TestApp t;
  App& app = t.app();
  auto open = [&](bool caching) {
    std::vector<Entity<Counter>> items;
    for (int i = 0; i < 6; ++i) items.push_back(app.new_entity<Counter>(Counter{i}));
    auto page = app.new_entity<Page>(Page{items});
    TestWindow w = t.open_window({140, 120}, [page](Window&, App&) { return AnyView(page); });
    w.window().set_view_caching(caching);
    w.draw();
    return std::pair{page, std::move(w)};
  };
  auto [page, w] = open(true);
  auto [page_all, w_all] = open(false);
  const Entity<Counter> item = page.read(app).items[1];
  const int page_renders = page.read(app).renders, item_renders = item.read(app).renders;
  for (TestWindow* x : {&w, &w_all}) x->scroll("page", {0, 25});
  EXPECT_EQ(page.read(app).renders, page_renders + 1);
  EXPECT_EQ(item.read(app).renders, item_renders + 1);
  EXPECT_FLOAT_EQ(w.window().scroll_offset("page")->y, 25);
  EXPECT_EQ(differing_pixels(w.image(), w_all.image()), 0);
}

TEST(KeptViews, ACanvasKeepsItsViewOnlyWhenStill) {
  struct Case {
    const char* what;
    CanvasKind kind;
    bool renders;  // on a sibling's change
  };
  const Case cases[] = {
      {"a still canvas", CanvasKind::Still, false},
      {"an ordinary canvas", CanvasKind::Plain, true},
      {"a still canvas that moves with the clock", CanvasKind::StillMoving, true},
  };
  for (const Case& c : cases) {
    TestApp t;
    App& app = t.app();
    RowWindow kept = open_row(t, true, c.kind), all = open_row(t, false, c.kind);
    const int before = kept.r(app).paint.read(app).renders;
    for (int step = 0; step < 3; ++step) {
      // Two frames built back to back (no paint frame between), then the clock moves.
      for (int i = 0; i < 2; ++i)
        for (RowWindow* p : {&kept, &all}) bump(app, p->r(app).counter), p->w.draw_if_needed();
      t.advance(std::chrono::milliseconds(70));
      for (RowWindow* p : {&kept, &all}) p->w.draw_if_needed();
      EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0) << c.what << " step " << step;
    }
    EXPECT_EQ(kept.r(app).paint.read(app).renders != before, c.renders) << c.what;
    // A moving one goes on moving between renders: paint frames keep it in step.
    if (c.kind == CanvasKind::StillMoving) {
      t.advance(std::chrono::milliseconds(90));
      for (RowWindow* p : {&kept, &all}) p->w.draw_if_needed();
      EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0) << c.what << " painted alone";
    }
  }
}

TEST(KeptViews, AFocusedTextInputIsKeptUntilItChanges) {
  TestApp t;
  App& app = t.app();
  RowWindow kept = open_row(t, true), all = open_row(t, false);
  for (RowWindow* p : {&kept, &all}) p->w.click("field"), p->w.type("oi"), p->w.draw_if_needed();
  const Field& f = kept.r(app).field.read(app);
  const int before = f.renders;
  for (RowWindow* p : {&kept, &all}) bump(app, p->r(app).counter), p->w.draw_if_needed();
  EXPECT_EQ(f.renders, before) << "its caret and selection canvases are still";
  EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0);
  // A typed character and a selection render the input and show.
  for (RowWindow* p : {&kept, &all}) p->w.type("!"), p->w.press("shift-left"), p->w.draw_if_needed();
  EXPECT_EQ(f.input.read(app).text(), "oi!");
  EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0);
}

TEST(KeptViews, ARowAddedToAListInAKeptViewAppears) {
  TestApp t;
  App& app = t.app();
  RowWindow kept = open_row(t, true, CanvasKind::Still, true), all = open_row(t, false, CanvasKind::Still, true);
  const Feed& feed = kept.r(app).feed.read(app);
  ASSERT_TRUE(kept.w.bounds("row-29").has_value());
  const int before = feed.renders;
  // The parent adds the row and notifies itself: the feed's own entity is not notified.
  for (RowWindow* p : {&kept, &all})
    p->row.update(app, [](Row& r, Context<Row>& cx) {
      r.feed.update(cx.app(), [](Feed& f, Context<Feed>&) {
        f.rows->push_back("nova");
        f.state.splice(f.rows->size() - 1, f.rows->size() - 1, 1);
      });
      cx.notify();
    });
  for (RowWindow* p : {&kept, &all}) p->w.draw_if_needed(), p->w.draw_if_needed();
  EXPECT_GT(feed.renders, before);
  ASSERT_TRUE(kept.w.bounds("row-30").has_value());
  EXPECT_FLOAT_EQ(kept.w.bounds_of("row-30").bottom(), kept.w.bounds_of("feed").bottom()) << "pinned to the end";
  EXPECT_EQ(differing_pixels(kept.w.image(), all.w.image()), 0);
}

// The test assets, counting what is read of them: each read is a decode or an icon drawn anew.
class CountedAssets final : public AssetSource {
 public:
  EmbeddedAssets files{gui_test_assets()};
  mutable int loads = 0;
  std::expected<std::optional<std::span<const uint8_t>>, std::string> load(std::string_view path) const override {
    ++loads;
    return files.load(path);
  }
  std::expected<std::vector<std::string>, std::string> list(std::string_view prefix) const override {
    return files.list(prefix);
  }
};

struct Pictures {
  int renders = 0;
  AnyElement render(Window&, Context<Pictures>&) {
    ++renders;
    return div().flex_row().child(img(std::string("pics/halves.png")).size(20))
        .child(svg().path("icons/square.svg").size(16).text_color(white()));
  }
};
struct PicturesRoot {
  Entity<Pictures> pictures;
  Entity<Counter> counter;
  bool hide = false;
  AnyElement render(Window&, Context<PicturesRoot>&) {
    auto d = div().size_full().flex_col().child(view(counter));
    if (!hide) d.child(view(pictures));
    return d;
  }
};

TEST(KeptViews, PicturesOfAKeptOrAbsentViewAreNotDecodedAgain) {
  TestApp t;
  App& app = t.app();
  auto assets = std::make_shared<CountedAssets>();
  app.set_asset_source(assets);
  auto pictures = app.new_entity<Pictures>();
  auto counter = app.new_entity<Counter>();
  auto root = app.new_entity<PicturesRoot>(PicturesRoot{pictures, counter});
  TestWindow w = t.open_window({120, 80}, [root](Window&, App&) { return AnyView(root); });
  w.draw();
  const int loads = assets->loads;
  ASSERT_EQ(loads, 2);
  const QRgb drawn = w.window().frame_image().pixel(5, 35);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      counter.update(app, [](Counter& c, Context<Counter>& cx) { ++c.n, cx.notify(); });
      w.draw_if_needed();
    }
  };
  auto show = [&](bool on) {
    root.update(app, [on](PicturesRoot& r, Context<PicturesRoot>& cx) { r.hide = !on, cx.notify(); });
    w.draw_if_needed();
  };

  frames(5);  // the pictures' view is kept: it asks for nothing
  EXPECT_EQ(pictures.read(app).renders, 1);
  pictures.update(app, [](Pictures&, Context<Pictures>& cx) { cx.notify(); });
  w.draw_if_needed();
  EXPECT_EQ(pictures.read(app).renders, 2);
  EXPECT_EQ(assets->loads, loads) << "rendered again after kept frames";

  show(false);  // gone for a few frames, as a row scrolled out and back
  frames(20);
  show(true);
  EXPECT_EQ(assets->loads, loads) << "shown again soon after";
  EXPECT_EQ(w.window().frame_image().pixel(5, 35), drawn);

  // Pictures no frame draws any more do not stay for ever.
  show(false);
  frames(700);
  show(true);
  EXPECT_EQ(assets->loads, loads + 2);
  EXPECT_EQ(w.window().frame_image().pixel(5, 35), drawn);

  // Another asset source's pictures are its own, not the ones kept from the first.
  auto other = std::make_shared<CountedAssets>();
  app.set_asset_source(other);
  pictures.update(app, [](Pictures&, Context<Pictures>& cx) { cx.notify(); });
  w.draw_if_needed();
  EXPECT_EQ(other->loads, 2);
}

// A grid of card views inside a holder view, as a page of cards is: a hover renders its card
// and the holder, the other cards are kept, and their ids, bounds and clicks stay theirs.
struct Tile {
  int index = 0;
  std::shared_ptr<std::vector<int>> clicked;
  int renders = 0;
  AnyElement render(Window&, Context<Tile>&) {
    ++renders;
    const std::string n = std::to_string(index);
    return div().id("tile-" + n).h(30).bg(rgb(0x283848)).hover([](StyleEdit& e) { e.bg(rgb(0x5878a8)); })
        .on_click([c = clicked, i = index](const ClickEvent&, Window&, App&) { c->push_back(i); })
        .child(div().id("tile-label-" + n).text_color(white()).child("t" + n))
        .child(div().id("tile-box-" + n).w(20).h(12).overflow_y_scroll().flex_col().child(div().flex_none().h(40).bg(rgb(0x406040))));
  }
};

struct Holder {
  std::vector<Entity<Tile>> tiles;
  float shift = 0;
  bool extra = false;
  AnyElement render(Window&, Context<Holder>&) {
    auto grid = div().grid_cols(4).gap(4);
    for (const auto& t : tiles) grid.child(view(t));
    auto col = div().flex_col().child(div().h(shift));
    if (extra) col.child(div().id("holder-extra").h(8).bg(rgb(0x804040)));
    col.child(std::move(grid));
    return col;
  }
};

struct Grid {
  Entity<Holder> holder;
  std::shared_ptr<std::vector<int>> clicked;
  Entity<test::Probe> root;
  TestWindow w;
};

Grid open_grid(TestApp& t, bool caching) {
  App& app = t.app();
  auto clicked = std::make_shared<std::vector<int>>();
  std::vector<Entity<Tile>> tiles;
  for (int i = 0; i < 24; ++i) tiles.push_back(app.new_entity<Tile>(Tile{i, clicked}));
  auto holder = app.new_entity<Holder>(Holder{tiles});
  Entity<test::Probe> root;
  TestWindow w = test::open_probe(t, {400, 300}, [holder](Window&, Context<test::Probe>&) {
    return AnyElement(div().size_full().p(6).child(view(holder)));
  }, &root);
  w.window().set_view_caching(caching);
  w.draw();
  return {holder, clicked, root, std::move(w)};
}

TEST(KeptViews, KeptCardsKeepTheirIdsBoundsAndClicksAsTheHolderChanges) {
  TestApp t;
  Grid kept = open_grid(t, true), all = open_grid(t, false);
  auto ids = [](int i) {
    const std::string n = std::to_string(i);
    return std::vector<std::string>{"tile-" + n, "tile-label-" + n, "tile-box-" + n};
  };
  struct Case {
    const char* what;
    std::function<void(Grid&)> change;
  };
  const Case cases[] = {
      {"a hover on one card", [](Grid& g) { g.w.move_to("tile-5"); }},
      {"the hover moves to another card", [](Grid& g) { g.w.move_to("tile-18"); }},
      {"the root renders, the holder is kept whole",
       [&](Grid& g) { g.root.update(t.app(), [](test::Probe&, Context<test::Probe>& cx) { cx.notify(); }); }},
      {"the holder adds an id above the cards and moves them",
       [&](Grid& g) { g.holder.update(t.app(), [](Holder& h, Context<Holder>& cx) { h.extra = true, cx.notify(); }); }},
      {"the hover after the move", [](Grid& g) { g.w.move_to("tile-9"); }},
      {"the id goes again",
       [&](Grid& g) { g.holder.update(t.app(), [](Holder& h, Context<Holder>& cx) { h.extra = false, cx.notify(); }); }},
      {"the holder shifts the cards",
       [&](Grid& g) { g.holder.update(t.app(), [](Holder& h, Context<Holder>& cx) { h.shift = 17, cx.notify(); }); }},
      {"a hover after the shift", [](Grid& g) { g.w.move_to("tile-2"); }},
      {"a card's box scrolled inside a kept card", [](Grid& g) { g.w.scroll("tile-box-7", {0, 9}); }},
      // The wheel held hover off, so that move enters one card (the holder is kept around it);
      // a move from card to card renders two, the holder kept around both.
      {"a hover after the scroll", [](Grid& g) { g.w.move_to("tile-22"); }},
      {"the hover moves on", [](Grid& g) { g.w.move_to("tile-3"); }},
  };
  for (const Case& c : cases) {
    for (Grid* g : {&kept, &all}) {
      c.change(*g);
      g->w.draw_if_needed();
    }
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << c.what;
    EXPECT_EQ(kept.w.window().element_bounds("holder-extra").has_value(),
              all.w.window().element_bounds("holder-extra").has_value())
        << c.what;
    for (int i = 0; i < 24; ++i)
      for (const std::string& id : ids(i)) {
        EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << c.what << ": " << id;
        EXPECT_EQ(kept.w.window().scroll_offset(id), all.w.window().scroll_offset(id)) << c.what << ": " << id;
      }
  }
  EXPECT_EQ(kept.w.window().kept_around_count(), 2u) << "the holder, kept around the two cards, and the root around it";
  EXPECT_EQ(kept.w.window().scroll_offset("tile-box-7"), (Point{0, 9}));
  for (int i : {0, 7, 13, 23}) kept.w.click("tile-label-" + std::to_string(i));
  EXPECT_EQ(*kept.clicked, (std::vector<int>{0, 7, 13, 23}));
}

// A card that asks for frames while it is hovered (an entrance playing), so the holder kept
// around it cannot itself be kept next frame.
struct Pulse {
  int index = 0;
  bool lit = false;
  int renders = 0;
  AnyElement render(Window& w, Context<Pulse>& cx) {
    ++renders;
    if (lit) w.request_animation_frame();
    return div().id("pulse-" + std::to_string(index)).h(30).bg(rgb(0x283848)).on_hover(
        [self = cx.weak_entity()](bool h, Window&, App& a) {
          self.update(a, [h](Pulse& p, Context<Pulse>& c) { p.lit = h, c.notify(); });
        });
  }
};

struct PulseHolder {
  std::vector<Entity<Pulse>> cards;
  AnyElement render(Window&, Context<PulseHolder>&) {
    auto grid = div().grid_cols(4).gap(4);
    for (const auto& c : cards) grid.child(view(c));
    return grid;
  }
};

// The holder is kept around the one hovered card, which asks for a frame; in that frame the
// holder renders, and the other cards, kept inside it for a frame, are taken over, not
// rendered again. Reached here after a held wheel, whose end leaves the holder kept around
// the card the pointer then enters.
TEST(KeptViews, CardsKeptAroundAnAnimatingCardAreKeptTheFrameAfter) {
  TestApp t;
  App& app = t.app();
  std::vector<Entity<Pulse>> cards;
  for (int i = 0; i < 12; ++i) cards.push_back(app.new_entity<Pulse>(Pulse{i}));
  auto holder = app.new_entity<PulseHolder>(PulseHolder{cards});
  TestWindow w = test::open_probe(t, {300, 120}, [holder](Window&, Context<test::Probe>&) {
    return AnyElement(div().id("pane").size_full().overflow_y_scroll().flex_col().child(view(holder)));
  });
  w.draw();
  auto renders = [&] {
    std::vector<int> r;
    for (const auto& c : cards) r.push_back(c.peek().renders);
    return r;
  };
  w.scroll("pane", {0, 20});
  t.advance(kWheelRest);
  w.draw_if_needed();
  w.move_to("pulse-5");
  ASSERT_TRUE(cards[5].peek().lit);
  std::vector<int> before = renders();
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(w.draw_if_needed()) << "the hovered card asks for frames";
    std::vector<int> after = renders();
    for (size_t i = 0; i < cards.size(); ++i)
      EXPECT_EQ(after[i] - before[i], i == 5 ? 1 : 0) << "frame " << frame << ", card " << i;
    before = after;
  }
}

// A card that asks for frames while it is lit and shows each frame it renders (a zoom playing).
struct Ticker {
  int index = 0;
  std::shared_ptr<std::vector<int>> clicked;
  bool lit = false;
  int renders = 0, steps = 0;
  AnyElement render(Window& w, Context<Ticker>&) {
    ++renders;
    if (lit) {
      ++steps;
      w.request_animation_frame();
    }
    const std::string n = std::to_string(index);
    return div().id("tick-" + n).h(30).bg(rgb(0x283848 + 0x100010 * uint32_t(steps % 8)))
        .on_click([c = clicked, i = index](const ClickEvent&, Window&, App&) { c->push_back(i); })
        .child(div().id("tick-label-" + n).text_color(white()).child("t" + n + std::string(size_t(steps % 4), '.')));
  }
};

struct TickerHolder {
  std::vector<Entity<Ticker>> cards;
  int renders = 0;
  AnyElement render(Window&, Context<TickerHolder>&) {
    ++renders;
    auto grid = div().id("tick-grid").grid_cols(4).gap(4);
    for (const auto& c : cards) grid.child(view(c));
    auto col = div().flex_col().gap(4).child(div().id("tick-head").h(12).bg(rgb(0x804040)));
    col.child(std::move(grid)).child(div().id("tick-foot").h(10).bg(rgb(0x408040)));
    return col;
  }
};

// Two cards ticking at once (one growing, the other shrinking back): the holder is kept
// around both, frame after frame, with the cards before, between and after them and its own
// boxes; each frame draws what rendering every view draws, and ids and clicks stay each card's.
TEST(KeptViews, AHolderIsKeptAroundTwoTickingCards) {
  TestApp t;
  App& app = t.app();
  struct Side {
    std::vector<Entity<Ticker>> cards;
    Entity<TickerHolder> holder;
    std::shared_ptr<std::vector<int>> clicked;
    TestWindow w;
  };
  auto open = [&](bool caching) {
    auto clicked = std::make_shared<std::vector<int>>();
    std::vector<Entity<Ticker>> cards;
    for (int i = 0; i < 12; ++i) cards.push_back(app.new_entity<Ticker>(Ticker{i, clicked}));
    auto holder = app.new_entity<TickerHolder>(TickerHolder{cards});
    TestWindow w = test::open_probe(t, {300, 200}, [holder](Window&, Context<test::Probe>&) {
      return AnyElement(div().size_full().p(4).child(view(holder)));
    });
    w.window().set_view_caching(caching);
    w.draw();
    return Side{std::move(cards), holder, clicked, std::move(w)};
  };
  Side kept = open(true), all = open(false);
  auto light = [&](int i, bool on) {
    for (Side* s : {&kept, &all})
      s->cards[size_t(i)].update(app, [on](Ticker& c, Context<Ticker>& cx) { c.lit = on, cx.notify(); });
  };
  auto renders = [&] {
    std::vector<int> r{kept.holder.peek().renders};
    for (const auto& c : kept.cards) r.push_back(c.peek().renders);
    return r;
  };
  auto frames = [&](int n, std::vector<int> ticking, const char* what) {
    for (int f = 0; f < n; ++f) {
      std::vector<int> before = renders();
      for (Side* s : {&kept, &all}) ASSERT_TRUE(s->w.draw_if_needed()) << what;
      std::vector<int> after = renders();
      EXPECT_EQ(after[0], before[0]) << what << ", frame " << f << ": the holder rendered";
      for (int i = 0; i < 12; ++i) {
        const bool ticks = std::find(ticking.begin(), ticking.end(), i) != ticking.end();
        EXPECT_EQ(after[size_t(i) + 1] - before[size_t(i) + 1], ticks ? 1 : 0) << what << ", frame " << f << ", card " << i;
      }
      EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << what << ", frame " << f;
      for (int i = 0; i < 12; ++i)
        for (const std::string& id : {"tick-" + std::to_string(i), "tick-label-" + std::to_string(i)})
          EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << what << ": " << id;
      for (const char* id : {"tick-head", "tick-grid", "tick-foot"})
        EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << what << ": " << id;
    }
  };
  light(2, true);
  light(9, true);
  frames(4, {2, 9}, "two cards ticking");
  EXPECT_EQ(kept.w.window().kept_around_count(), 2u) << "the holder and the root around it";
  light(2, false);
  frames(1, {2, 9}, "one stops: its last frame");
  frames(3, {9}, "the other ticks on");
  for (Side* s : {&kept, &all}) s->w.draw_if_needed();
  for (int i : {0, 2, 5, 9, 11}) kept.w.click("tick-label-" + std::to_string(i));
  EXPECT_EQ(*kept.clicked, (std::vector<int>{0, 2, 5, 9, 11}));
}

// Ids that come and go over many frames: each frame answers only the ids it placed, also once
// the window drops the slots of ids long gone.
TEST(KeptViews, IdsOfEarlierFramesAreForgotten) {
  TestApp t;
  int frame = 0;
  Entity<test::Probe> root;
  TestWindow w = test::open_probe(t, {200, 100}, [&frame](Window&, Context<test::Probe>&) {
    auto col = div().flex_col();
    for (int i = 0; i < 40; ++i) col.child(div().id("f" + std::to_string(frame) + "-" + std::to_string(i)).h(2));
    return AnyElement(std::move(col));
  }, &root);
  for (frame = 0; frame < 80; ++frame) {
    root.update(t.app(), [](test::Probe&, Context<test::Probe>& cx) { cx.notify(); });
    w.draw_if_needed();
    const std::string now = "f" + std::to_string(frame) + "-39";
    ASSERT_TRUE(w.window().element_bounds(now).has_value()) << frame;
    EXPECT_FLOAT_EQ(w.window().element_bounds(now)->origin.y, 78);
    if (frame > 0) { EXPECT_FALSE(w.window().element_bounds("f" + std::to_string(frame - 1) + "-0").has_value()) << frame; }
  }
}

}  // namespace
}  // namespace gui
