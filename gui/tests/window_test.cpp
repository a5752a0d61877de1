// Native window plumbing on the offscreen platform: should-close, bounds observers, displays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindow>

#include "gui/src/menu_bar.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

struct Empty {
  AnyElement render(Window&, Context<Empty>&) { return div().size_full(); }
};

using test::pump_for;
using test::pump_until;

TEST(NativeWindow, ShouldCloseBoundsObserversAndDisplays) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  auto view = app.new_entity<Empty>();
  WindowOptions o;
  o.title = "janela";
  o.bounds = Bounds{{10, 20}, {320, 240}};
  o.min_size = {200, 100};
  Window& w = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  pump_until([&] { return w.frame_count() > 0; });
  EXPECT_EQ(w.viewport_size(), (Size{320, 240}));
  EXPECT_GE(w.scale_factor(), 1);

  int asked = 0;
  bool allow = false;
  w.on_should_close([&](Window&, App&) {
    ++asked;
    return allow;
  });
  w.qwindow()->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w.qwindow()->isVisible());

  int resized = 0;
  auto sub = w.observe_bounds([&](Window&, App&) { ++resized; });
  w.set_bounds({{10, 20}, {400, 300}});
  pump_until([&] { return resized > 0; });
  EXPECT_GT(resized, 0);
  EXPECT_EQ(w.viewport_size(), (Size{400, 300}));

  auto displays = app.displays();
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(std::count_if(displays.begin(), displays.end(), [](const App::Display& d) { return d.primary; }), 1);
  EXPECT_FALSE(w.native_x11_id());  // offscreen: no X11 window
}

TEST(NativeWindow, ActivationObserversHearEachChangeOnce) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  auto view = app.new_entity<Empty>();
  WindowOptions o;
  o.bounds = Bounds{{0, 0}, {200, 100}};
  Window& a = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  std::vector<bool> heard_a;
  auto sub_a = a.observe_activation([&](Window& w, App&) { heard_a.push_back(w.is_active()); });
  pump_until([&] { return a.is_active(); });
  pump_for(200);  // let the focus event that follows arrive too
  ASSERT_TRUE(a.is_active());
  EXPECT_EQ(heard_a, std::vector<bool>{true});

  // A second window takes the activation: the first hears it lose it, once.
  Window& b = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  b.activate();
  pump_until([&] { return b.is_active(); });
  pump_for(200);
  ASSERT_FALSE(a.is_active());
  EXPECT_EQ(heard_a, (std::vector<bool>{true, false}));
}

// Full screen goes back to the state before it, and bringing the window forward (a second start
// handing over) keeps a maximised or full-screen window as it is; a minimised one comes back as
// it was before.
TEST(NativeWindow, FullScreenAndShowKeepTheStateBefore) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  Window& w = app.open_window({.bounds = Bounds{{0, 0}, {300, 200}}},
                              [view = app.new_entity<Empty>()](Window&, App&) { return AnyView(view); });
  pump_until([&] { return w.frame_count() > 0; });
  struct Case {
    const char* what;
    Qt::WindowStates start;
    std::function<void()> go;
    WindowState want;
  };
  auto f11_twice = [&] {
    w.toggle_fullscreen();
    pump_for(20);
    EXPECT_EQ(w.state(), WindowState::Fullscreen);
    w.toggle_fullscreen();
  };
  const Case cases[] = {
      {"windowed, F11 twice", Qt::WindowNoState, f11_twice, WindowState::Windowed},
      {"maximised, F11 twice", Qt::WindowMaximized, f11_twice, WindowState::Maximized},
      {"maximised, shown", Qt::WindowMaximized, [&] { w.show(); }, WindowState::Maximized},
      {"full screen, shown", Qt::WindowFullScreen, [&] { w.show(); }, WindowState::Fullscreen},
      {"maximised, minimised, shown", Qt::WindowMaximized, [&] {
         w.minimize();
         pump_for(20);
         w.show();
       }, WindowState::Maximized},
  };
  for (const Case& c : cases) {
    w.qwindow()->setWindowStates(c.start);
    pump_for(20);
    c.go();
    pump_for(20);
    EXPECT_EQ(w.state(), c.want) << c.what;
  }
}

// Another window taking the focus (Alt+Tab) hides the layer's menu bar.
TEST(NativeWindow, LosingTheFocusHidesTheMenuBar) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  set_menus(app, {{"Ir", {MenuItem::action_item("Ir", "zuna::Switcher")}}});
  auto view = app.new_entity<Empty>();
  WindowOptions o;
  o.bounds = Bounds{{0, 0}, {200, 100}};
  Window& a = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  pump_until([&] { return a.is_active(); });
  ASSERT_TRUE(a.is_active());
  a.dispatch_key_down({{"alt", {}}, false, {}});
  a.dispatch_key_up({{"alt", {}}});
  ASSERT_TRUE(menu_bar_visible(a));
  Window& b = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  b.activate();
  pump_until([&] { return b.is_active(); });
  pump_for(200);
  ASSERT_FALSE(a.is_active());
  EXPECT_FALSE(menu_bar_visible(a));
}

// The window manager's close arrives outside any update; whatever releases the window, its
// native handler (and QWindow's own close steps after it) must still find it whole.
TEST(NativeWindow, APlatformCloseReleasesTheWindowOnlyAfterItsHandlerHasReturned) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  auto view = app.new_entity<Empty>();
  int closed = 0;
  app.on_window_closed([&](App&) { ++closed; });
  WindowOptions o;
  o.bounds = Bounds{{0, 0}, {200, 100}};
  Window& a = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  Window& b = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  pump_until([&] { return a.frame_count() > 0 && b.frame_count() > 0; });

  ASSERT_TRUE(a.qwindow()->close());
  EXPECT_EQ(app.windows().size(), 2u);
  EXPECT_FALSE(a.qwindow()->isVisible());
  EXPECT_EQ(closed, 0);
  pump_until([&] { return closed == 1; });
  ASSERT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.windows().front().get(), &b);

  // Released by the app from inside the window's own close handler: hidden at once, gone after.
  b.on_should_close([](Window& w, App& ap) {
    ap.close_window(w);
    return false;
  });
  EXPECT_FALSE(b.qwindow()->close());
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_FALSE(b.qwindow()->isVisible());
  pump_until([&] { return app.windows().empty(); });
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(closed, 1);  // a release is not a close: no observer runs
}

}  // namespace
}  // namespace gui
