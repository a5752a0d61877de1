#include "zuna-app/src/ui/keyed_views.hpp"

#include <gtest/gtest.h>

#include "gui/tests/support.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"

namespace zuna::ui {
namespace {

using namespace std::chrono_literals;

gui::Pulse fade() { return gui::Pulse{std::chrono::milliseconds(1200), [](float phase) { return cosine_fade(phase, 0.5f); }}; }

struct Dot {
  int look = 0;
  KeyedViews<Dot>::Stamp stamp;
  gui::AnyElement render(gui::Window&, gui::Context<Dot>& cx) {
    KeyedViews<Dot>::placed(stamp, cx.app());
    return gui::div().size(gui::px(4));
  }
};

// A key asked for again keeps its view; one left unasked past the limit goes at the next
// lookup of another; a key asked with another look gets a new view.
TEST(KeyedViews, DropsAViewNotPlacedAndKeepsOneThatIs) {
  gui::TestApp t;
  gui::App& app = t.app();
  KeyedViews<Dot> views;
  auto get = [&](const std::string& key, int look) {
    return views.get(
        app, key, [&](KeyedViews<Dot>::Stamp s) { return app.new_entity<Dot>(Dot{look, std::move(s)}); },
        [&](const Dot& d) { return d.look == look; });
  };
  const gui::EntityId a = get("a", 1).id();
  get("b", 1);
  for (int i = 0; i < 4; ++i) {
    t.advance(10s);
    EXPECT_EQ(get("a", 1).id(), a) << "a placed view was made again";
  }
  EXPECT_TRUE(views.contains("a"));
  EXPECT_FALSE(views.contains("b")) << "a view unplaced for 40 s is still kept";
  EXPECT_EQ(views.size(), 1u);
  EXPECT_NE(get("a", 2).id(), a) << "another look kept the old view";
}

// The spinner's and the fade's views, placed by a window's frames: the one the window still
// draws stays, the one it stopped drawing goes, though nothing else asks for it again.
TEST(KeyedViews, TheSpinnerAndFadeViewsOfKeysNoLongerDrawnGo) {
  gui::TestApp t;
  bool both = true;
  gui::Entity<gui::test::Probe> probe;
  auto w = gui::test::open_probe(
      t, {200, 100},
      [&](gui::Window&, auto&) {
        auto row = gui::div().flex_row().size_full();
        row.child(spinner_view("kv-spin-a", 16));
        row.child(pulse_view("kv-fade-a", 1, [] { return gui::AnyElement(gui::div().size(gui::px(8))); }, fade()));
        if (both) {
          row.child(spinner_view("kv-spin-b", 16));
          row.child(pulse_view("kv-fade-b", 1, [] { return gui::AnyElement(gui::div().size(gui::px(8))); }, fade()));
        }
        return gui::AnyElement(std::move(row));
      },
      &probe);
  w.draw();
  ASSERT_EQ(spinner_view_count(), 2u);
  ASSERT_EQ(pulse_view_count(), 2u);
  both = false;
  for (int i = 0; i < 4; ++i) {
    t.advance(10s);
    probe.update(t.app(), [](gui::test::Probe&, gui::Context<gui::test::Probe>& cx) { cx.notify(); });
    w.draw();
  }
  EXPECT_EQ(spinner_view_count(), 1u);
  EXPECT_EQ(pulse_view_count(), 1u);
}

}  // namespace
}  // namespace zuna::ui
