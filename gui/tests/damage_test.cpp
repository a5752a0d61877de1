// Damage-tracked frames: for each kind of change the repainted image equals a full repaint of
// the same scene, pixel for pixel, and the damage is about the size the change needs.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "gui/src/animation.hpp"
#include "gui/src/damage_splice.hpp"
#include "gui/src/list.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/renderer.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

using test::open_probe;
using test::Probe;

struct Page {
  int step = 0;  // which change the table applies
  std::string text = "caption";
  float caret = 0, moved = 0, scroll = 0, dot = 0, menu_dot = 0;
  bool removed = false, popover = false;
};

AnyElement page(const Page& s) {
  auto root = div().size_full().relative().bg(rgb(0x202020)).p(8).flex_col().gap(6);
  auto row = div().flex_row().gap(6);
  for (int i = 0; i < 4; ++i)
    row.child(div().id("btn" + std::to_string(i)).w(60).h(24).rounded(6).bg(rgb(0x3a3a3a))
                                   .hover([](StyleEdit& e) { e.bg(rgb(0x5a5a7a)); })
                                   .shadow({rgba(0x00000080), {0, 2}, 4, 0, false})
                                   .child("b" + std::to_string(i)));
  // Content under a rounded clip: passes away from it skip the clip, passes over it keep it.
  row.child(div().w(20).h(24).rounded(10).overflow_hidden().child(
      div().id("clipped").size_full().bg(rgb(0x7a3a3a)).hover([](StyleEdit& e) { e.bg(rgb(0xeaeaea)); })));
  root.child(std::move(row));
  root.child(div().relative().h(20).child(div().text_color(white()).child(s.text))
                                   .child(div().absolute().left(4 + s.caret * 7).top(2).w(1).h(16).bg(white())));
  auto lane = div().relative().h(30);
  lane.child(div().absolute().left(10 + s.moved).top(4).size(20).rounded(4).bg(rgb(0xff8800)));
  if (!s.removed) lane.child(div().absolute().left(200).top(4).size(20).bg(rgb(0x00aaff)));
  root.child(std::move(lane));
  auto list = div().h(80).overflow_hidden().child([&] {
    auto col = div().flex_col().mt(-s.scroll);
    for (int i = 0; i < 12; ++i)
      col.child(div().h(18).px(4).bg(i % 2 ? rgb(0x2a2a2a) : rgb(0x262626)).child("row " + std::to_string(i)));
    return col;
  }());
  root.child(std::move(list));
  // A spinner-like dot in a faded layer: one small animation.
  root.child(div().relative().h(20).opacity(0.7f).child(
      div().absolute().left(100 + 8 * std::cos(s.dot)).top(6 + 4 * std::sin(s.dot)).size(8).rounded_full().bg(white())));
  if (s.popover)
    root.child(div().absolute().left(40).top(30).w(120).h(70).rounded(8).bg(rgba(0x30303080))
                                     .backdrop_blur(10).shadow({rgba(0x000000c0), {0, 6}, 12, 2, false}).child("menu")
                                     .child(div().absolute().left(10 + s.menu_dot).top(50).size(6).rounded_full().bg(white())));
  return root;
}

// The window's frame after the change, and the same scene drawn from scratch: equal, or within
// `tolerance` levels a channel.
void expect_equal_to_full_repaint(Window& w, const std::string& what, int tolerance = 0) {
  QImage full(w.frame_image().size(), QImage::Format_ARGB32_Premultiplied);
  QPainterRenderer fresh;
  fresh.draw(w.scene(), full, w.scale_factor(), black());
  const QImage& img = w.frame_image();
  auto off = [tolerance](QRgb a, QRgb b) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return true;
    return false;
  };
  int bad = 0;
  QPoint first;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (off(img.pixel(x, y), full.pixel(x, y)) && bad++ == 0) first = {x, y};
  EXPECT_EQ(bad, 0) << what << ": first stale pixel at " << first.x() << "," << first.y() << std::hex << " "
                    << img.pixel(first) << " vs " << full.pixel(first);
}

std::string rects(const Window& w) {
  std::string out;
  for (const QRect& r : w.last_damage())
    out += " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
  return out;
}

int64_t damaged_area(const Window& w) {
  int64_t a = 0;
  for (const QRect& r : w.last_damage()) a += int64_t(r.width()) * r.height();
  return a;
}

class DamageTest : public ::testing::TestWithParam<float> {
 protected:
  TestApp t;
};

TEST_P(DamageTest, EachChangeRepaintsOnlyItsDamageAndMatchesAFullRepaint) {
  auto state = std::make_shared<Page>();
  auto w = open_probe(t, {300, 240}, [state](Window&, Context<Probe>&) { return page(*state); }, nullptr, GetParam());
  Window& win = w.window();
  int64_t whole = int64_t(win.frame_image().width()) * win.frame_image().height();
  w.draw();
  EXPECT_TRUE(win.last_damage().empty()) << "an unchanged frame paints nothing";

  struct Case {
    const char* what;
    std::function<bool()> change;  // true: it drew the frame itself (pointer moves do)
    double max_share;  // of the window's area
  };
  const Case cases[] = {
      {"hover fill", [&] { return w.move_to("btn1"), true; }, 0.06},
      {"hover leaves", [&] { return w.move_to(Point{290, 230}), true; }, 0.06},
      {"hover under a rounded clip", [&] { return w.move_to("clipped"), true; }, 0.03},
      {"hover leaves it", [&] { return w.move_to(Point{290, 230}), true; }, 0.03},
      {"caret move", [&] { state->caret = 3; return false; }, 0.02},
      {"a text edit", [&] { state->text = "caption!"; return false; }, 0.06},
      {"an element moving", [&] { state->moved = 40; return false; }, 0.06},
      {"an element removed", [&] { state->removed = true; return false; }, 0.03},
      {"a list scrolls", [&] { state->scroll = 9; return false; }, 0.2},
      {"an animation frame", [&] { state->dot = 1.3f; return false; }, 0.03},
      {"a popover opens over a blur", [&] { state->popover = true; return false; }, 0.35},
      {"hover under the blurred popover", [&] { return w.move_to("btn1"), true; }, 0.35},
      // Painted after the blur: the blur's input is unchanged, its kept copy is drawn.
      {"an animation on the blurred popover", [&] { state->menu_dot = 5; return false; }, 0.01},
      {"hover under it after that", [&] { return w.move_to(Point{290, 230}), true; }, 0.35},
      {"the popover closes", [&] { state->popover = false; return false; }, 0.35},
  };
  for (const Case& c : cases) {
    if (!c.change()) w.draw();
    expect_equal_to_full_repaint(win, c.what);
    EXPECT_FALSE(win.last_damage().empty()) << c.what;
    EXPECT_LE(double(damaged_area(win)), c.max_share * double(whole)) << c.what << ":" << rects(win);
  }
  w.draw();
  EXPECT_TRUE(win.last_damage().empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, DamageTest, ::testing::Values(1.f, 2.f));

// A window shown on the platform (offscreen here; QT_QPA_PLATFORM=xcb on an X server runs the
// same), presenting through its backing store, and what the platform shows of it.
struct Shown {
  Window* window = nullptr;
  QWindow* native = nullptr;

  Shown(TestApp& t, Size size, std::function<AnyElement(Window&, Context<Probe>&)> fn) {
    static int serial = 0;
    const std::string title = "shown-" + std::to_string(++serial);
    auto e = t.app().new_entity<Probe>(Probe{std::move(fn)});
    WindowOptions o;
    o.title = title;
    o.bounds = Bounds{{0, 0}, size};
    o.background = black();
    window = &t.app().open_window(o, [e](Window&, App&) { return AnyView(e); });
    for (QWindow* q : QGuiApplication::topLevelWindows())
      if (q->title() == QString::fromStdString(title)) native = q;
    if (native) test::pump_until([&] { return native->isExposed(); });
  }
  // Presents what changed (as the platform's update request does) and reads the screen back.
  QImage screen() {
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(native, &update);
    return native->screen()->grabWindow(native->winId()).toImage();
  }
};

// Each damaged frame is drawn into the store the last one was drawn into: what is shown after
// each change equals the whole scene drawn afresh, so the store kept its pixels between frames.
TEST(PresentedFrames, TheScreenAfterEachChangeEqualsAFullRepaint) {
  TestApp t;
  auto state = std::make_shared<Page>();
  Shown s(t, {300, 240}, [state](Window&, Context<Probe>&) { return page(*state); });
  ASSERT_NE(s.native, nullptr);
  ASSERT_TRUE(s.native->isExposed());
  TestWindow w(*s.window);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the first frame", [] {}},
      {"hover fill", [&] { w.move_to("btn1"); }},
      {"hover leaves", [&] { w.move_to(Point{290, 230}); }},
      {"a text edit", [&] { state->text = "caption!"; }},
      {"an element moving", [&] { state->moved = 40; }},
      {"a popover opens over a blur", [&] { state->popover = true; }},
      {"an animation on the blurred popover", [&] { state->menu_dot = 5; }},
      {"the popover closes", [&] { state->popover = false; }},
      {"a resize", [&] { s.native->resize(320, 250); test::pump_for(50); }},
      {"a change after the resize", [&] { state->dot = 1.3f; }},
  };
  for (const Case& c : cases) {
    c.change();
    s.window->draw();
    const QImage shown = s.screen();
    ASSERT_EQ(shown.size(), s.native->size() * s.native->devicePixelRatio()) << c.what;
    QImage full(shown.size(), QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer fresh;
    fresh.draw(s.window->scene(), full, s.window->scale_factor(), black());
    int bad = 0;
    QPoint first;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if (shown.pixel(x, y) != full.pixel(x, y) && bad++ == 0) first = {x, y};
    EXPECT_EQ(bad, 0) << c.what << ": first stale pixel at " << first.x() << "," << first.y();
    // The pixels tests and screenshots read are the shown ones.
    EXPECT_EQ(s.window->frame_image().convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32)) << c.what;
  }
}

// A shown window holds one frame of pixels, the store's: its frames are not drawn into an
// image of its own first and then copied into the store.
TEST(PresentedFrames, AShownWindowHoldsOneFrame) {
  TestApp t;
  auto in_use = [] {
    struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks + m.hblkhd);
  };
  const int64_t before = in_use();
  auto state = std::make_shared<Page>();
  Shown s(t, {1000, 800}, [state](Window&, Context<Probe>&) {
    return AnyElement(div().size_full().bg(rgb(0x202020)).child(
        div().ml(10.f + 5 * float(state->step)).size(20).bg(rgb(0xff8800))));
  });
  ASSERT_NE(s.native, nullptr);
  for (int i = 0; i < 4; ++i) {
    state->step = i;
    s.window->draw();
    s.screen();
  }
  const int64_t frame = int64_t(s.native->width()) * s.native->height() * 4;
  EXPECT_LT(in_use() - before, frame * 3 / 2);
}

TEST(DamageTest, ResizeAndRescaleRepaintAll) {
  TestApp t;
  auto state = std::make_shared<Page>();
  auto w = open_probe(t, {200, 200}, [state](Window&, Context<Probe>&) { return page(*state); });
  w.window().set_test_size({220, 200}, 1);
  w.draw();
  ASSERT_EQ(w.window().last_damage().size(), 1u);
  EXPECT_EQ(w.window().last_damage()[0], w.window().frame_image().rect());
  w.window().set_test_size({220, 200}, 2);
  w.draw();
  ASSERT_EQ(w.window().last_damage().size(), 1u);
  EXPECT_EQ(w.window().last_damage()[0], w.window().frame_image().rect());
  expect_equal_to_full_repaint(w.window(), "rescale");
}

TEST(FrameDamage, MergesIntoFewRectanglesAndTurnsLargeChangesIntoAFullRepaint) {
  QSize target(1000, 1000);
  auto key = [](uint64_t h, QRect r) { return DamageKey{h, r, {}}; };
  std::vector<DamageKey> before, after;
  for (int i = 0; i < 20; ++i) {
    before.push_back(key(i, QRect(i * 40, 0, 10, 10)));
    after.push_back(key(100 + i, QRect(i * 40, 0, 10, 10)));
  }
  auto d = frame_damage(before, after, target);
  EXPECT_LE(d.size(), 4u);
  for (int i = 0; i < 20; ++i) {
    bool covered = false;
    for (const QRect& r : d) covered |= r.contains(QRect(i * 40, 0, 10, 10));
    EXPECT_TRUE(covered) << i;
  }
  // Swapping two overlapping primitives changes no key but does change the pixels.
  std::vector<DamageKey> a{key(1, {0, 0, 10, 10}), key(2, {5, 5, 10, 10}), key(3, {500, 500, 5, 5})};
  std::vector<DamageKey> b{key(2, {5, 5, 10, 10}), key(1, {0, 0, 10, 10}), key(3, {500, 500, 5, 5})};
  d = frame_damage(a, b, target);
  QRegion painted;
  for (const QRect& r : d) painted += r;
  EXPECT_TRUE(painted.contains(QRect(0, 0, 10, 10)) && painted.contains(QRect(5, 5, 10, 10)));
  std::vector<DamageKey> big{key(9, {0, 0, 800, 800})};
  d = frame_damage({}, big, target);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0], QRect(QPoint(0, 0), target));
}

TEST(FrameDamage, MergesThePairsThatWasteLeastAndWhatAMergeGrewMeets) {
  QSize target(1000, 1000);
  struct Case {
    const char* what;
    std::vector<QRect> changed;
    std::vector<QRect> merged;
  };
  const std::vector<Case> cases = {
      {"three close pairs and one alone: the pairs merge, nearest first",
       {{0, 0, 10, 10}, {12, 0, 10, 10}, {500, 0, 10, 10}, {500, 14, 10, 10}, {0, 500, 10, 10}, {0, 520, 10, 10},
        {900, 900, 10, 10}},
       {{0, 0, 22, 10}, {500, 0, 10, 24}, {0, 500, 10, 30}, {900, 900, 10, 10}}},
      // The first merge grows a rectangle until it meets the last one without waste: few as
      // they are, they merge (only reckoning the grown one again sees it).
      {"a merge that reaches a third", {{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 0, 20, 10}}, {{0, 0, 30, 10}}},
  };
  for (const Case& c : cases) {
    std::vector<DamageKey> after;
    for (size_t i = 0; i < c.changed.size(); ++i) after.push_back({100 + i, c.changed[i], {}});
    auto d = frame_damage({}, after, target);
    auto by_place = [](const QRect& a, const QRect& b) {
      return std::tuple(a.x(), a.y(), a.width(), a.height()) < std::tuple(b.x(), b.y(), b.width(), b.height());
    };
    std::vector<QRect> want = c.merged;
    std::sort(d.begin(), d.end(), by_place);
    std::sort(want.begin(), want.end(), by_place);
    EXPECT_EQ(d, want) << c.what;
  }
}

// The raster renderer paints each rectangle as a pass over the scene, an overlap twice: its
// damage keeps rectangles that lie apart apart (past the GPU's four), and merges those whose
// union adds fewer pixels than a pass over the scene costs (more, the more primitives it has).
TEST(FrameDamage, RasterDamageKeepsFarRectanglesApartAndMergesOverlaps) {
  QSize target(4000, 4000);
  struct Case {
    const char* what;
    std::vector<QRect> changed;
    size_t raster, gpu;  // rectangles each way
  };
  std::vector<QRect> diagonal, many;
  for (int i = 0; i < 6; ++i) diagonal.push_back({i * 190, i * 190, 10, 10});
  for (int i = 0; i < 20; ++i) many.push_back({i * 190, i * 190, 10, 10});
  const std::vector<Case> cases = {
      {"six far apart: each its own pass", diagonal, 6, 4},
      {"twenty far apart: no more than the bound", many, 16, 4},
      {"two overlapping: one pass, the overlap painted once", {{0, 0, 100, 100}, {50, 50, 100, 100}}, 1, 2},
      {"two a gap apart: the gap costs less than a pass", {{0, 0, 100, 100}, {110, 0, 100, 100}}, 1, 2},
  };
  // A scene of 500 primitives that stay the same, the changed ones painted after them.
  std::vector<DamageKey> still;
  for (uint64_t i = 0; i < 500; ++i) still.push_back({1000 + i, QRect(3900, 3900, 10, 10), {}});
  for (const Case& c : cases) {
    std::vector<DamageKey> after = still;
    for (size_t i = 0; i < c.changed.size(); ++i) after.push_back({100 + i, c.changed[i], {}});
    for (bool raster : {true, false}) {
      auto d = frame_damage(still, after, target, raster);
      EXPECT_EQ(d.size(), raster ? c.raster : c.gpu) << c.what << (raster ? " (raster)" : " (gpu)");
      for (const QRect& r : c.changed)
        EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const QRect& p) { return p.contains(r); })) << c.what;
    }
  }
}

TEST(FrameDamage, ScatteredInsertedAndShiftedChangesDamageOnlyTheirPrimitives) {
  QSize target(2000, 2000);
  // Primitive i sits at (i % 200 * 10, i / 200 * 10); ids above 1000 are new ones.
  auto key = [](uint64_t h) { return DamageKey{h, QRect(int(h % 200) * 10, int(h / 200 % 200) * 10, 8, 8), {}}; };
  auto keys = [&](std::vector<uint64_t> ids) {
    std::vector<DamageKey> out;
    for (uint64_t h : ids) out.push_back(key(h));
    return out;
  };
  auto range = [](uint64_t from, uint64_t to) {
    std::vector<uint64_t> v;
    for (uint64_t h = from; h < to; ++h) v.push_back(h);
    return v;
  };
  auto page = range(0, 300);
  struct Case {
    const char* what;
    std::vector<uint64_t> after;
    std::vector<uint64_t> changed;  // ids whose rectangles must repaint
    uint64_t kept;                  // one that must not, away from them
    int64_t max_area;  // the few rectangles they merge into may take in a little between them
  };
  std::vector<Case> cases;
  {  // A hover leaving one end of the page and reaching the other, each in place.
    auto a = page;
    a[1] = 1001, a[298] = 1298;
    cases.push_back({"two changes far apart", a, {1, 1001, 298, 1298}, 150, 4 * 100});
  }
  {  // A hover that adds a border near the front, a caret blinking off near the back.
    auto a = page;
    a.insert(a.begin() + 3, 1003);
    a.erase(a.end() - 4);
    cases.push_back({"one added, one removed", a, {1003, 296}, 150, 2 * 100});
  }
  {  // The same count, every position differs, yet the rest only shifted.
    auto a = range(1, 300);
    a.push_back(1299);
    cases.push_back({"one gone at the front, one new at the back", a, {0, 1299}, 150, 2 * 100});
  }
  {  // A run too long to step over, and a change at the end: matched as multisets (so many
     // rectangles make one, from the run's row up to the end's).
    auto a = range(0, 150), run = range(1400, 1500), rest = range(150, 299);
    a.insert(a.end(), run.begin(), run.end());
    a.insert(a.end(), rest.begin(), rest.end());
    a.push_back(1299);
    run.push_back(299), run.push_back(1299);
    cases.push_back({"a long run inserted", a, run, 180, 1000 * 70});
  }
  for (const Case& c : cases) {
    QRegion painted;
    int64_t area = 0;
    for (const QRect& r : frame_damage(keys(page), keys(c.after), target)) painted += r, area += int64_t(r.width()) * r.height();
    for (uint64_t h : c.changed) EXPECT_TRUE(painted.contains(key(h).rect)) << c.what << ": " << h;
    EXPECT_FALSE(painted.intersects(key(c.kept).rect)) << c.what;
    EXPECT_LE(area, c.max_area) << c.what;
  }
}

// A ring whose head turns with the clock, repainted by its own paint frames.
AnyElement ring(const char* id, float left, int* paints = nullptr, Duration every = {}) {
  auto c = canvas([](Bounds, Window&, App&) { return 0; },
                  [paints, every](Bounds b, int&, Window& w, App& a) {
                    if (paints) ++*paints;
                    float t = float(std::chrono::duration<double>(a.now().time_since_epoch()).count());
                    Point c = b.center();
                    QPainterPath head;
                    head.moveTo(c.x, c.y);
                    head.lineTo(c.x + 8 * std::cos(t * 7), c.y + 8 * std::sin(t * 7));
                    w.paint_path({head, std::nullopt, Stroke{white(), 2}});
                    request_paint_frame(w, every);
                  });
  return div().id(id).absolute().left(left).top(150).size(20).child(std::move(c).size_full());
}

TEST(PaintFrames, ACanvasThatAnimatesRepaintsOnlyItselfWithoutRenderingThePage) {
  TestApp t;
  auto state = std::make_shared<Page>();
  int renders = 0, paints = 0;
  auto w = open_probe(t, {300, 240}, [&, state](Window&, Context<Probe>&) {
    ++renders;
    auto root = page(*state);
    return AnyElement(div().size_full().relative().child(std::move(root)).child(ring("ring", 200, &paints)));
  });
  Window& win = w.window();
  ASSERT_TRUE(win.needs_frame());
  uint64_t frames = win.frame_count();
  int renders0 = renders;
  for (int i = 0; i < 3; ++i) {
    t.advance(std::chrono::milliseconds(16));
    expect_equal_to_full_repaint(win, "paint frame " + std::to_string(i));
    QRect ring_px = QRect(200, 150, 20, 20).adjusted(-4, -4, 4, 4);
    ASSERT_FALSE(win.last_damage().empty());
    for (const QRect& r : win.last_damage()) EXPECT_TRUE(ring_px.contains(r)) << rects(win);
  }
  EXPECT_EQ(win.frame_count(), frames);
  EXPECT_EQ(renders, renders0);
  EXPECT_EQ(win.paint_frame_count(), 3u);
  EXPECT_TRUE(win.needs_frame());

  // Another change renders the page again; the ring keeps animating after it, and a
  // hover under way still works.
  state->moved = 30;
  win.refresh();
  t.advance(std::chrono::milliseconds(16));
  EXPECT_EQ(win.frame_count(), frames + 1);
  expect_equal_to_full_repaint(win, "full frame");
  w.move_to("btn2");
  expect_equal_to_full_repaint(win, "hover");
  uint64_t painted = win.paint_frame_count();
  t.advance(std::chrono::milliseconds(16));
  expect_equal_to_full_repaint(win, "paint frame after hover");
  EXPECT_EQ(win.paint_frame_count(), painted + 1);
  // A clock that has not moved still gets its frame, and it paints the same pixels.
  int before = paints;
  win.draw_if_needed();
  EXPECT_EQ(paints, before + 1);
  EXPECT_TRUE(win.last_damage().empty());
}

// A canvas that needs a frame only every 50 ms gets no more than that however often the window
// could draw, each still equal to a full repaint (in a rounded clip); beside a canvas that wants
// every frame, both repaint at the faster rate.
TEST(PaintFrames, AMinimumIntervalSpacesTheFramesOut) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    bool unpaced_beside;
    uint64_t min_frames, max_frames;
  };
  const Case cases[] = {{"alone", false, 3, 5}, {"beside an unpaced canvas", true, 20, 20}};
  for (const Case& c : cases) {
    TestApp t;
    auto state = std::make_shared<Page>();
    auto w = open_probe(t, {300, 240}, [&, state](Window&, Context<Probe>&) {
      // Inside a rounded clip, which a paint frame's damage pass may leave unset.
      auto root = div().size_full().relative().rounded(16).overflow_hidden().child(page(*state))
                      .child(ring("slow", 200, nullptr, milliseconds(50)));
      if (c.unpaced_beside) root.child(ring("fast", 100));
      return AnyElement(std::move(root));
    });
    Window& win = w.window();
    for (int i = 0; i < 20; ++i) {
      t.advance(milliseconds(10));
      if (!win.last_damage().empty()) expect_equal_to_full_repaint(win, std::string(c.what) + " " + std::to_string(i));
    }
    EXPECT_GE(win.paint_frame_count(), c.min_frames) << c.what;
    EXPECT_LE(win.paint_frame_count(), c.max_frames) << c.what;
    EXPECT_TRUE(win.needs_frame()) << c.what;
  }
}

// The keys of a scene with some ranges replaced, taken over outside them, are the keys of the
// whole new scene; splices that are not balanced or in order still give the right keys.
TEST(FrameDamage, SplicedKeysEqualTheKeysOfTheWholeScene) {
  auto quad = [](float x, uint32_t c) {
    QuadPrim q{{{x, 10}, {20, 20}}, Corners::all(3), std::nullopt, {}, {}, false};
    q.fill.emplace().color = rgb(c);
    return q;
  };
  // 0 clip, 1 quad, 2 layer, [3 quad, 4 quad], 5 quad, 6 pop, 7 quad, 8 pop, [9 quad], 10 quad;
  // the bracketed ones move.
  auto base = [&](float moved, bool extra, bool unbalanced) {
    Scene s;
    s.push(ClipPush{{{0, 0}, {200, 100}}, Corners::all(4)});
    s.push(quad(5, 0x101010));
    s.push(OpacityPush{0.5f});
    s.push(quad(30 + moved, 0x202020));
    if (extra) s.push(quad(60 + moved, 0x303030));
    if (unbalanced) s.push(ClipPush{{{40, 0}, {20, 20}}, {}});
    s.push(quad(90, 0x404040));
    s.push(OpacityPop{});
    s.push(quad(120, 0x505050));
    s.push(ClipPop{});
    s.push(quad(150 + moved, 0x606060));
    s.push(quad(180, 0x707070));
    return s;
  };
  struct Case {
    const char* what;
    bool extra, unbalanced;
    std::vector<SceneSplice> splices;
  };
  const Case cases[] = {
      {"ranges of the same size", true, false, {{3, 5, 3, 5}, {9, 10, 9, 10}}},
      {"one range that shrank, and one after the clip", false, false, {{3, 5, 3, 4}, {9, 10, 8, 9}}},
      {"a range that opens a clip it does not close", true, true, {{3, 5, 3, 6}}},
      {"ranges out of order", true, false, {{9, 10, 9, 10}, {3, 5, 3, 5}}},
  };
  const QSize target(400, 200);
  for (const Case& c : cases) {
    Scene before = base(0, true, false);
    Scene after = base(7, c.extra, c.unbalanced);
    auto old_keys = damage_keys(before, 2, target);
    auto want = damage_keys(after, 2, target);
    auto got = damage_keys_spliced(after, 2, target, old_keys, c.splices);
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].hash, want[i].hash) << c.what << " " << i;
      EXPECT_EQ(got[i].rect, want[i].rect) << c.what << " " << i;
    }
  }
}

// Animations and self-repainting canvases outside the visible area (scrolled or clipped away,
// beyond the window's edge) ask for no frames; in view they do.
TEST(PaintFrames, AnimationsOutOfViewAskForNoFrames) {
  struct Case {
    const char* what;
    std::function<AnyElement()> content;
    bool in_view;
  };
  auto spinning = [](float left, float top) {
    return with_animation(div().absolute().left(left).top(top).size(10).bg(white()), "spin",
                          Animation{std::chrono::milliseconds(800), true, linear},
                          [](Div d, float p) { return std::move(d.opacity(0.5f + p / 2)); });
  };
  const Case cases[] = {
      {"a canvas in view", [] { return ring("r", 100); }, true},
      {"a canvas past the right edge", [] { return ring("r", 400); }, false},
      {"a canvas in a clipped-away part of a scroller", [] {
         return AnyElement(div().absolute().left(0).top(0).w(100).h(50).overflow_hidden().child(
             div().relative().h(400).child(ring("r", 10))));  // the ring sits at y 150
       }, false},
      {"a repeating animation in view", [spinning] { return AnyElement(spinning(50, 50)); }, true},
      {"a repeating animation below the window", [spinning] { return AnyElement(spinning(50, 500)); }, false},
      {"an empty frame ticker in view", [] {
         return AnyElement(with_animation(div().absolute().left(5).top(5).size(0), "tick",
                                          Animation{std::chrono::milliseconds(16), true, linear},
                                          [](Div d, float) { return d; }));
       }, true},
  };
  for (const Case& c : cases) {
    TestApp t;
    auto w = open_probe(t, {300, 240}, [&](Window&, Context<Probe>&) {
      return AnyElement(div().size_full().relative().child(c.content()));
    });
    EXPECT_EQ(w.window().needs_frame(), c.in_view) << c.what;
    t.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(w.window().needs_frame(), c.in_view) << c.what;
  }
}

// A paint frame that the app's timer finds due on a shown window is drawn by that timer: an
// update request would wait for a timer of Qt's own, a second wake of the event loop for each
// frame of a ringing card or typing dots.
TEST(PresentedFrames, ATimedPaintFrameIsDrawnByTheAppsTimer) {
  TestApp t;
  Shown s(t, {240, 200}, [](Window&, Context<Probe>&) {
    return AnyElement(div().size_full().relative().bg(rgb(0x202020)).child(
        ring("ring", 100, nullptr, std::chrono::milliseconds(40))));
  });
  ASSERT_NE(s.native, nullptr);
  s.window->draw();
  s.screen();
  struct QtTimers : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      seen += e->type() == QEvent::Timer;
      return false;
    }
  } qt_timers;
  s.native->installEventFilter(&qt_timers);
  for (int i = 1; i <= 3; ++i) {
    const uint64_t painted = s.window->paint_frame_count();
    t.app().advance_clock(std::chrono::milliseconds(40));
    EXPECT_EQ(s.window->paint_frame_count(), painted + 1) << i;
    test::pump_for(20);
  }
  s.native->removeEventFilter(&qt_timers);
  EXPECT_EQ(qt_timers.seen, 0);
}

// A chat-like pane: a list of mixed rows (text, round avatars, bordered cards with shadows)
// over the pane's fill, with a header above it and, when asked, a translucent pill over it.
struct Scrolled {
  ListState list{60};
  bool gradient = false, pill = false;
  int edited = -1;
};

AnyElement scrolled_page(Scrolled& s) {
  auto pane = div().flex_1().relative().rounded(8).flex_col();
  if (s.gradient) pane.bg(linear_gradient(90, rgb(0x203040), rgb(0x402030)));
  else pane.bg(rgb(0x20262c));
  pane.child(list(s.list, [&s](size_t ix, Window&, App&) -> AnyElement {
              auto row = div().flex_row().gap(5).px(6).py(3);
              row.child(div().size(14).rounded_full().bg(rgb(0x406080 + 0x1f * uint32_t(ix % 5))));
              std::string words = "message " + std::to_string(ix) + (ix % 4 == 0 ? " with a longer line of words" : "");
              if (int(ix) == s.edited) words += " (edited)";
              if (ix % 3 == 0)
                row.child(div().p(3).rounded(4).border_1().border_color(rgb(0x708090)).bg(rgb(0x30363c))
                              .shadow({rgba(0x00000080), {0, 2}, 3, 0, false}).child(words));
              else
                row.child(div().text_color(white()).child(words));
              return row;
            })
                 .id("msgs")
                 .flex_1());
  if (s.pill)
    pane.child(div().absolute().top(6).left(40).w(70).h(16).rounded(8).bg(rgba(0xffffff40)).child("today"));
  return div().size_full().bg(rgb(0x181818)).p(5).flex_col().gap(4)
      .child(div().h(14).text_color(white()).child("header"))
      .child(std::move(pane))
      .child(div().h(14).text_color(white()).child("composer"));
}

struct ScrollCase {
  const char* what;
  float dy;
  std::function<void(Scrolled&)> change;
  bool moves_at_1x, moves_at_2x;  // whether pixels are moved rather than repainted
};

// Steps back and forth, with and without other changes in the same frame; a step of half a
// pixel moves pixels only where it is a whole device pixel.
const ScrollCase kScrollCases[] = {
    {"back 60", -60, nullptr, true, true},
    {"forward 25", 25, nullptr, true, true},
    {"back 37 while a row in view changes", -37, [](Scrolled& s) { s.edited = int(s.list.visible_range().first) + 1; }, true, true},
    {"back 40 under a pill that appears", -40, [](Scrolled& s) { s.pill = true; }, true, true},
    {"back 30 under the pill", -30, nullptr, true, true},
    {"back half a pixel", -0.5f, nullptr, false, true},
    {"forward 90", 90, nullptr, true, true},
};

class ScrollMoveTest : public ::testing::TestWithParam<std::tuple<float, bool>> {
 protected:
  TestApp t;
};

// A scroll step moves the list's old pixels and repaints what they do not hold: the frame
// equals the scene drawn afresh, and a plain step repaints little more than the strip that
// came into view. Over a gradient nothing is moved (all of it would be painted again).
TEST_P(ScrollMoveTest, AStepMovesTheListsPixelsAndMatchesAFullRepaint) {
  const auto [scale, gradient] = GetParam();
  Scrolled s;
  s.gradient = gradient;
  s.list.scroll_to_end();
  auto w = open_probe(t, {260, 300}, [&s](Window&, Context<Probe>&) { return scrolled_page(s); }, nullptr, scale);
  Window& win = w.window();
  for (int i = 0; i < 5 && w.draw_if_needed(); ++i) {
  }
  const QRectF list_px(w.bounds_of("msgs").left() * scale, w.bounds_of("msgs").top() * scale,
                       w.bounds_of("msgs").size.width * scale, w.bounds_of("msgs").size.height * scale);
  for (const ScrollCase& c : kScrollCases) {
    if (c.change) c.change(s);
    w.scroll("msgs", {0, c.dy});
    // Moved rows sit a rounding error (under 1/4096 px) from where a fresh frame puts them,
    // which can turn an antialiased edge pixel by one level.
    expect_equal_to_full_repaint(win, c.what, 1);
    const bool moves = !gradient && (scale == 1 ? c.moves_at_1x : c.moves_at_2x);
    EXPECT_EQ(!win.last_moved().isEmpty(), moves) << c.what;
    if (moves && !c.change) {
      EXPECT_LT(double(damaged_area(win)), (std::abs(c.dy) * scale + 40 * scale) * list_px.width())
          << c.what << ":" << rects(win);
    }
    for (int i = 0; i < 5 && w.draw_if_needed(); ++i) expect_equal_to_full_repaint(win, std::string(c.what) + ", settling", 1);
  }
}

INSTANTIATE_TEST_SUITE_P(ScalesAndFills, ScrollMoveTest,
                         ::testing::Combine(::testing::Values(1.f, 2.f), ::testing::Bool()));

// Moved pixels reach the screen: a shown window's store holds the moved frame.
TEST(PresentedFrames, AScrolledListOnScreenEqualsAFullRepaint) {
  TestApp t;
  Scrolled st;
  st.list.scroll_to_end();
  Shown s(t, {260, 300}, [&st](Window&, Context<Probe>&) { return scrolled_page(st); });
  ASSERT_NE(s.native, nullptr);
  ASSERT_TRUE(s.native->isExposed());
  TestWindow w(*s.window);
  s.window->draw();
  s.screen();
  bool moved = false;
  for (float dy : {-60.f, -45.f, 30.f, -120.f}) {
    w.scroll("msgs", {0, dy});
    moved |= !s.window->last_moved().isEmpty();
    const QImage shown = s.screen();
    QImage full(shown.size(), QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer fresh;
    fresh.draw(s.window->scene(), full, s.window->scale_factor(), black());
    EXPECT_EQ(full.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32)) << "step " << dy;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace gui
