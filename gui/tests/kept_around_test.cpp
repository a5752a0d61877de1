// A kept view around a nested view that renders: the nested view renders in place, the views
// around it and its siblings stay kept, and the frame draws and hit-tests exactly what a
// window rendering every view does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

namespace gui {
using gui::test::differing_pixels;

namespace {

struct Label {
  std::string text = "folha";
  int renders = 0;
  AnyElement render(Window&, Context<Label>&) {
    ++renders;
    return div().id("leaf").w(150).bg(rgb(0x24384c)).p(3).text_color(white()).child(
        div().id("leaf-btn").h(14).w(40).bg(rgb(0x505050)).hover([](StyleEdit& e) { e.bg(rgb(0xd08040)); })).child(text);
  }
};

// The composer's shape: a view with its own button and a nested label and input.
struct Inner {
  Entity<Label> label;
  Entity<TextInput> input;
  int renders = 0;
  std::shared_ptr<int> clicks = std::make_shared<int>(0);
  AnyElement render(Window&, Context<Inner>&) {
    ++renders;
    return div().id("inner").flex_col().gap(4).p(4).bg(rgb(0x202830))
        .child(div().id("inner-btn").h(16).w(60).bg(rgb(0x406040))
                   .active([](StyleEdit& e) { e.bg(rgb(0x80c080)); })
                   .on_click([c = clicks](const ClickEvent&, Window&, App&) { ++*c; }))
        .child(view(label))
        .child(div().id("field").w(150).h(22).font_family("DejaVu Sans").bg(rgb(0x101010)).child(view(input)));
  }
};

struct Side {
  int n = 0, renders = 0;
  AnyElement render(Window&, Context<Side>&) {
    ++renders;
    return div().id("side").w(50).h(20).bg(rgb(0x603030)).text_color(white()).child(std::to_string(n));
  }
};

// The chat pane's shape: a view holding the inner one between boxes of its own and a sibling.
struct Pane {
  Entity<Inner> inner;
  Entity<Side> side;
  std::string title = "painel";
  int renders = 0;
  AnyElement render(Window&, Context<Pane>&) {
    ++renders;
    return div().flex_col().gap(6).p(6).bg(rgb(0x1c1c1c)).text_color(rgb(0xe0e0e0))
        .child(div().id("title").child(title))
        .child(view(side))
        .child(view(inner))
        .child(div().id("below").h(12).w(80).bg(rgb(0x3050a0)));
  }
};

struct Top {
  Entity<Pane> pane;
  AnyElement render(Window&, Context<Top>&) {
    return div().size_full().bg(rgb(0x101010)).p(8).flex_row().child(view(pane));
  }
};

struct Win {
  Entity<Pane> pane;
  Entity<Inner> inner;
  Entity<Label> label;
  Entity<TextInput> input;
  Entity<Side> side;
  TestWindow w;
};

// A window whose root is `top`, keeping views or not, with its first frame drawn.
template <class T>
TestWindow open_top(TestApp& t, Size size, const Entity<T>& top, bool caching) {
  TestWindow w = t.open_window(size, [top](Window&, App&) { return AnyView(top); });
  w.window().set_view_caching(caching);
  w.draw();
  return w;
}

Win open_win(TestApp& t, bool caching) {
  App& app = t.app();
  auto label = app.new_entity<Label>();
  auto input = app.new_entity<TextInput>();
  auto inner = app.new_entity<Inner>(Inner{label, input});
  auto side = app.new_entity<Side>();
  auto pane = app.new_entity<Pane>(Pane{inner, side});
  auto top = app.new_entity<Top>(Top{pane});
  TestWindow w = open_top(t, {320, 240}, top, caching);
  return {pane, inner, label, input, side, std::move(w)};
}

TEST(KeptAround, ANestedViewRendersInPlaceAndTheFrameMatchesRenderingEveryView) {
  TestApp t;
  App& app = t.app();
  Win kept = open_win(t, true), all = open_win(t, false);
  auto set_label = [&](std::string s) {
    return [&app, s](Win& p) {
      p.label.update(app, [&](Label& l, Context<Label>& cx) { l.text = s, cx.notify(); });
    };
  };
  struct Case {
    const char* what;
    std::function<void(Win&)> change;
    bool pane, inner, label;  // which views the kept window renders
    bool around;              // whether a view is kept around a rendering one
  };
  const Case cases[] = {
      {"the nested label changes", set_label("outra"), false, false, true, true},
      {"again, from the log put together last frame", set_label("mais uma"), false, false, true, true},
      {"the label grows a line (the frame is built again)",
       set_label("um texto bem mais comprido que quebra a linha da folha"), true, true, true, false},
      {"and changes at its new size", set_label("um texto bem mais comprido que quebra a linha na folha"), false,
       false, true, true},
      {"a hover inside the label", [](Win& p) { p.w.move_to("leaf-btn"); }, false, false, true, true},
      {"the hover leaves", [](Win& p) { p.w.move_to(Point{310, 230}); }, false, false, true, true},
      {"the pane's sibling view", [&](Win& p) { p.side.update(app, [](Side& s, Context<Side>& cx) { ++s.n, cx.notify(); }); },
       false, false, false, true},
      {"the pane itself (the root is kept around it)",
       [&](Win& p) { p.pane.update(app, [](Pane& s, Context<Pane>& cx) { s.title = "novo", cx.notify(); }); },
       true, false, false, true},
      {"the label after the pane rendered", set_label("um texto bem mais comprido que quebra a linha de folha"), false, false, true, true},
      {"the label shrinks back to one line", set_label("x"), true, true, true, false},
  };
  for (const Case& c : cases) {
    const int pane = kept.pane.read(app).renders, inner = kept.inner.read(app).renders,
              label = kept.label.read(app).renders;
    for (Win* p : {&kept, &all}) c.change(*p);
    for (Win* p : {&kept, &all}) p->w.draw_if_needed();
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << c.what;
    EXPECT_EQ(kept.pane.read(app).renders != pane, c.pane) << c.what;
    EXPECT_EQ(kept.inner.read(app).renders != inner, c.inner) << c.what;
    EXPECT_EQ(kept.label.read(app).renders != label, c.label) << c.what;
    EXPECT_EQ(kept.w.window().kept_around_count() > 0, c.around) << c.what;
    for (const char* id : {"title", "side", "inner", "inner-btn", "leaf", "leaf-btn", "field", "below"})
      EXPECT_EQ(kept.w.window().element_bounds(id), all.w.window().element_bounds(id)) << c.what << ": " << id;
  }
  // The kept boxes around the label still take clicks.
  kept.w.click("inner-btn");
  EXPECT_EQ(*kept.inner.read(app).clicks, 1);
}

TEST(KeptAround, TypingRendersTheInputAloneAndReachesIt) {
  TestApp t;
  App& app = t.app();
  Win kept = open_win(t, true), all = open_win(t, false);
  for (Win* p : {&kept, &all}) p->w.click("field"), p->w.draw_if_needed();
  const int pane = kept.pane.read(app).renders, inner = kept.inner.read(app).renders;
  // Each key goes down the focus path the last frame (kept around the input) put together.
  for (const char* s : {"o", "i", " ", "a", "l"}) {
    for (Win* p : {&kept, &all}) p->w.type(s), p->w.draw_if_needed();
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << s;
  }
  for (Win* p : {&kept, &all}) p->w.press("shift-left"), p->w.draw_if_needed();
  EXPECT_EQ(kept.input.read(app).text(), "oi al");
  EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0);
  EXPECT_EQ(kept.pane.read(app).renders, pane);
  EXPECT_EQ(kept.inner.read(app).renders, inner);
  EXPECT_GE(kept.w.window().kept_around_count(), 2u) << "the pane around the inner view, that around the input";
  // A caret blink: the input notifies with nothing changed.
  kept.input.update(app, [](TextInput&, Context<TextInput>& cx) { cx.notify(); });
  kept.w.draw_if_needed();
  EXPECT_EQ(kept.pane.read(app).renders, pane);
  EXPECT_EQ(kept.inner.read(app).renders, inner);
}

TEST(KeptAround, APressAndReleaseRenderOnlyTheViewsWhoseAnswersChanged) {
  TestApp t;
  App& app = t.app();
  Win kept = open_win(t, true), all = open_win(t, false);
  const int pane = kept.pane.read(app).renders, label = kept.label.read(app).renders,
            side = kept.side.read(app).renders, inner = kept.inner.read(app).renders;
  for (Win* p : {&kept, &all}) p->w.mouse_down(p->w.center_of("inner-btn")), p->w.draw_if_needed();
  EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << "pressed";
  EXPECT_EQ(kept.inner.read(app).renders, inner + 1) << "its active style";
  for (Win* p : {&kept, &all}) p->w.mouse_up(p->w.center_of("inner-btn")), p->w.draw_if_needed();
  EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << "released";
  EXPECT_EQ(kept.inner.read(app).renders, inner + 2);
  EXPECT_EQ(*kept.inner.read(app).clicks, 1);
  EXPECT_EQ(kept.pane.read(app).renders, pane);
  EXPECT_EQ(kept.label.read(app).renders, label);
  EXPECT_EQ(kept.side.read(app).renders, side);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

using namespace std::chrono_literals;

// A spinner's shape: a view of its own whose canvas moves with the clock and asks for paint frames.
struct Spin {
  AnyElement render(Window&, Context<Spin>&) {
    auto c = canvas([](Bounds, Window&, App&) { return 0; },
                    [](Bounds b, int&, Window& w, App& app) {
                      const double t = std::chrono::duration<double>(app.now().time_since_epoch()).count();
                      const float dx = float(std::fmod(t, 1.0) * 30);
                      w.paint_quad({{{b.origin.x + dx, b.origin.y}, {8, 8}}, Corners::all(0), std::nullopt,
                                    Edges<float>::all(2), rgb(0xe0c040), false});
                      w.request_paint_frame();
                    });
    return std::move(c).w(40).h(10);
  }
};

struct Around {
  Entity<Spin> spin;
  Entity<Side> tick;
  int renders = 0;
  AnyElement render(Window&, Context<Around>&) {
    ++renders;
    return div().flex_col().gap(6).p(6).bg(rgb(0x1c1c1c)).text_color(white()).child(div().child("em volta"))
        .child(view(spin)).child(view(tick));
  }
};

struct AroundTop {
  Entity<Around> around;
  AnyElement render(Window&, Context<AroundTop>&) { return div().size_full().bg(rgb(0x101010)).p(8).child(view(around)); }
};

struct SpinScene {
  Entity<Around> around;
  TestWindow w;
};

SpinScene open_spin_scene(TestApp& t, bool caching) {
  App& app = t.app();
  auto around = app.new_entity<Around>(Around{app.new_entity<Spin>(), app.new_entity<Side>()});
  auto top = app.new_entity<AroundTop>(AroundTop{around});
  TestWindow w = open_top(t, {200, 100}, top, caching);
  return {around, std::move(w)};
}

// The spinner's paint frames between two notifies of its sibling leave the view around them
// kept: each notify renders the sibling alone (and the spinner, which renders with every built
// frame), and every frame shows what rendering every view shows.
TEST(KeptAround, ASpinnersPaintFramesLeaveTheViewAroundItKept) {
  TestApp t;
  SpinScene s = open_spin_scene(t, true);
  SpinScene fresh = open_spin_scene(t, false);
  auto tick = [&](SpinScene& sc) {
    sc.around.peek().tick.update(t.app(), [](Side& k, Context<Side>& cx) {
      ++k.n;
      cx.notify();
    });
  };
  // Settled: the first notify may still render it (its log is made by the first frame).
  tick(s);
  tick(fresh);
  t.advance(20ms);
  const int renders = s.around.peek().renders;
  const uint64_t paints = s.w.window().paint_frame_count();
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 5; ++i) {
      t.advance(20ms);
      fresh.w.draw();
      ASSERT_EQ(s.w.image(), fresh.w.image()) << "round " << round << ", paint step " << i;
    }
    tick(s);
    tick(fresh);
    t.advance(20ms);
    fresh.w.draw();
    ASSERT_EQ(s.w.image(), fresh.w.image()) << "round " << round << ", the tick";
  }
  EXPECT_GE(s.w.window().paint_frame_count() - paints, 16u);
  EXPECT_EQ(s.around.peek().renders, renders) << "a paint frame of the spinner dropped the view around it";
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

using namespace std::chrono_literals;

// A window's root of the shell's shape: a header and a key handler of its own around a nested
// label, and a sweep in its own share that asks for frames until it has run its course.
struct Root {
  Entity<Label> label;
  std::string header = "topo";
  int keys = 0;
  int renders = 0;
  std::optional<Instant> sweep_from;
  AnyElement render(Window& w, Context<Root>& cx) {
    ++renders;
    float t = 1;
    if (sweep_from) {
      t = std::min(1.f, float(std::chrono::duration<double>(cx.app().now() - *sweep_from).count() / 0.2));
      if (t < 1) w.request_animation_frame();
    }
    auto weak = cx.weak_entity();
    return div()
        .id("root")
        .size_full()
        .bg(rgb(0x101010))
        .text_color(white())
        .p(8)
        .flex_col()
        .gap(4)
        .on_key_down([weak](const KeyDownEvent&, Window&, App& app) {
          weak.update(app, [](Root& r, Context<Root>&) { ++r.keys; });
        })
        .child(div().id("header").child(header))
        .child(div().id("sweep").h(6).w(100.f * t).bg(rgb(0x4080c0)))
        .child(view(label));
  }
};

struct RootScene {
  Entity<Root> root;
  Entity<Label> label;
  TestWindow w;
};

RootScene open_root_scene(TestApp& t, bool caching) {
  App& app = t.app();
  auto label = app.new_entity<Label>();
  auto root = app.new_entity<Root>(Root{label});
  TestWindow w = open_top(t, {240, 120}, root, caching);
  return {root, label, std::move(w)};
}

// The window's root is kept around a nested view that changed: the nested view renders in
// place, the root does not, the frame is what rendering every view draws, and keys still reach
// the root's own box. A change the root reads renders it; a sweep in its own share renders it
// every frame until the sweep ends, and it is kept again after that.
TEST(KeptAround, TheWindowsRootIsKeptAroundItsDirtyNestedViews) {
  TestApp t;
  App& app = t.app();
  RootScene kept = open_root_scene(t, true), all = open_root_scene(t, false);
  auto label = [&](std::string s) {
    return [&app, s](RootScene& sc) { sc.label.update(app, [&](Label& l, Context<Label>& cx) { l.text = s, cx.notify(); }); };
  };
  auto root = [&](std::function<void(Root&, App&)> f) {
    return [&app, f](RootScene& sc) { sc.root.update(app, [&](Root& r, Context<Root>& cx) { f(r, app), cx.notify(); }); };
  };
  struct Case {
    const char* what;
    std::function<void(RootScene&)> change;
    bool root_renders, label_renders;
  };
  const Case cases[] = {
      {"the nested label changes", label("outra"), false, true},
      {"again", label("mais uma"), false, true},
      {"the root's own header", root([](Root& r, App&) { r.header = "novo topo"; }), true, false},
      {"the label after the root rendered", label("de novo"), false, true},
      {"the label grows a line (built again)", label("um texto bem mais comprido que quebra a linha da folha"), true, true},
  };
  for (const Case& c : cases) {
    const int r = kept.root.peek().renders, l = kept.label.peek().renders;
    for (RootScene* s : {&kept, &all}) c.change(*s);
    for (RootScene* s : {&kept, &all}) s->w.draw_if_needed();
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << c.what;
    EXPECT_EQ(kept.root.peek().renders != r, c.root_renders) << c.what;
    EXPECT_EQ(kept.label.peek().renders != l, c.label_renders) << c.what;
    if (!c.root_renders) { EXPECT_GE(kept.w.window().kept_around_count(), 1u) << c.what; }
  }
  // Keys reach the kept root's box (the window's first box, put back by the kept root).
  // The long label's shrink back builds the root again; the next one-line change keeps it.
  for (RootScene* s : {&kept, &all}) label("antes")(*s), s->w.draw_if_needed();
  const int before_key = kept.root.peek().renders;
  for (RootScene* s : {&kept, &all}) label("antes da tecla")(*s), s->w.draw_if_needed();
  ASSERT_EQ(kept.root.peek().renders, before_key) << "the frame before the key rendered the root";
  ASSERT_GE(kept.w.window().kept_around_count(), 1u) << "the frame before the key kept no root";
  kept.w.window().dispatch_key_down(KeyDownEvent{*Keystroke::parse("a")});
  EXPECT_EQ(kept.root.peek().keys, 1);

  // The sweep: each frame renders the root, up to the frame that finds it ended.
  for (RootScene* s : {&kept, &all}) root([](Root& r, App& a) { r.sweep_from = a.now(); })(*s);
  const uint64_t first_frame = kept.w.window().frame_count();
  int steps = 0;
  for (int i = 0; i < 40 && kept.w.window().needs_frame(); ++i, ++steps) {
    const int r = kept.root.peek().renders;
    const uint64_t f = kept.w.window().frame_count();
    t.advance(16ms);  // runs the frame the sweep asked for
    kept.w.draw_if_needed();
    all.w.draw();
    EXPECT_EQ(uint64_t(kept.root.peek().renders - r), kept.w.window().frame_count() - f) << "sweep step " << steps;
    EXPECT_EQ(differing_pixels(kept.w.window().frame_image(), all.w.window().frame_image()), 0) << "sweep step " << steps;
  }
  EXPECT_GE(kept.w.window().frame_count() - first_frame, 12u);
  EXPECT_FALSE(kept.w.window().needs_frame()) << "the sweep ran to its end";
  EXPECT_EQ(kept.w.bounds_of("sweep").size.width, 100.f);
  const int r = kept.root.peek().renders;
  label("depois")(kept);
  kept.w.draw_if_needed();
  EXPECT_EQ(kept.root.peek().renders, r) << "kept again once the sweep ended";
}

}  // namespace
}  // namespace gui
