#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "support.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/sidebar.hpp"
#include "zuna-app/src/ui/surfaces.hpp"

namespace zuna::ui {
namespace {

using namespace std::chrono_literals;

TEST(CanvasIcons, ClockGeometryAt12px) {
  auto strokes = clock_paths({100, 50}, 12);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_FLOAT_EQ(strokes[0].width, 1);
  QRectF r = strokes[0].path.boundingRect();
  EXPECT_NEAR(r.left(), 101, 0.05);  // face radius 5 around (106, 56)
  EXPECT_NEAR(r.top(), 51, 0.05);
  EXPECT_NEAR(r.right(), 111, 0.05);
  EXPECT_NEAR(r.bottom(), 61, 0.05);
  EXPECT_TRUE(strokes[0].path.contains(QPointF(106, 56)));  // closed face encloses its centre
  // The hands end at (8.25, 6) from the corner.
  QPainterPath p = strokes[0].path;
  QPointF end = p.elementAt(p.elementCount() - 1);
  EXPECT_NEAR(end.x(), 108.25, 1e-4);
  EXPECT_NEAR(end.y(), 56, 1e-4);
}

TEST(CanvasIcons, ReactionEyesAreRoundDots) {
  auto s = add_reaction_paths({0, 0}, 24);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].cap, Qt::RoundCap);
  EXPECT_NEAR(s[1].path.elementAt(0).x, 9, 1e-5);
  EXPECT_NEAR(s[1].path.elementAt(2).x, 15, 1e-5);
  QRectF face = s[0].path.boundingRect();
  EXPECT_NEAR(face.left(), 2, 0.05);
  EXPECT_NEAR(face.bottom(), 22, 0.1);
  QRectF pin = pin_paths({0, 0}, 24)[0].path.boundingRect();
  EXPECT_NEAR(pin.top(), 2, 0.05);
  EXPECT_NEAR(pin.bottom(), 22, 0.05);
}

TEST(Spinner, TurnsOncePer800ms) {
  gui::Instant t0 = gui::Instant{} + 5h;
  EXPECT_NEAR(spinner_angle(t0), 0, 1e-5);                     // the first paint starts the clock
  EXPECT_NEAR(spinner_angle(t0 + 400ms), float(M_PI), 1e-4);   // 9 o'clock
  EXPECT_NEAR(spinner_angle(t0 + 800ms), 0, 1e-4);
  EXPECT_NEAR(spinner_angle(t0 - 1s), 0, 1e-5);                // clock before the start counts as 0
}

// The spinner and the typing dots move without re-rendering the page: their frames repaint only
// their own canvases, each a small damage, and the dots still bounce.
TEST(SmallAnimations, RepaintOnlyThemselves) {
  test::Fixture f;
  int renders = 0;
  auto w = f.open({400, 300}, [&](gui::Window&, gui::Context<test::Probe>&) {
    ++renders;
    auto dots = gui::div().flex_row().gap(3).p(20);
    for (auto& d : typing_dots(0, 3)) dots.child(std::move(d));
    return gui::AnyElement(gui::div().size_full().flex_col().child(std::move(dots)).child(spinner(24)));
  });
  int rendered = renders;
  uint64_t frames = w.window().frame_count();
  QImage before = w.image().copy();
  for (int i = 0; i < 5; ++i) {
    f.t.advance(100ms);
    int64_t area = 0;
    for (const QRect& r : w.window().last_damage()) area += int64_t(r.width()) * r.height();
    EXPECT_GT(area, 0) << i;
    EXPECT_LT(area, 400 * 300 / 10) << i;
  }
  EXPECT_EQ(renders, rendered);
  EXPECT_EQ(w.window().frame_count(), frames);
  EXPECT_GE(w.window().paint_frame_count(), 5u);
  EXPECT_NE(w.image(), before);
}

// The dots ask for a paint frame every 80 ms (half a pixel of their bounce a step), the ringing
// card's rate, not the display's: a second of 20 ms ticks paints 12 or 13 frames.
TEST(SmallAnimations, TypingDotsPaintAtTheirRate) {
  test::Fixture f;
  auto w = f.open({200, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    auto dots = gui::div().flex_row().gap(3).p(20);
    for (auto& d : typing_dots(0, 3)) dots.child(std::move(d));
    return gui::AnyElement(std::move(dots));
  });
  f.t.advance(100ms);
  const uint64_t paints = w.window().paint_frame_count();
  for (int i = 0; i < 50; ++i) f.t.advance(20ms);
  const uint64_t painted = w.window().paint_frame_count() - paints;
  EXPECT_GE(painted, 10u);
  EXPECT_LE(painted, 14u);
}

// A dot's frames come when its lift (and the fade that goes with it) changes: each one damages
// pixels and draws what a fresh render draws, and a dot resting between bounces (two fifths of
// its 1.2 s) asks for none.
TEST(SmallAnimations, ATypingDotPaintsOnlyWhenItMoves) {
  test::Fixture f;
  auto dots_row = [](gui::Window&, gui::Context<test::Probe>&) {
    auto dots = gui::div().flex_row().gap(3).p(20);
    for (auto& d : typing_dots(0, 1)) dots.child(std::move(d));
    return gui::AnyElement(std::move(dots));
  };
  auto w = f.open({100, 60}, dots_row);
  int rest_frames = 0, frames = 0;
  // Two bounces at 5 ms ticks: a frame drawn much later than asked can find a lift that went up
  // and came back in between.
  for (int i = 1; i <= 480; ++i) {
    const uint64_t before = w.window().paint_frame_count();
    f.t.advance(5ms);
    if (w.window().paint_frame_count() == before) continue;
    ++frames;
    int64_t area = 0;
    for (const QRect& r : w.window().last_damage()) area += int64_t(r.width()) * r.height();
    EXPECT_GT(area, 0) << "a frame that changed no pixel, at " << 5 * i << " ms";
    // The dot's last step down is at 698 ms of each bounce (shown by 780 ms at the 80 ms floor);
    // it rests until the next bounce lifts it at 1222 ms.
    const int in_bounce = (5 * i) % 1200;
    if (in_bounce > 800 && in_bounce < 1200) ++rest_frames;
    // The same instant rendered and painted whole.
    const QImage drawn = w.image().copy();
    w.window().set_damage_tracking(false);
    w.window().set_view_caching(false);
    w.draw();
    EXPECT_TRUE(drawn == w.image()) << 5 * i << " ms";
    w.window().set_damage_tracking(true);
    w.window().set_view_caching(true);
  }
  EXPECT_EQ(rest_frames, 0);
  EXPECT_GE(frames, 10) << "it bounces";
  EXPECT_LE(frames, 20) << "at 80 ms two bounces were 30 frames";
}

TEST(CornerRings, EmptyCasesAndBrackets) {
  EXPECT_TRUE(corner_rings_path({{0, 0}, {100, 60}}, {false, false, false, false}, 14, 16).isEmpty());
  EXPECT_TRUE(corner_rings_path({{0, 0}, {-1, 60}}, {true, true, true, true}, 14, 16).isEmpty());
  QPainterPath all = corner_rings_path({{10, 20}, {100, 60}}, {true, true, true, true}, 14, 16);
  QRectF r = all.boundingRect();
  EXPECT_NEAR(r.left(), 10, 1e-4);  // touches the box edges
  EXPECT_NEAR(r.top(), 20, 1e-4);
  EXPECT_NEAR(r.right(), 110, 1e-4);
  EXPECT_NEAR(r.bottom(), 80, 1e-4);
  EXPECT_TRUE(all.contains(QPointF(10 + 16 - 15 * std::cos(M_PI / 4), 20 + 16 - 15 * std::sin(M_PI / 4))));
  EXPECT_FALSE(all.contains(QPointF(60, 50)));
}

TEST(GlowRings, OpacitiesAtBothEndsOfTheLevel) {
  GlowParams lo = glow_params(0, 100, 80);
  EXPECT_FLOAT_EQ(lo.inset, 30);
  EXPECT_FLOAT_EQ(lo.step, 2.5f);
  for (int k = 9; k <= 12; ++k) EXPECT_LT(glow_ring_opacity(lo, k), 0.002f) << k;
  EXPECT_NEAR(glow_ring_opacity(lo, 8), 0.0024f, 0.0002f);
  EXPECT_NEAR(glow_ring_opacity(lo, 1), 0.036f, 0.001f);
  GlowParams hi = glow_params(1.7f, 100, 80);  // clamped to 1
  EXPECT_FLOAT_EQ(hi.inset, 90);
  EXPECT_LT(glow_ring_opacity(hi, 11), 0.002f);
  EXPECT_GE(glow_ring_opacity(hi, 10), 0.002f);
  EXPECT_NEAR(glow_ring_opacity(hi, 1), 0.126f, 0.002f);
}

// The raster renderer's one-picture glow looks as the rings drawn as quads, for quiet and loud
// levels and tiles off the pixel grid. Glows of one level share a picture across tiles whose
// places have the same fraction of a pixel: a second tile at another fraction (or the same
// fraction far away) draws its own glow, not the first one's moved.
TEST(GlowRings, ThePictureMatchesTheRings) {
  struct Case {
    float level, w, h, left, top, left2 = -1, top2 = -1;
  };
  const Case cases[] = {{0, 100, 80, 40, 40},
                        {1, 120, 70, 10.5f, 12.25f},
                        {0.45f, 97.3f, 61.7f, 30.7f, 20.4f},
                        {0.5f, 100, 80, 20.5f, 20, 300, 20.5f},      // the second at other fractions
                        {0.5f, 100, 80, 20.25f, 20, 317.25f, 240}}; // the same fraction, elsewhere
  for (const Case& c : cases) {
    GlowParams g = glow_params(c.level, c.w, c.h);
    auto shot = [&](bool picture) {
      test::Fixture f;
      auto w = f.open({560, 480}, [&](gui::Window&, gui::Context<test::Probe>&) {
        return gui::div().size_full().bg(gui::rgb(0x202428)).child(
            gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                        [&](gui::Bounds, int&, gui::Window& win, gui::App&) {
                          auto one = [&](float left, float top) {
                            gui::Bounds at{{left, top}, {c.w + 2 * g.inset, c.h + 2 * g.inset}};
                            picture ? glow_rings(g, at, win) : glow_ring_quads(g, at, win);
                          };
                          one(c.left, c.top);
                          if (c.left2 >= 0) one(c.left2, c.top2);
                        })
                .absolute().size_full());
      });
      return w.image();
    };
    QImage rings = shot(false), picture = shot(true);
    ASSERT_EQ(rings.size(), picture.size());
    int worst = 0, lit = 0;
    for (int y = 0; y < rings.height(); ++y)
      for (int x = 0; x < rings.width(); ++x) {
        QRgb a = rings.pixel(x, y), b = picture.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
        lit += qGreen(b) > 0x24 + 4;
      }
    EXPECT_LE(worst, 6) << c.level << " " << c.left2;
    EXPECT_GT(lit, c.left2 >= 0 ? 2000 : 1000) << c.level;  // the glow is there at all
  }
}

TEST(Sidebar, EasedToggleLegs) {
  test::Fixture f;
  bool frame = true;
  EXPECT_EQ(sidebar::eased_toggle("k-off", false, 200, &frame), 0);
  EXPECT_FALSE(frame);
  EXPECT_FALSE(sidebar::has_toggle("k-off"));

  EXPECT_EQ(sidebar::eased_toggle("k", true, 200, &frame), 0);
  EXPECT_TRUE(frame);
  f.t.advance(100ms);
  float half = sidebar::eased_toggle("k", true, 200, &frame);
  EXPECT_NEAR(half, ease_cubic_bezier(kStandardCurve, 0.5f), 1e-5);
  // Flipping half-way starts down from there and takes the whole duration.
  EXPECT_NEAR(sidebar::eased_toggle("k", false, 200, &frame), half, 1e-5);
  f.t.advance(100ms);
  EXPECT_NEAR(sidebar::eased_toggle("k", false, 200, &frame), half * (1 - ease_cubic_bezier(kStandardCurve, 0.5f)), 1e-5);
  EXPECT_TRUE(frame);
  f.t.advance(100ms);
  EXPECT_EQ(sidebar::eased_toggle("k", false, 200, &frame), 0);
  EXPECT_FALSE(sidebar::has_toggle("k"));

  sidebar::eased_toggle("menu", true, 200, &frame);
  f.t.advance(300ms);
  EXPECT_EQ(sidebar::eased_toggle("menu", true, 200, &frame), 1);
  EXPECT_FALSE(frame);
  sidebar::reset_toggle("menu");
  EXPECT_EQ(sidebar::eased_toggle("menu", true, 200, &frame), 0);  // the entrance plays again

  sidebar::set_open("side", true);
  sidebar::set_open("side", true);
  EXPECT_TRUE(sidebar::is_open("side"));
  sidebar::set_open("side", false);
  EXPECT_FALSE(sidebar::is_open("side"));
}

// Hover names and toggles are their app's: a pointer left over the sidebar, or a menu closed late
// on the clock of the last app (a test's), which the next app's clock starts behind, left that
// app's window rendering every frame meanwhile (a ringing card's paint-only ring rendered the
// window on each step).
TEST(Sidebar, AnAppMadeAfterAnotherStartsWithoutItsHoversAndToggles) {
  {
    test::Fixture f;
    bool frame = false;
    f.t.advance(20s);
    set_hovered("side", true);
    sidebar::eased_toggle("side-zoom", true, 1200, &frame);
    sidebar::eased_toggle("bn-caret", true, 250, &frame);
    f.t.advance(5s);
    sidebar::eased_toggle("bn-caret", false, 250, &frame);  // closing from 25 s on
    sidebar::set_open("side", true);
  }
  test::Fixture f;
  EXPECT_FALSE(is_hovered("side"));
  EXPECT_FALSE(sidebar::has_toggle("side-zoom"));
  EXPECT_FALSE(sidebar::has_toggle("bn-caret"));
  EXPECT_FALSE(sidebar::is_open("side"));
  // The community header's two toggles, as it reads them.
  int renders = 0;
  auto w = f.open({200, 100}, [&](gui::Window& win, gui::Context<test::Probe>&) {
    ++renders;
    const float zoom = sidebar::eased_toggle("side-zoom", is_hovered("side"), 1200, win);
    const float caret = sidebar::eased_toggle("bn-caret", false, 250, win);
    return gui::AnyElement(gui::div().size_full().child(gui::div().size(gui::px(10)).opacity(0.2f + (zoom + caret) / 2)));
  });
  const int first = renders;
  for (int i = 0; i < 20; ++i) {
    f.t.advance(16ms);
    w.window().draw_if_needed();
  }
  EXPECT_EQ(renders, first) << "the last app's hover or toggle kept the window rendering";
}

TEST(DropRefresh, RerendersAfter160msUnlessGone) {
  test::Fixture f;
  int renders = 0;
  f.open({50, 50}, [&](gui::Window&, gui::Context<test::Probe>&) {
    ++renders;
    return gui::AnyElement(gui::div());
  });
  int base = renders;
  soltar::schedule_refresh(f.t.app(), f.probe.downgrade());
  f.t.advance(50ms);
  soltar::schedule_refresh(f.t.app(), f.probe.downgrade());
  f.t.advance(100ms);
  EXPECT_EQ(renders, base);
  f.t.advance(20ms);
  EXPECT_EQ(renders, base + 1);
  f.t.advance(50ms);
  EXPECT_EQ(renders, base + 2);
}

}  // namespace
}  // namespace zuna::ui

namespace zuna::ui {
namespace {

TEST(Entrances, SlideInRisesIntoPlace) {
  test::Fixture f;
  auto w = f.open({200, 200}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().flex_col().items_start()
                               .child(slide_in("enter", 300, gui::div().id("card").size(gui::px(40)), 6))
                               .child(gui::div().id("below").size(gui::px(10))));
  });
  EXPECT_NEAR(w.bounds_of("card").origin.y, 6, 1e-3);
  EXPECT_NEAR(w.bounds_of("below").origin.y, 40, 1e-3);  // siblings stay where they are
  f.t.advance(std::chrono::milliseconds(150));
  EXPECT_NEAR(w.bounds_of("card").origin.y, 6 * (1 - ease_cubic_bezier(kStandardCurve, 0.5f)), 1e-3);
  f.t.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(w.bounds_of("card").origin.y, 0);
  EXPECT_FALSE(w.draw_if_needed());  // finished: no more frames
}

TEST(Probes, BoundsProbeTickerAndViewportTracker) {
  test::Fixture f;
  auto cell = std::make_shared<gui::Bounds>(gui::Bounds{{-1, -1}, {0, 0}});
  bool ticking = true;
  auto w = f.open({120, 90}, [&](gui::Window& win, gui::Context<test::Probe>&) {
    track_viewport_size(win);
    auto d = gui::div().pl(gui::px(30)).pt(gui::px(20))
                 .child(gui::div().size(gui::px(50)).child(bounds_probe(cell)));
    d.child(frame_ticker("tick", ticking));
    return gui::AnyElement(std::move(d));
  });
  EXPECT_EQ(cell->origin, (gui::Point{30, 20}));
  EXPECT_EQ(viewport_size_cell(), (gui::Size{120, 90}));
  EXPECT_TRUE(w.draw_if_needed());  // the ticker keeps frames coming
  EXPECT_TRUE(w.draw_if_needed());
  ticking = false;
  w.draw();
  EXPECT_FALSE(w.draw_if_needed());  // a steady viewport asks for nothing more
}

}  // namespace
}  // namespace zuna::ui

namespace zuna::ui {
namespace {

TEST(DropZone, RevealDrivesBlurAndAcceptingPicksTheLook) {
  struct Case {
    bool accepting;
    float t;
    int blurs;
    float radius;
  } cases[] = {{true, 0, 0, 0}, {true, 1, 1, 18}, {false, 0.5f, 1, 9}};
  // One app for every case: the layer's text cache must not outlive the app that shaped it.
  test::Fixture f;
  const Case* current = &cases[0];
  auto w = f.open({400, 300}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().relative().size_full().bg(gui::rgb(0x336699))
                               .child(drop_zone_panel(current->accepting, "Solte aqui", "PNG ou JPEG", current->t, 14, 0)));
  });
  for (const auto& c : cases) {
    current = &c;
    w.draw();
    int blurs = 0;
    float radius = 0;
    for (const auto& p : w.window().scene().primitives())
      if (auto* b = std::get_if<gui::BackdropBlurPrim>(&p)) {
        ++blurs;
        radius = b->radius;
      }
    EXPECT_EQ(blurs, c.blurs) << c.t;
    EXPECT_FLOAT_EQ(radius, c.radius) << c.t;
    if (c.t == 0) {
      EXPECT_EQ(w.pixel({200, 150}), gui::rgb(0x336699).to_rgba());  // fully transparent
    }
    // The dashed frame's top edge, 14 px in: lime when accepting, white at 18 % when refusing.
    bool lime_dash = false;
    for (float x = 60; x < 340; x += 1) {
      gui::Rgba edge = w.pixel({x, 15});
      lime_dash |= edge.g > edge.b + 40;
    }
    if (c.t > 0) {
      EXPECT_EQ(lime_dash, c.accepting) << c.accepting;
    }
  }
}

TEST(DropZone, ADragLeavingTheWindowAsksForAFrameEvenAfterThePanelWent) {
  test::Fixture f;
  bool shown = true;
  auto w = f.open({300, 200}, [&](gui::Window&, gui::Context<test::Probe>&) {
    auto d = gui::div().relative().size_full();
    if (shown) d.child(drop_zone_panel(true, "Solte aqui", "PNG ou JPEG", 1, 14, 0));
    return gui::AnyElement(std::move(d));
  });
  gui::Window& win = w.window();
  const std::vector<std::string> files{"/tmp/foto.png"};
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {150, 100}, 1, files});
  win.dispatch_external_drag({gui::ExternalDragEvent::Move, {160, 110}, 1, {}});
  w.draw_if_needed();
  ASSERT_FALSE(w.draw_if_needed());
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  EXPECT_TRUE(w.draw_if_needed());

  // Once a frame without the panel is drawn its listener is gone; later drags must not reach it.
  shown = false;
  w.draw();
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {150, 100}, 1, files});
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  EXPECT_TRUE(w.draw_if_needed());
  shown = true;  // and a panel shown again listens afresh
  w.draw();
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {150, 100}, 1, files});
  w.draw_if_needed();
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  EXPECT_TRUE(w.draw_if_needed());
}

}  // namespace
}  // namespace zuna::ui
