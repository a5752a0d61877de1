#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gui/src/overlay.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

TEST(Overlay, DeferredPaintsOnTopAndTakesTheClickFirst) {
  TestApp t;
  std::vector<std::string> log;
  auto w = test::open_probe(t, {200, 200}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().relative()
        .child(deferred(div().id("popover").absolute().left(0).top(0).size(80).bg(rgb(0x0000ff)).occlude()
                            .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("popover"); })))
        .child(div().id("page").size(120).bg(rgb(0xff0000))
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("page"); }));
  });
  EXPECT_EQ(w.pixel({40, 40}), rgb(0x0000ff).to_rgba());  // later in the tree, still under it
  EXPECT_EQ(w.pixel({100, 100}), rgb(0xff0000).to_rgba());
  w.click(Point{40, 40});
  w.click(Point{100, 100});
  EXPECT_EQ(log, (std::vector<std::string>{"popover", "page"}));
}

TEST(Overlay, AnchoredStaysInsideTheWindow) {
  TestApp t;
  struct Case {
    Point at;
    Corner corner;
    Point want;
  };
  for (const Case& c : std::vector<Case>{
           {{20, 30}, Corner::TopLeft, {20, 30}},
           {{180, 30}, Corner::TopLeft, {146, 30}},       // pushed back from the right edge
           {{180, 190}, Corner::TopLeft, {146, 146}},
           {{180, 100}, Corner::TopRight, {130, 100}},    // the point is its top-right corner
           {{10, 10}, Corner::BottomRight, {4, 4}},       // would leave at the top left
       }) {
    auto w = test::open_probe(t, {200, 200}, [c](Window&, Context<test::Probe>&) {
      return div().size_full().child(deferred(anchored().position(c.at).anchor(c.corner).edge_margin(4).child(
          div().id("menu").size(50))));
    });
    EXPECT_EQ(w.bounds_of("menu").origin, c.want) << c.at.x << "," << c.at.y;
  }
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

struct Tip {
  std::string text;
  AnyElement render(Window&, Context<Tip>&) { return div().id("tip").p(6).bg(rgb(0xffffff)).text_color(black()).child(text); }
};

TEST(Tooltip, AppearsAfterTheDelayAndGoesWithThePointer) {
  TestApp t;
  int built = 0;
  auto w = test::open_probe(t, {300, 200}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().flex_row()
        .child(div().id("tile").size(60).bg(rgb(0x333333)).tooltip([&](Window&, App& app) {
          ++built;
          return AnyView(app.new_entity<Tip>(Tip{"Criar ou entrar"}));
        }))
        .child(div().id("elsewhere").size(60));
  });
  w.move_to("tile");
  t.advance(std::chrono::milliseconds(300));
  EXPECT_FALSE(w.window().tooltip_visible());
  t.advance(std::chrono::milliseconds(250));
  ASSERT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(built, 1);
  Bounds tip = w.bounds_of("tip");
  EXPECT_EQ(tip.origin, (Point{42, 46}));  // by the pointer at (30, 30)
  EXPECT_EQ(w.pixel({tip.left() + 2, tip.top() + 2}), rgb(0xffffff).to_rgba());
  // Not hoverable: the pointer over it still hovers what is beneath.
  w.move_to(Point{44, 50});
  EXPECT_TRUE(w.window().tooltip_visible());
  w.move_to("elsewhere");
  EXPECT_FALSE(w.window().tooltip_visible());
  EXPECT_FALSE(w.bounds("tip"));
  t.advance(std::chrono::seconds(1));
  EXPECT_FALSE(w.window().tooltip_visible());
}

// The tip follows its owner: a click that changes what the owner says changes the tip in the
// frame that draws the owner anew.
TEST(Tooltip, FollowsTheWordsOfItsOwnerBuiltAnew) {
  TestApp t;
  bool on = false;
  std::vector<std::string> built;
  Entity<test::Probe> probe;
  auto w = test::open_probe(
      t, {300, 200},
      [&](Window&, Context<test::Probe>&) {
        const std::string words = on ? "Ligar áudio" : "Desligar áudio";
        return div().size_full().child(div().id("tile").size(60).tooltip([&, words](Window&, App& app) {
          built.push_back(words);
          return AnyView(app.new_entity<Tip>(Tip{words}));
        }));
      },
      &probe);
  w.move_to("tile");
  t.advance(std::chrono::milliseconds(550));
  ASSERT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(built, (std::vector<std::string>{"Desligar áudio"}));
  probe.update(t.app(), [&](test::Probe&, Context<test::Probe>& cx) {
    on = true;
    cx.notify();
  });
  w.draw_if_needed();
  EXPECT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(built, (std::vector<std::string>{"Desligar áudio", "Ligar áudio"}));
  EXPECT_TRUE(w.bounds("tip"));
  t.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(built.size(), 2u);  // built once for the change, not for each frame after it
}

// A tip goes with the element it belongs to; the element that slides under the still pointer
// shows its own tip only once the pointer moves.
TEST(Tooltip, GoesWithARemovedOwnerAndTheNextWaitsForAMove) {
  TestApp t;
  int rows = 2;
  std::vector<std::string> built;
  Entity<test::Probe> probe;
  auto w = test::open_probe(
      t, {300, 200},
      [&](Window&, Context<test::Probe>&) {
        auto col = div().size_full().flex_col();
        for (int i = 2 - rows; i < 2; ++i) {
          const std::string id = "ok-" + std::to_string(i);
          col.child(div().id(id).size(40).tooltip([&, id](Window&, App& app) {
            built.push_back(id);
            return AnyView(app.new_entity<Tip>(Tip{"Aceitar"}));
          }));
        }
        return col;
      },
      &probe);
  const Point at = w.center_of("ok-0");
  w.move_to(at);
  t.advance(std::chrono::milliseconds(550));
  ASSERT_TRUE(w.window().tooltip_visible());
  probe.update(t.app(), [&](test::Probe&, Context<test::Probe>& cx) {
    rows = 1;
    cx.notify();
  });
  w.draw_if_needed();
  ASSERT_TRUE(w.bounds_of("ok-1").contains(at));
  EXPECT_FALSE(w.window().tooltip_visible());
  EXPECT_FALSE(w.bounds("tip"));
  t.advance(std::chrono::seconds(1));
  EXPECT_FALSE(w.window().tooltip_visible());
  EXPECT_EQ(built, (std::vector<std::string>{"ok-0"}));
  w.move_to(Point{at.x + 2, at.y});
  t.advance(std::chrono::milliseconds(550));
  EXPECT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(built, (std::vector<std::string>{"ok-0", "ok-1"}));
}

}  // namespace
}  // namespace gui

#include "gui/src/animation.hpp"

namespace gui {
namespace {

// A tip whose box enters with an animation and caps its width, so its text must wrap.
struct RisingTip {
  std::string text;
  AnyElement render(Window&, Context<RisingTip>&) {
    auto box = div().id("rise-box").relative().max_w(120).p(6).bg(rgb(0xffffff)).text_color(black()).child(text);
    return div().id("rise").child(with_animation(std::move(box), "rise-in", Animation{std::chrono::milliseconds(100)},
                                                 [](Div d, float p) {
                                                   d.top(4 * (1 - p));
                                                   return d;
                                                 }));
  }
};

TEST(Tooltip, AnAnimatedTipKeepsItsContentWidthAndIds) {
  TestApp t;
  auto w = test::open_probe(t, {400, 300}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().child(div().id("tile").size(60).tooltip([](Window&, App& app) {
      return AnyView(app.new_entity<RisingTip>(RisingTip{"uma dica longa que passa da largura da caixa"}));
    }));
  });
  w.move_to("tile");
  t.advance(std::chrono::milliseconds(550));
  ASSERT_TRUE(w.window().tooltip_visible());
  auto outer = w.bounds("rise");
  auto box = w.bounds("rise-box");
  ASSERT_TRUE(outer && box);
  EXPECT_FLOAT_EQ(box->top() - outer->top(), 4);  // drawn 4 px low as it enters
  EXPECT_LE(box->size.width, 120);
  EXPECT_GT(box->size.width, 60);   // its text, not an empty sliver
  EXPECT_GT(box->size.height, 40);  // wrapped onto several lines
  EXPECT_EQ(w.pixel({box->left() + 2, box->top() + 2}), rgb(0xffffff).to_rgba());
  t.advance(std::chrono::milliseconds(150));
  w.draw();
  EXPECT_FLOAT_EQ(w.bounds("rise-box")->top(), w.bounds("rise")->top());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// Hidden (minimised) under the pointer, the window hears no leave: shown again, it has no tip
// of before, neither one showing nor one that was still waiting for its delay.
TEST(Tooltip, AWindowHiddenAndShownAgainHasNoTipOfBefore) {
  TestApp t;
  auto w = test::open_probe(t, {300, 200}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().child(div().id("tile").size(60).tooltip([](Window&, App& app) {
      return AnyView(app.new_entity<Tip>(Tip{"Minimizar"}));
    }));
  });
  w.window().show();
  for (const auto wait : {std::chrono::milliseconds(600), std::chrono::milliseconds(200)}) {
    w.move_to("tile");
    t.advance(wait);
    EXPECT_EQ(w.window().tooltip_visible(), wait.count() > 500);
    w.window().hide();
    QCoreApplication::processEvents();
    t.advance(std::chrono::milliseconds(600));
    w.window().show();
    QCoreApplication::processEvents();
    w.draw();
    EXPECT_FALSE(w.window().tooltip_visible());
    EXPECT_FALSE(w.bounds("tip"));
  }
}

}  // namespace
}  // namespace gui
