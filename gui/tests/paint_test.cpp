// Painting through the QPainter renderer: fills, borders, radii, shadows, gradients, images,
// tinted icons, canvases, opacity and clipping, checked on pixels of the frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gui/src/assets.hpp"
#include "gui/src/renderer.hpp"
#include "gui/src/text.hpp"
#include "gui/tests/support.hpp"

std::span<const gui::EmbeddedFile> gui_test_assets();

namespace gui {
namespace {

using test::open_probe;
using test::Probe;

const Hsla kRed = rgb(0xff0000), kBlue = rgb(0x0000ff), kWhite = white();

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override { t.app().set_asset_source(std::make_shared<EmbeddedAssets>(gui_test_assets())); }
  TestApp t;
};

TEST_F(PaintTest, RoundedCornersBordersAndClipping) {
  auto w = open_probe(t, {100, 100}, [](Window&, Context<Probe>&) {
    return div().size_full().p(10).child(
        div().id("box").size(80).rounded(20).bg(kRed).border(4).border_color(kBlue).overflow_hidden().child(
            div().size(200).bg(kWhite).ml(30).mt(30)));
  });
  EXPECT_EQ(w.pixel({12, 12}), black().to_rgba());   // outside the rounded corner
  EXPECT_EQ(w.pixel({50, 12}), kBlue.to_rgba());     // top border
  EXPECT_EQ(w.pixel({30, 30}), kRed.to_rgba());      // fill
  EXPECT_EQ(w.pixel({60, 60}), kWhite.to_rgba());    // child inside the clip
  EXPECT_EQ(w.pixel({87, 87}), black().to_rgba());   // child clipped by the rounded corner
}

TEST_F(PaintTest, ShadowsOutsetInsetAndCache) {
  auto w = open_probe(t, {120, 120}, [](Window&, Context<Probe>&) {
    return div().size_full().p(30).child(
        div().size(60).bg(kRed).shadow({kBlue, {0, 8}, 0, 4, false}).shadow({kWhite, {0, 0}, 0, 6, true}));
  });
  EXPECT_EQ(w.pixel({60, 96}), kBlue.to_rgba());  // below: offset 8 + spread 4
  EXPECT_EQ(w.pixel({60, 26}), black().to_rgba());  // above: the offset hides it
  EXPECT_EQ(w.pixel({60, 33}), kWhite.to_rgba());   // inset band
  EXPECT_EQ(w.pixel({60, 60}), kRed.to_rgba());
  // A blurred shadow fades: darker far from the box than close to it.
  auto w2 = open_probe(t, {120, 120}, [](Window&, Context<Probe>&) {
    return div().size_full().p(30).child(div().size(60).bg(kRed).shadow({kWhite, {0, 0}, 20, 0, false}));
  });
  EXPECT_GT(w2.pixel({60, 28}).r, w2.pixel({60, 12}).r);
  EXPECT_GT(w2.pixel({60, 12}).r, 0);
}

TEST_F(PaintTest, GradientRunsAlongItsAngle) {
  auto w = open_probe(t, {100, 100}, [](Window&, Context<Probe>&) {
    return div().size_full().bg(linear_gradient(180, kRed, kBlue));
  });
  Rgba top = w.pixel({50, 1}), bottom = w.pixel({50, 98}), mid = w.pixel({50, 50});
  EXPECT_GT(top.r, 240);
  EXPECT_GT(bottom.b, 240);
  EXPECT_NEAR(mid.r, 128, 6);
  EXPECT_NEAR(mid.b, 128, 6);
}

TEST_F(PaintTest, ImagesCoverContainAndDecodedFrames) {
  std::vector<uint8_t> bgra(4 * 2 * 1);
  // Two pixels: blue then green, as B, G, R, A bytes.
  bgra = {255, 0, 0, 255, 0, 255, 0, 255};
  auto frame = ImageData::from_bgra(2, 1, bgra);
  ASSERT_TRUE(frame);
  auto w = open_probe(t, {100, 100}, [frame](Window&, Context<Probe>&) {
    return div().size_full().flex_col()
        .child(img(std::string("pics/halves.png")).id("cover").size(20).cover())      // 40 x 20 picture
        .child(img(std::string("pics/halves.png")).id("contain").size(40, 40).contain())
        .child(img(frame).id("frame").size(20, 10))
        .child(div().flex_row().items_start().child(img(std::string("pics/halves.png")).id("natural")))
        .child(img(std::string("pics/missing.png")).id("missing").size(10));
  });
  // Cover keeps the centre: left half red, right half blue within 20 x 20.
  EXPECT_EQ(w.pixel({2, 10}), kRed.to_rgba());
  EXPECT_EQ(w.pixel({18, 10}), kBlue.to_rgba());
  // Contain letterboxes: 40 x 20 centred in 40 x 40.
  EXPECT_EQ(w.pixel({20, 25}), black().to_rgba());
  EXPECT_EQ(w.pixel({5, 40}), kRed.to_rgba());
  Bounds fb = w.bounds_of("frame");
  EXPECT_EQ(w.pixel({fb.left() + 2, fb.top() + 5}), kBlue.to_rgba());
  EXPECT_EQ(w.pixel({fb.left() + 17, fb.top() + 5}), rgb(0x00ff00).to_rgba());
  EXPECT_EQ(w.bounds_of("natural").size, (Size{40, 20}));  // intrinsic size
  EXPECT_EQ(w.bounds_of("missing").size, (Size{10, 10}));
}

TEST_F(PaintTest, SvgIconsTakeTheTextColour) {
  auto w = open_probe(t, {60, 30}, [](Window&, Context<Probe>&) {
    return div().size_full().flex_row().text_color(kRed)
        .child(svg().path("icons/square.svg").id("inherits").size(16))
        .child(svg().path("icons/square.svg").size(16).text_color(kBlue))
        .child(svg().path("icons/nope.svg").id("absent").size(16));
  });
  EXPECT_EQ(w.pixel({8, 8}), kRed.to_rgba());
  EXPECT_EQ(w.pixel({24, 8}), kBlue.to_rgba());
  EXPECT_EQ(w.bounds_of("absent").size, (Size{16, 16}));  // occupies its square, draws nothing
  EXPECT_EQ(w.pixel({40, 8}), black().to_rgba());
}

// Hover and group-hover refinements recolour an icon; its own colour wins over the box's.
TEST_F(PaintTest, SvgHoverAndGroupHoverRecolour) {
  auto w = open_probe(t, {100, 30}, [](Window&, Context<Probe>&) {
    return div().size_full().flex_row().gap(10).text_color(kRed)
        .child(div().id("btn").group("g").size(30).child(
            svg().path("icons/square.svg").size(16).text_color(kWhite)
                .group_hover("g", [](StyleEdit& s) { s.text_color(kBlue); })))
        .child(svg().path("icons/square.svg").id("own").size(16)
                   .hover([](StyleEdit& s) { s.text_color(kBlue); }));
  });
  EXPECT_EQ(w.pixel({8, 8}), kWhite.to_rgba());
  EXPECT_EQ(w.pixel({48, 8}), kRed.to_rgba());
  w.move_to(Point{25, 25});  // inside the group, off the icon
  EXPECT_EQ(w.pixel({8, 8}), kBlue.to_rgba());
  w.move_to("own");  // draws when the hover change asks for a frame
  EXPECT_EQ(w.pixel({48, 8}), kBlue.to_rgba());
  EXPECT_EQ(w.pixel({8, 8}), kWhite.to_rgba());
}

// A stroke's miter joins follow SVG: up to `miter_limit` widths of miter length they are sharp,
// beyond it bevelled. A 10 px stroke whose legs meet at 30 degrees has a miter 3.86 widths long:
// sharp at the default 4 (its tip 19.3 px past the corner), bevelled at 2; at 20 degrees (5.76)
// it is bevelled at 4.
TEST_F(PaintTest, SharpJoinsReachTheMiterLimit) {
  auto tip = [&](double deg, std::optional<float> limit) {
    auto w = open_probe(t, {200, 200}, [&](Window&, Context<Probe>&) {
      return div().size_full().child(canvas(
          [](Bounds, Window&, App&) { return 0; },
          [&](Bounds, int&, Window& win, App&) {
            double th = deg * M_PI / 180;
            QPointF j(100, 60);
            QPainterPath p;
            p.moveTo(j + QPointF(-std::sin(th / 2) * 120, std::cos(th / 2) * 120));
            p.lineTo(j);
            p.lineTo(j + QPointF(std::sin(th / 2) * 120, std::cos(th / 2) * 120));
            Stroke st{kWhite, 10};
            if (limit) st.miter_limit = *limit;
            win.paint_path({p, std::nullopt, st});
          }).size_full());
    });
    for (float y = 0; y < 200; y += 1)
      if (w.pixel({100, y + 0.5f}).r > 60) return 60 - y;
    return -1.f;
  };
  EXPECT_NEAR(tip(30, std::nullopt), 19.3, 2.5);
  EXPECT_LT(tip(30, 2.f), 3);
  EXPECT_LT(tip(20, std::nullopt), 3);
  EXPECT_NEAR(tip(20, 8.f), 28.8, 2.5);
  EXPECT_NEAR(tip(60, 2.f), 10, 1.5);  // a miter of exactly the limit stays sharp
}

TEST_F(PaintTest, SvgIsRasterisedAtTheScaleFactor) {
  auto w = open_probe(t, {20, 20}, [](Window&, Context<Probe>&) {
    return div().size_full().child(svg().path("icons/square.svg").size(10).text_color(kWhite));
  }, nullptr, 2);
  EXPECT_EQ(w.image().size(), QSize(40, 40));
  EXPECT_EQ(w.image().pixelColor(19, 19), QColor(255, 255, 255));
  EXPECT_EQ(w.image().pixelColor(21, 21), QColor(0, 0, 0));
}

TEST_F(PaintTest, CanvasPaintsPathsAndRegistersHitboxes) {
  bool hovered_in_paint = false;
  auto w = open_probe(t, {100, 100}, [&](Window&, Context<Probe>&) {
    return div().size_full().child(canvas(
        [](Bounds b, Window& win, App&) { return win.insert_hitbox(b); },
        [&](Bounds b, HitId& hit, Window& win, App&) {
          hovered_in_paint = win.is_hitbox_hovered(hit);
          QPainterPath p;
          p.addEllipse(QRectF(b.left(), b.top(), b.size.width, b.size.height));
          win.paint_path({p, kRed, std::nullopt});
        }).size(50));
  });
  EXPECT_EQ(w.pixel({25, 25}), kRed.to_rgba());
  EXPECT_EQ(w.pixel({2, 2}), black().to_rgba());
  EXPECT_FALSE(hovered_in_paint);
  w.move_to(Point{25, 25});
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_TRUE(hovered_in_paint);
}

TEST_F(PaintTest, OpacityLayerCompositesChildrenOnce) {
  auto w = open_probe(t, {100, 100}, [](Window&, Context<Probe>&) {
    return div().size_full().bg(kWhite).child(
        div().opacity(0.5f).relative().size(60)
            .child(div().absolute().size(40).bg(black()))
            .child(div().absolute().left(20).size(40).bg(black())));
  });
  // The overlap is as grey as the rest: the group fades as one.
  EXPECT_EQ(w.pixel({10, 10}), w.pixel({30, 10}));
  EXPECT_NEAR(w.pixel({30, 10}).r, 128, 2);
}

TEST_F(PaintTest, BackdropBlurSoftensWhatIsBehind) {
  auto w = open_probe(t, {100, 100}, [](Window&, Context<Probe>&) {
    return div().size_full().relative()
        .child(div().absolute().left(0).top(0).w(50).h_full().bg(kWhite))
        .child(div().absolute().left(25).top(25).size(50).rounded(5).backdrop_blur(14));
  });
  Rgba edge = w.pixel({50, 50});
  EXPECT_GT(edge.r, 40);
  EXPECT_LT(edge.r, 215);
  EXPECT_EQ(w.pixel({10, 50}), kWhite.to_rgba());  // outside the blurred shape
}

// A frosted shape over one colour keeps that colour (the box means may round down a level or
// two): the blur's shrunk copy and its growth back mix no channels and lose no alpha.
TEST_F(PaintTest, BackdropBlurOverOneColourKeepsIt) {
  const Hsla under = rgb(0x3366cc);
  for (float radius : {6.f, 14.f, 22.f}) {
    auto w = open_probe(t, {120, 100}, [&](Window&, Context<Probe>&) {
      return div().size_full().bg(under).child(
          div().absolute().left(17).top(13).size(83, 71).rounded(9).backdrop_blur(radius));
    });
    const Rgba want = under.to_rgba();
    for (Point p : {Point{20, 40}, Point{58, 48}, Point{97, 80}}) {
      const Rgba got = w.pixel(p);
      EXPECT_NEAR(got.r, want.r, 3) << radius;
      EXPECT_NEAR(got.g, want.g, 3) << radius;
      EXPECT_NEAR(got.b, want.b, 3) << radius;
      EXPECT_EQ(got.a, 255) << radius;
    }
  }
}

// Pictures are copied where they are opaque and fully inside their shape, blended elsewhere:
// translucent pixels, a faded picture and rounded corners must still show what is under them.
// The blur's passes four pixels at a time give every pixel the one-at-a-time passes give, for
// widths with and without a remainder of four, one-pixel images, radii up to the passes' limit
// (a full lane of 257 pixels of 255) and both edge modes, over premultiplied noise.
TEST(Blur, FourAtATimeEqualsOneAtATime) {
  struct Case {
    int w, h;
    float radius;
  };
  const Case cases[] = {{1, 1, 3},   {3, 5, 2},   {7, 1, 6},     {1, 9, 6},  {61, 42, 5.5f},
                        {64, 40, 1}, {243, 17, 9}, {130, 70, 22}, {40, 300, 600}};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const Case& c : cases)
    for (bool extend : {false, true})
      for (bool white : {false, true}) {
        QImage img(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) {
            const uint32_t v = next() >> 8, a = white ? 255 : v & 0xff;
            auto ch = [&](int k) { return a == 0 ? 0u : (v >> (8 + 5 * k) & 0xff) % (a + 1); };
            img.setPixel(x, y, white ? 0xffffffffu : a << 24 | ch(0) << 16 | ch(1) << 8 | ch(2));
          }
        QImage fast = img, slow = img;
        blur_image(fast, c.radius, extend);
        blur_image_scalar(slow, c.radius, extend);
        ASSERT_EQ(fast.size(), slow.size());
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
          differing += std::memcmp(fast.constScanLine(y), slow.constScanLine(y), size_t(c.w) * 4) != 0;
        EXPECT_EQ(differing, 0) << c.w << "x" << c.h << " r " << c.radius << " extend " << extend;
        if (white && extend) { EXPECT_EQ(fast.pixel(c.w / 2, c.h / 2), 0xffffffffu) << c.w << "x" << c.h; }
      }
}

TEST(Pictures, OpaqueOnesAreCopiedTranslucentOnesBlended) {
  auto picture = [](uint8_t alpha) {
    auto img = std::make_shared<QImage>(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        img->setPixel(x, y, qPremultiply(qRgba(x * 6, y * 8, 120, alpha)));
    return img;
  };
  struct Case {
    const char* name;
    uint8_t alpha;
    float opacity;
    float radius;
    float size;  // drawn size: 40 is the picture's own
  };
  const Case cases[] = {{"opaque", 255, 1, 0, 40},   {"opaque rounded", 255, 1, 10, 40}, {"translucent", 128, 1, 0, 40},
                        {"faded", 255, 0.5f, 0, 40}, {"opaque scaled", 255, 1, 10, 80}};
  for (const Case& c : cases) {
    auto img = picture(c.alpha);
    Scene s;
    s.push(QuadPrim{{{0, 0}, {100, 80}}, {}, Fill{white()}, {}, {}});
    s.push(ImagePrim{{{5, 4}, {c.size, c.size * 0.75f}}, Corners::all(c.radius), img, QRectF(img->rect()), c.opacity});
    QImage out(100, 80, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer().draw(s, out, 1, black());
    if (c.size == 40) {
      // Inside, away from the corners: the picture over white.
      for (QPoint at : {QPoint(20, 15), QPoint(5 + 39, 4 + 15), QPoint(25, 4 + 29)}) {
        QRgb src = img->pixel(at.x() - 5, at.y() - 4);
        float a = qAlpha(src) / 255.f * c.opacity;
        auto over = [&](int v) { return int(std::lround(v * c.opacity + 255 * (1 - a))); };
        QRgb got = out.pixel(at);
        EXPECT_NEAR(qRed(got), over(qRed(src)), 2) << c.name << " at " << at.x() << "," << at.y();
        EXPECT_NEAR(qGreen(got), over(qGreen(src)), 2) << c.name;
        EXPECT_NEAR(qBlue(got), over(qBlue(src)), 2) << c.name;
      }
    }
    if (c.radius > 0) {
      // The corner pixel lies outside the rounded shape: white stays.
      EXPECT_EQ(out.pixel(5, 4), qRgb(255, 255, 255)) << c.name;
      QRgb edge = out.pixel(5 + 3, 4 + 2);  // on the arc: part picture, part white
      EXPECT_GT(qBlue(edge), 120) << c.name;
      EXPECT_LT(qBlue(edge), 255) << c.name;
    }
    EXPECT_EQ(out.pixel(3, 2), qRgb(255, 255, 255)) << c.name;  // outside the picture
  }
}

// Translucent paint over an opaque page leaves it opaque: blends that lose a level of alpha
// make every later backdrop blur and picture copy over them take the slow, blended path.
TEST(Pictures, TranslucentPaintOverAnOpaquePageLeavesItOpaque) {
  auto picture = std::make_shared<QImage>(24, 16, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) picture->setPixel(x, y, qPremultiply(qRgba(x * 10, 200, y * 15, 20 + x * 9)));
  struct Case {
    const char* name;
    Scene scene;
  };
  std::vector<Case> cases;
  for (uint32_t alpha : {0x01u, 0x40u, 0x99u, 0xfeu}) {
    Scene square, rounded;
    square.push(QuadPrim{{{3, 2}, {50, 30}}, {}, Fill{rgba(0x3366cc00 | alpha), std::nullopt}, {}, {}});
    rounded.push(QuadPrim{{{3.5f, 2.25f}, {50, 30}}, Corners::all(9), Fill{rgba(0xcc663300 | alpha), std::nullopt}, {}, {}});
    cases.push_back({"square fill", std::move(square)});
    cases.push_back({"rounded fill", std::move(rounded)});
  }
  Scene pic, layer;
  pic.push(ImagePrim{{{6, 5}, {24, 16}}, {}, picture, QRectF(picture->rect()), 1});
  cases.push_back({"translucent picture", std::move(pic)});
  layer.push(OpacityPush{0.6f});
  layer.push(QuadPrim{{{8, 6}, {30, 20}}, {}, Fill{rgb(0xcc3366), std::nullopt}, {}, {}});
  layer.push(OpacityPop{});
  cases.push_back({"faded layer", std::move(layer)});
  for (Case& c : cases) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {60, 40}}, {}, Fill{rgb(0x808080), std::nullopt}, {}, {}});
    for (const auto& prim : c.scene.primitives()) s.push(prim);
    QImage out(60, 40, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer().draw(s, out, 1, black());
    int below = 0;
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) below += qAlpha(out.pixel(x, y)) != 255;
    EXPECT_EQ(below, 0) << c.name;
  }
}

// A frosted box shows the blur of what is under it up to its rim: over a one-pixel checker the
// whole box is an even grey, the pixels beside its edges too (with the window read as
// transparent past what the blur copied, the rim went translucent and let the checker through).
TEST_F(PaintTest, BackdropBlurRimShowsTheBlurNotThePage) {
  auto w = open_probe(t, {160, 120}, [](Window&, Context<Probe>&) {
    auto page = div().size_full().relative().flex().flex_wrap();
    page.child(canvas([](Bounds, Window&, App&) { return 0; },
                      [](Bounds b, int&, Window& w, App&) {
                        for (int y = 0; y < int(b.size.height); ++y)
                          for (int x = (y & 1); x < int(b.size.width); x += 2)
                            w.paint_quad({{{b.left() + float(x), b.top() + float(y)}, {1, 1}}, {}, Fill{white(), std::nullopt}, {}, {}});
                      })
                   .absolute().left(0).top(0).size_full());
    page.child(div().absolute().left(30).top(25).size(100, 70).backdrop_blur(22));
    return page;
  });
  int worst = 0;
  for (int y = 25; y < 95; ++y)
    for (int x = 30; x < 130; ++x) worst = std::max(worst, std::abs(int(w.pixel({float(x), float(y)}).r) - 128));
  EXPECT_LE(worst, 4);
}

// A picture whose box sits off the pixel grid looks as Qt draws it there: drawn once into a
// copy at its sub-pixel place and trimmed by the box's mask.
TEST(Pictures, OffTheGridOnesMatchQtsOwnDrawing) {
  auto img = std::make_shared<QImage>(64, 48, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) img->setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
  for (float radius : {0.f, 8.f}) {
    const Bounds box{{5.5f, 4.25f}, {40.5f, 30.5f}};
    Scene s;
    s.push(QuadPrim{{{0, 0}, {60, 44}}, {}, Fill{white()}, {}, {}});
    s.push(ImagePrim{box, Corners::all(radius), img, QRectF(img->rect()), 1});
    QImage ours(60, 44, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer renderer;
    renderer.draw(s, ours, 1, black());
    renderer.draw(s, ours, 1, black());  // the second frame draws from the kept copy
    EXPECT_EQ(renderer.scaled_cache_size(), 1u) << radius;
    QImage qt(60, 44, QImage::Format_ARGB32_Premultiplied);
    qt.fill(Qt::white);
    QPainter p(&qt);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF r(box.left(), box.top(), box.size.width, box.size.height);
    if (radius > 0) p.setClipPath(rounded_path(box, Corners::all(radius)));
    p.drawImage(r, *img, QRectF(img->rect()));
    p.end();
    int worst_inside = 0, worst_edge = 0;
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 60; ++x) {
        QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
        int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        const bool inside = r.adjusted(radius + 1, 1, -radius - 1, -1).contains(x + 0.5, y + 0.5) ||
                            r.adjusted(1, radius + 1, -1, -radius - 1).contains(x + 0.5, y + 0.5);
        (inside ? worst_inside : worst_edge) = std::max(inside ? worst_inside : worst_edge, d);
      }
    EXPECT_LE(worst_inside, 2) << radius;
    EXPECT_LE(worst_edge, 16) << radius;  // the anti-aliased rim: mask against clip path
  }
}

// A picture exactly its box's size off the pixel grid (a camera frame made for its tile in a
// centred grid) is copied as it lies to the nearest whole pixel, its rounded mask moved with it:
// no scaled copy, no pixel resampled.
TEST(Pictures, OneTheSizeOfItsBoxOffTheGridIsCopiedAtTheNearestPixel) {
  auto img = std::make_shared<QImage>(40, 30, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) img->setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 255));
  struct Case {
    Point at;
    QPoint pixel;  // where the picture's first pixel lands
    float radius;
  } cases[] = {{{5.5f, 4.5f}, {6, 5}, 0}, {{5.25f, 4.75f}, {5, 5}, 8}, {{5.5f, 4.5f}, {6, 5}, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " radius " << c.radius);
    Scene s;
    s.push(QuadPrim{{{0, 0}, {60, 44}}, {}, Fill{white()}, {}, {}});
    s.push(ImagePrim{{c.at, {40, 30}}, Corners::all(c.radius), img, QRectF(img->rect()), 1});
    QImage out(60, 44, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer renderer;
    renderer.draw(s, out, 1, black());
    EXPECT_EQ(renderer.scaled_cache_size(), 0u);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool corner = c.radius > 0 && (x < c.radius || x >= 40 - c.radius) && (y < c.radius || y >= 30 - c.radius);
        if (!corner && out.pixel(c.pixel.x() + x, c.pixel.y() + y) != img->pixel(x, y)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    // Outside the moved box the page stays white, the rounded corner's pixel included.
    EXPECT_EQ(out.pixel(c.pixel.x() - 1, c.pixel.y() + 15), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(c.pixel.x() + 40, c.pixel.y() + 15), qRgb(255, 255, 255));
    if (c.radius > 0) { EXPECT_EQ(out.pixel(c.pixel), qRgb(255, 255, 255)); }
  }
}

// Scaled copies stay within their budget when every frame brings a new picture (a camera tile)
// and damaged frames keep copies long.
TEST(Pictures, ScaledCopiesOfNewFramesStayWithinTheirBudget) {
  QPainterRenderer renderer;
  QImage out(720, 520, QImage::Format_ARGB32_Premultiplied);
  const std::vector<QRect> damage{QRect(0, 0, 720, 520)};
  const qsizetype copy = qsizetype(701) * 501 * 4;  // one frame's copy, over the pixels it touches
  for (int frame = 0; frame < 100; ++frame) {
    // Larger than its box: a picture of the box's own size is copied without a scaled copy.
    auto img = std::make_shared<QImage>(710, 510, QImage::Format_ARGB32_Premultiplied);
    img->fill(qRgb(frame, 40, 90));
    Scene s;
    s.push(QuadPrim{{{0, 0}, {720, 520}}, {}, Fill{white(), std::nullopt}, {}, {}});
    s.push(ImagePrim{{{4.5f, 3.5f}, {700, 500}}, Corners::all(12), img, QRectF(img->rect()), 1});
    auto keys = damage_keys(s, 1, out.size());
    if (frame == 0) renderer.draw(s, out, 1, black(), &keys);
    else renderer.draw_damage(s, out, 1, black(), damage, keys);
  }
  EXPECT_LE(renderer.scaled_cache_bytes(), QPainterRenderer::kScaledBudget + 16 * copy);
}

// A picture drawn at a new size every frame (a slow zoom) keeps one copy, and a picture shown
// at two sizes in one frame keeps both.
TEST(Pictures, AZoomingPictureKeepsOneScaledCopy) {
  QPainterRenderer renderer;
  QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
  auto img = std::make_shared<QImage>(200, 150, QImage::Format_ARGB32_Premultiplied);
  img->fill(qRgb(200, 40, 90));
  auto draw = [&](std::vector<float> widths) {
    Scene s;
    float x = 0;
    for (float w : widths) {
      s.push(ImagePrim{{{x, 0}, {w, w * 0.75f}}, {}, img, QRectF(img->rect()), 1});
      x += w;
    }
    auto keys = damage_keys(s, 1, out.size());
    renderer.draw(s, out, 1, black(), &keys);
  };
  for (int frame = 0; frame < 20; ++frame) draw({300.f + 4 * frame});
  EXPECT_EQ(renderer.scaled_cache_size(), 1u);
  draw({100, 60});
  draw({100, 60});
  EXPECT_EQ(renderer.scaled_cache_size(), 2u);
  EXPECT_EQ(out.pixel(50, 30), qRgb(200, 40, 90));
  EXPECT_EQ(out.pixel(130, 20), qRgb(200, 40, 90));
}

// A zoom off the pixel grid, growing then shrinking: each frame's copy (made in the pixels of
// the copy it replaces when they are enough) draws as a fresh renderer's does.
TEST(Pictures, AZoomOffTheGridEqualsFreshFrames) {
  QPainterRenderer renderer;
  QImage out(300, 240, QImage::Format_ARGB32_Premultiplied), fresh(out.size(), out.format());
  auto img = std::make_shared<QImage>(64, 48, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) img->setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
  for (float w : {180.3f, 200.7f, 190.2f, 120.6f, 60.1f, 150.4f}) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {300, 240}}, {}, Fill{white()}, {}, {}});
    s.push(ImagePrim{{{10.25f, 7.5f}, {w, w * 0.75f}}, {}, img, QRectF(img->rect()), 1});
    renderer.draw(s, out, 1, black());
    QPainterRenderer().draw(s, fresh, 1, black());
    EXPECT_EQ(out, fresh) << w;
    EXPECT_EQ(renderer.scaled_cache_size(), 1u) << w;
  }
}

// A zoom in motion, under a clip (a hovered card's cover) and on its own: frames show copies
// made within a pixel of their size, frame by frame through the damage as a window draws them.
// No frame lets the page show through inside the clip (or the pixels the picture touches),
// growing or shrinking, and the frame at rest after it, at the motion's last size, has exactly
// a fresh renderer's pixels.
TEST(Pictures, AZoomInMotionCoversItsClipAndEndsAtItsExactPixels) {
  auto img = std::make_shared<QImage>(240, 180, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) img->setPixel(x, y, qRgb(x, 40 + y / 2, (x + y) & 255));
  const Bounds card{{20, 15}, {160, 120}};
  auto picture = [&](float zoom) {
    const float w = card.size.width * zoom, h = card.size.height * zoom;
    return Bounds{{card.left() - (w - card.size.width) / 2, card.top() - (h - card.size.height) / 2}, {w, h}};
  };
  for (bool clipped : {true, false}) {
    SCOPED_TRACE(clipped ? "clipped to the card" : "on its own");
    auto scene = [&](float zoom, bool in_motion) {
      Scene s;
      s.push(QuadPrim{{{0, 0}, {200, 150}}, {}, Fill{white()}, {}, {}});
      if (clipped) s.push(ClipPush{card, {}});
      ImagePrim pic{picture(zoom), {}, img, QRectF(img->rect()), 1};
      pic.in_motion = in_motion;
      s.push(std::move(pic));
      if (clipped) s.push(ClipPop{});
      return s;
    };
    QPainterRenderer renderer;
    QImage out(200, 150, QImage::Format_ARGB32_Premultiplied);
    std::vector<DamageKey> keys;
    auto frame = [&](float zoom, bool in_motion) {
      Scene s = scene(zoom, in_motion);
      auto now = damage_keys(s, 1, out.size());
      if (keys.empty()) renderer.draw(s, out, 1, black(), &now);
      else renderer.draw_damage(s, out, 1, black(), frame_damage(keys, now, out.size()), now);
      keys = std::move(now);
    };
    frame(1, false);
    std::vector<float> zooms;
    for (int k = 1; k <= 30; ++k) zooms.push_back(1 + 0.002f * float(k));  // 0.32 px wider a frame
    for (int k = 29; k >= 0; --k) zooms.push_back(1 + 0.002f * float(k));
    for (float z : zooms) {
      frame(z, true);
      // In motion its edge pixels are covered whole: a copy that fell short showed the page.
      const Bounds b = clipped ? card : picture(z);
      int page = 0;
      for (int y = int(std::floor(b.top() + 0.01f)); y < int(std::ceil(b.bottom() - 0.01f)); ++y)
        for (int x = int(std::floor(b.left() + 0.01f)); x < int(std::ceil(b.right() - 0.01f)); ++x)
          page += out.pixel(x, y) == qRgb(255, 255, 255);
      EXPECT_EQ(page, 0) << "zoom " << z;
    }
    for (float z : {1.f, 1.03f}) {
      frame(z, true);
      frame(z, false);
      QImage fresh(out.size(), out.format());
      QPainterRenderer().draw(scene(z, false), fresh, 1, black());
      EXPECT_EQ(out, fresh) << "at rest at zoom " << z;
    }
  }
}

// A cover whose crop is worked out from its box each frame carries a source that differs by
// rounding from one frame to the next: in motion that is still the copy's part of the picture,
// so the next frame, half a pixel wider, shows the same copy rather than a new one.
TEST(Pictures, AZoomInMotionKeepsItsCopyThroughASourceOffByRounding) {
  auto img = std::make_shared<QImage>(240, 180, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) img->setPixel(x, y, qRgb(x, 40 + y / 2, (x * 7 + y * 3) & 255));
  const Bounds clip{{20, 15}, {160, 120}};
  auto frame = [&](QPainterRenderer& r, float w, QRectF source) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {200, 150}}, {}, Fill{white()}, {}, {}});
    s.push(ClipPush{clip, {}});
    const float h = w * 0.75f;
    ImagePrim pic{{{100 - w / 2, 75 - h / 2}, {w, h}}, {}, img, source, 1};
    pic.in_motion = true;
    s.push(std::move(pic));
    s.push(ClipPop{});
    QImage out(200, 150, QImage::Format_ARGB32_Premultiplied);
    r.draw(s, out, 1, black());
    return out;
  };
  const QRectF source(0, 1.5, 240, 177);
  QPainterRenderer kept;
  const QImage first = frame(kept, 180, source);
  for (qreal wobble : {0.0, 1e-4, -1e-4}) {
    SCOPED_TRACE(wobble);
    EXPECT_EQ(frame(kept, 180.5f, source.adjusted(0, wobble, 0, -wobble)), first) << "a new copy was made";
  }
  // A source truly moved is another part of the picture: a new copy.
  EXPECT_NE(frame(kept, 180.5f, source.translated(0, 1)), first);
}

// A renderer that keeps blurs and layer images between frames draws each frame as a new
// renderer would: a kept blur is drawn again only over the pixels it was made from.
TEST(KeptPixels, EachFrameEqualsAFreshRenderersWhateverCameBefore) {
  auto scene = [](uint32_t under, bool layered) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {80, 60}}, {}, Fill{rgb(0x202020)}, {}, {}});
    if (layered) s.push(OpacityPush{0.6f});
    s.push(QuadPrim{{{10, 10}, {30, 30}}, Corners::all(6), Fill{rgb(under)}, {}, {}});
    if (layered) s.push(OpacityPop{});
    s.push(BackdropBlurPrim{{{20, 15}, {40, 30}}, Corners::all(8), 10});
    s.push(QuadPrim{{{20, 15}, {40, 30}}, Corners::all(8), Fill{rgba(0xffffff30)}, {}, {}});
    return s;
  };
  for (bool with_keys : {false, true}) {
    QPainterRenderer kept;
    QImage img(80, 60, QImage::Format_ARGB32_Premultiplied);
    struct Frame {
      uint32_t under;
      bool layered;
    };
    for (Frame f : {Frame{0xff0000, false}, Frame{0xff0000, false}, Frame{0x0000ff, false}, Frame{0x0000ff, true},
                    Frame{0x00ff00, true}, Frame{0x00ff00, false}}) {
      Scene s = scene(f.under, f.layered);
      auto keys = damage_keys(s, 1, img.size());
      kept.draw(s, img, 1, black(), with_keys ? &keys : nullptr);
      QImage fresh(img.size(), QImage::Format_ARGB32_Premultiplied);
      QPainterRenderer().draw(s, fresh, 1, black());
      EXPECT_EQ(img, fresh) << "under " << std::hex << f.under << (f.layered ? " in a layer" : "")
                            << (with_keys ? " with keys" : "");
    }
  }
}

// A kept blur whose source changed in one part is blurred again around that part only: every
// frame must still equal a fresh renderer's, wherever the change falls (inside the box, in the
// pad read around it, at its edges, in the last columns a downscaled copy leaves out, all over).
TEST(KeptPixels, ABlurWhoseSourceChangedInPartEqualsAWholeBlur) {
  struct Spot {
    const char* where;
    Bounds b;
  };
  const Spot spots[] = {
      {"inside", {{70, 50}, {6, 5}}},          {"inside again", {{72, 51}, {6, 5}}},
      {"in the pad", {{31, 40}, {4, 4}}},      {"at the top left", {{28, 20}, {5, 5}}},
      {"at the bottom right", {{150, 104}, {9, 6}}}, {"far away", {{2, 2}, {3, 3}}},
      {"a tall strip", {{100, 10}, {12, 100}}}, {"all over", {{20, 10}, {140, 100}}},
      {"one pixel", {{90.f, 60.f}, {1, 1}}},   {"back inside", {{60, 70}, {8, 8}}},
  };
  for (float radius : {6.f, 10.f, 22.f})
    for (float scale : {1.f, 1.5f}) {
      SCOPED_TRACE("radius " + std::to_string(radius) + " at scale " + std::to_string(scale));
      auto scene = [&](const Spot& spot) {
        Scene s;
        s.push(QuadPrim{{{0, 0}, {180, 120}}, {}, Fill{rgb(0x203040)}, {}, {}});
        for (int i = 0; i < 6; ++i)  // something for the blur to mix
          s.push(QuadPrim{{{float(12 + 27 * i), float(8 + 13 * (i % 3))}, {19, 70}}, Corners::all(4),
                          Fill{rgb(0x1f1fff * uint32_t(i + 1) & 0xffffff)}, {}, {}});
        s.push(QuadPrim{spot.b, {}, Fill{rgba(0xf0e04099)}, {}, {}});
        s.push(BackdropBlurPrim{{{41.3f, 30.6f}, {97.4f, 61.2f}}, Corners::all(9), radius});
        s.push(QuadPrim{{{41.3f, 30.6f}, {97.4f, 61.2f}}, Corners::all(9), Fill{rgba(0x18171657)}, {}, {}});
        return s;
      };
      const QSize size(int(180 * scale), int(120 * scale));
      QPainterRenderer kept;
      QImage img(size, QImage::Format_ARGB32_Premultiplied);
      for (const Spot& spot : spots) {
        Scene s = scene(spot);
        kept.draw(s, img, scale, black());
        QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
        QPainterRenderer().draw(s, fresh, scale, black());
        EXPECT_EQ(img, fresh) << spot.where;
      }
    }
}

// Two frosted tiles side by side, the right one's pad reaching over the gap into the left one
// and its glow: a glow that grows, a change in the left tile's pad (which moves its blurred
// pixels, and through them the right tile's source) and the right tile's own ring, which
// follows its blur. Each frame
// drawn by its damage alone must equal a fresh render, and a change that only reaches into a
// tile's pad repaints a band of that tile, not its whole source.
TEST(KeptPixels, AFrameDrawnByItsDamageEqualsAFreshRenderWhenBlurSourcesChangeInPart) {
  struct Frame {
    const char* what;
    float glow;   // how far the left tile's glow reaches; 0: none
    float spot;   // where a small box sits in the left tile's pad; 0: none
    float ring;   // the right tile's ring's alpha
  };
  const Frame frames[] = {
      {"at rest", 0, 0, 0.4f},        {"a glow", 6, 0, 0.4f},          {"the glow grows", 14, 0, 0.4f},
      {"a ring", 14, 0, 0.9f},        {"in the pad", 14, 8, 0.9f},     {"the pad moves", 10, 12, 0.6f},
      {"the glow goes", 0, 12, 0.6f}, {"still", 0, 12, 0.6f},          {"all back", 0, 0, 0.4f},
  };
  const Bounds left{{30.4f, 20.5f}, {110, 70}}, right{{152.4f, 20.5f}, {110, 70}};
  for (bool layered : {false, true})
    for (float radius : {6.f, 22.f})
      for (float scale : {1.f, 1.5f}) {
        SCOPED_TRACE(std::string(layered ? "in a layer, " : "") + "radius " + std::to_string(radius) + " at scale " +
                     std::to_string(scale));
        auto scene = [&](const Frame& f) {
          Scene s;
          s.push(QuadPrim{{{0, 0}, {300, 120}}, {}, Fill{rgb(0x203040)}, {}, {}});
          for (int i = 0; i < 9; ++i)  // something for the blurs to mix
            s.push(QuadPrim{{{float(6 + 33 * i), float(4 + 11 * (i % 4))}, {17, 96}}, Corners::all(4),
                            Fill{rgb(0x1f3fdf * uint32_t(i + 1) & 0xffffff)}, {}, {}});
          if (f.spot > 0)  // above the left tile's right end: its blurred pixels move up to its edge
            s.push(QuadPrim{{{left.right() - 14 - f.spot, left.top() - 5}, {5, 4}}, {}, Fill{rgba(0xf0e040ff)}, {}, {}});
          for (const Bounds& t : {left, right}) {
            if (layered && &t == &left) s.push(OpacityPush{0.8f});
            s.push(QuadPrim{t, Corners::all(12), Fill{rgba(0x18171657)}, {}, {}});
            s.push(BackdropBlurPrim{t, Corners::all(12), radius});
            if (layered && &t == &left) s.push(OpacityPop{});
            if (&t == &left && f.glow > 0)
              s.push(QuadPrim{{{t.left() - f.glow, t.top() - f.glow}, {t.size.width + 2 * f.glow, t.size.height + 2 * f.glow}},
                              Corners::all(12 + f.glow), std::nullopt, Edges<float>::all(f.glow), rgba(0x08ec6366)});
            if (&t == &right)
              s.push(QuadPrim{t, Corners::all(12), std::nullopt, Edges<float>::all(1), rgb(0x08ec63).alpha(f.ring)});
          }
          return s;
        };
        const QSize size(int(300 * scale), int(120 * scale));
        QPainterRenderer kept;
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        std::vector<DamageKey> keys;
        for (const Frame& f : frames) {
          Scene s = scene(f);
          auto now = damage_keys(s, scale, size);
          std::vector<QRect> damage = keys.empty() ? std::vector<QRect>{img.rect()} : frame_damage(keys, now, size, true);
          if (!kept.draw_damage(s, img, scale, black(), damage, now)) {
            ADD_FAILURE() << f.what << ": a blur was not kept";
            kept.draw(s, img, scale, black(), &now);
          }
          QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
          QPainterRenderer().draw(s, fresh, scale, black());
          EXPECT_EQ(img, fresh) << f.what;
          if (f.what == std::string("a glow") || f.what == std::string("the glow grows")) {
            // The glow reaches only into the right tile's pad.
            const QRect src = now[now.size() - 2].source;
            for (const QRect& r : damage) EXPECT_FALSE(r.contains(src)) << f.what;
          }
          keys = std::move(now);
        }
      }
}

// Boxes of one size share one blurred shadow, each blended with its own box's coverage at its
// own sub-pixel place: a row of them must equal each drawn alone, in a full frame and a damage pass.
TEST(Shadows, BoxesAtSeveralSubPixelPlacesShareOneBlur) {
  const float xs[] = {10, 80.25f, 150.5f, 220.8f};
  auto box = [](Scene& s, float x, bool inset) {
    Bounds b{{x, 20.4f}, {36, 24}};
    s.push(ShadowPrim{b, Corners::all(7), {rgba(0x000000aa), {0, 3}, 8, inset ? 2.f : 0.f, inset}});
    s.push(QuadPrim{b, Corners::all(7), Fill{rgba(0x80c0ff80)}, {}, {}});  // translucent: the shadow's hole shows
  };
  for (bool inset : {false, true})
    for (float scale : {1.f, 1.5f}) {
      SCOPED_TRACE(std::string(inset ? "inset" : "outer") + " at scale " + std::to_string(scale));
      QSize size(int(280 * scale), int(70 * scale));
      Scene all;
      all.push(QuadPrim{{{0, 0}, {280, 70}}, {}, Fill{rgb(0xe0e0d8)}, {}, {}});
      for (float x : xs) box(all, x, inset);
      QPainterRenderer r;
      QImage img(size, QImage::Format_ARGB32_Premultiplied);
      r.draw(all, img, scale, black());
      EXPECT_EQ(r.shadow_cache_size(), 1u);
      for (float x : xs) {
        Scene one;
        one.push(QuadPrim{{{0, 0}, {280, 70}}, {}, Fill{rgb(0xe0e0d8)}, {}, {}});
        box(one, x, inset);
        QImage alone(size, QImage::Format_ARGB32_Premultiplied);
        QPainterRenderer().draw(one, alone, scale, black());
        QRect around = QRectF((x - 12) * scale, 0, 60 * scale, 70 * scale).toAlignedRect().intersected(img.rect());
        EXPECT_EQ(img.copy(around), alone.copy(around)) << "box at " << x;
      }
      QImage whole = img;
      QRect part(int(75 * scale), int(10 * scale), int(70 * scale), int(30 * scale));
      img.fill(Qt::magenta);
      ASSERT_TRUE(r.draw_damage(all, img, scale, black(), {part}, damage_keys(all, scale, size)));
      EXPECT_EQ(img.copy(part), whole.copy(part));
    }
}

// A box at a place no earlier frame drew it at (a card sliding in) is blended straight from its
// shadow; at a place an earlier frame drew, from the masked copy made then. Both must give the
// same pixels: outer and inset shadows, whole and fractional places, full frames and passes.
TEST(Shadows, AShadowAtANewPlaceEqualsItsMaskedCopy) {
  const float ys[] = {20, 20.37f, 21.5f, 19.83f};
  for (bool inset : {false, true})
    for (float scale : {1.f, 1.5f}) {
      SCOPED_TRACE(std::string(inset ? "inset" : "outer") + " at scale " + std::to_string(scale));
      const QSize size(int(160 * scale), int(110 * scale));
      QPainterRenderer r;
      for (float y : ys) {
        Scene s;
        s.push(QuadPrim{{{0, 0}, {160, 110}}, {}, Fill{rgb(0xe0e0d8)}, {}, {}});
        Bounds b{{40.6f, y}, {70, 44}};
        s.push(ShadowPrim{b, Corners::all(9), {rgba(0x000000aa), {0, 6}, 14, inset ? 2.f : 0.f, inset}});
        s.push(QuadPrim{b, Corners::all(9), Fill{rgba(0x80c0ff80)}, {}, {}});
        QImage first(size, QImage::Format_ARGB32_Premultiplied), again(size, QImage::Format_ARGB32_Premultiplied);
        r.draw(s, first, scale, black());
        r.draw(s, again, scale, black());
        EXPECT_EQ(first, again) << "box at y " << y;
        // A pass through the box's corner and edge, from the copy, over a stale picture.
        const QRect part = QRectF(30 * scale, (y - 4) * scale, 40 * scale, 30 * scale).toAlignedRect();
        again.fill(Qt::magenta);
        ASSERT_TRUE(r.draw_damage(s, again, scale, black(), {part}, damage_keys(s, scale, size)));
        EXPECT_EQ(again.copy(part), first.copy(part)) << "box at y " << y;
      }
    }
}

// Glyph runs are blended from coverage kept per run and sub-pixel place: the pixels must be
// Qt's own wherever a run lands, and the same run at another place must not take the first
// place's coverage.
TEST(GlyphRuns, MatchQtsOwnDrawingAtAnySubPixelPlace) {
  TestApp app;
  TextSystem ts;
  ResolvedTextStyle st;
  st.family = "DejaVu Sans";
  st.size = 13;
  auto latin = ts.shape("Bom dia, Tavro! 0123 ação", st, {}, std::nullopt);
  struct Case {
    const char* name;
    float scale;
    Point at;
    uint32_t rgba;
    bool clip;
    std::shared_ptr<const ShapedText> text;
  };
  // (No colour-glyph case: the test application reaches no colour font.)
  const Case cases[] = {
      {"whole pixels", 1, {4, 3}, 0xe8e6e0ff, false, latin},
      {"halves", 1, {4.5f, 3.5f}, 0xe8e6e0ff, false, latin},
      {"odd place", 1, {7.77f, 2.31f}, 0x202020ff, false, latin},
      {"translucent", 1, {5.25f, 4.75f}, 0x3ddc8480, false, latin},
      {"scaled", 1.5f, {3.3f, 2.7f}, 0xe8e6e0ff, false, latin},
      {"double", 2, {4.4f, 3.1f}, 0xe8e6e0ff, false, latin},
      {"clipped", 1, {4.6f, 3}, 0xe8e6e0ff, true, latin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bounds clip{{30, 0}, {80, 60}};
    const Point places[] = {c.at, {c.at.x + 20, c.at.y + 14}, {c.at.x + 0.5f, c.at.y + 28.25f}};
    Scene s;
    s.push(QuadPrim{{{0, 0}, {200, 60}}, {}, Fill{rgb(0x3a5070)}, {}, {}});
    if (c.clip) s.push(ClipPush{clip, {}});
    for (Point at : places) s.push(TextPrim{{at, c.text->size}, c.text, rgba(c.rgba)});
    if (c.clip) s.push(ClipPop{});
    QSize size(int(200 * c.scale), int(60 * c.scale));
    QImage ref(size, QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&ref);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.scale(c.scale, c.scale);
      p.fillRect(QRectF(0, 0, 200, 60), qRgb(0x3a, 0x50, 0x70));
      if (c.clip) p.setClipRect(QRectF(clip.left(), clip.top(), clip.size.width, clip.size.height));
      Rgba k = rgba(c.rgba).to_rgba();
      p.setPen(QColor(k.r, k.g, k.b, k.a));
      for (Point at : places)
        for (const auto& ln : c.text->lines)
          for (const auto& g : ln.glyphs) p.drawGlyphRun(QPointF(at.x, at.y), g.run);
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer r;
    r.draw(s, img, c.scale, black());
    EXPECT_EQ(img, ref);
    r.draw(s, img, c.scale, black());  // from the kept coverage
    EXPECT_EQ(img, ref);
    QRect part(int(15 * c.scale), int(5 * c.scale), int(50 * c.scale), int(30 * c.scale));
    img.fill(Qt::magenta);
    ASSERT_TRUE(r.draw_damage(s, img, c.scale, black(), {part}, damage_keys(s, c.scale, size)));
    EXPECT_EQ(img.copy(part), ref.copy(part));
  }
}

// Rounded clips are set as rectangles and their corners blended back on pop: the frame must
// match a render clipped by the paths themselves (up to edge antialiasing), and a damage pass
// through a corner must equal the full frame.
TEST(RoundedClips, MatchAClipPathRenderAndRepaintThroughACorner) {
  auto picture = std::make_shared<QImage>(60, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x) picture->setPixel(x, y, qRgb(x * 4, y * 6, 200));
  struct Clip {
    Bounds b;
    Corners r;
  };
  struct Case {
    const char* name;
    float scale;
    std::vector<Clip> clips;  // nested, outermost first
    bool image;               // the content is the picture, else a fill
  };
  const Case cases[] = {
      {"nested", 1, {{{{8, 6}, {70, 50}}, Corners::all(16)}, {{{20, 14}, {50, 38}}, Corners::all(10)}}, false},
      {"image", 1, {{{{10, 8}, {60, 40}}, Corners::all(12)}}, true},
      {"some radii", 1, {{{{6, 5}, {68, 48}}, {14, 0, 20, 0}}}, false},
      {"scaled, fractional", 1.5f, {{{{5.3f, 4.7f}, {44.2f, 30.6f}}, Corners::all(9.5f)}}, false},
      {"nested image", 2, {{{{4, 4}, {36, 26}}, Corners::all(8)}, {{{10, 6}, {30, 22}}, {0, 6, 0, 6}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QSize size(int(90 * c.scale), int(70 * c.scale));
    Scene s;
    s.push(QuadPrim{{{0, 0}, {90, 70}}, {}, Fill{rgb(0x2060a0)}, {}, {}});
    for (const Clip& k : c.clips) s.push(ClipPush{k.b, k.r});
    if (c.image) s.push(ImagePrim{{{10, 8}, {60, 40}}, {}, picture, QRectF(picture->rect())});
    else s.push(QuadPrim{{{0, 0}, {90, 70}}, {}, Fill{rgb(0xf0c020)}, {}, {}});
    for (size_t i = 0; i < c.clips.size(); ++i) s.push(ClipPop{});
    s.push(QuadPrim{{{0, 60}, {90, 10}}, {}, Fill{rgb(0x30c030)}, {}, {}});  // after the clips: unclipped

    QImage ref(size, QImage::Format_ARGB32_Premultiplied);
    ref.fill(Qt::black);
    {
      QPainter p(&ref);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.scale(c.scale, c.scale);
      p.fillRect(QRectF(0, 0, 90, 70), qRgb(0x20, 0x60, 0xa0));
      p.save();
      for (const Clip& k : c.clips) p.setClipPath(rounded_path(k.b, k.r), Qt::IntersectClip);
      if (c.image) p.drawImage(QRectF(10, 8, 60, 40), *picture, QRectF(picture->rect()));
      else p.fillRect(QRectF(0, 0, 90, 70), qRgb(0xf0, 0xc0, 0x20));
      p.restore();
      p.fillRect(QRectF(0, 60, 90, 10), qRgb(0x30, 0xc0, 0x30));
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer r;
    r.draw(s, img, c.scale, black());
    // Whether a device pixel lies in a corner square of a clip with a radius there.
    auto on_arc = [&](int x, int y) {
      float px = (float(x) + 0.5f) / c.scale, py = (float(y) + 0.5f) / c.scale, m = 1 / c.scale;
      for (const Clip& k : c.clips) {
        const float r[4] = {k.r.top_left, k.r.top_right, k.r.bottom_right, k.r.bottom_left};
        for (int i = 0; i < 4; ++i) {
          bool right = i == 1 || i == 2, bottom = i >= 2;
          float cx = right ? k.b.right() - r[i] : k.b.left() + r[i], cy = bottom ? k.b.bottom() - r[i] : k.b.top() + r[i];
          if (r[i] > 0 && (right ? px > cx - m : px < cx + m) && (bottom ? py > cy - m : py < cy + m) &&
              std::abs(std::hypot(px - cx, py - cy) - r[i]) < 1.5f * m)
            return true;
        }
      }
      return false;
    };
    int worst = 0, off = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        QRgb a = img.pixel(x, y), b = ref.pixel(x, y);
        int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        if (on_arc(x, y)) worst = std::max(worst, d);
        else off += d > 2;
      }
    EXPECT_LE(worst, 24);  // an arc pixel's coverage, rounded differently
    EXPECT_EQ(off, 0) << "pixels away from the corner arcs differ from the path render";

    QImage whole = img;
    QRect corner = QRect(QPoint(0, 0), QSize(int(24 * c.scale), int(20 * c.scale)));
    img.fill(Qt::magenta);
    ASSERT_TRUE(r.draw_damage(s, img, c.scale, black(), {corner}, damage_keys(s, c.scale, size)));
    EXPECT_EQ(img.copy(corner), whole.copy(corner));
  }
}

// Rounded fills and borders off the pixel grid: their top and bottom rows are partly covered
// across the whole width, and must blend as a path render does there (translucent colours
// too), not as a covered or an empty row.
TEST(RoundedFills, EdgeRowsOffThePixelGridMatchAPathRender) {
  struct Case {
    const char* name;
    float scale;
    Bounds b;
    Corners r;
    float border;  // > 0: a ring of this width, else a fill
    Hsla color;
  };
  const Hsla translucent = rgb(0xf0c020).alpha(0.45f);
  const Case cases[] = {
      {"fill", 1, {{5.3f, 4.6f}, {70.4f, 30.7f}}, Corners::all(9), 0, rgb(0xf0c020)},
      {"translucent fill", 1, {{4.5f, 6.25f}, {72.f, 28.5f}}, Corners::all(12), 0, translucent},
      {"some radii", 1, {{6.7f, 5.4f}, {66.f, 30.3f}}, {14, 0, 6, 0}, 0, rgb(0xf0c020)},
      {"ring", 1, {{5.4f, 4.3f}, {70.2f, 31.6f}}, Corners::all(10), 1, rgb(0xf0c020)},
      {"translucent thick ring", 1, {{3.6f, 5.7f}, {74.f, 29.4f}}, Corners::all(11), 2.5f, translucent},
      {"scaled ring", 1.5f, {{4.2f, 3.1f}, {48.3f, 22.2f}}, Corners::all(8), 1, translucent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QSize size(int(84 * c.scale), int(44 * c.scale));
    Scene s;
    s.push(QuadPrim{{{0, 0}, {84, 44}}, {}, Fill{rgb(0x2060a0)}, {}, {}});
    if (c.border > 0) s.push(QuadPrim{c.b, c.r, std::nullopt, Edges<float>::all(c.border), c.color});
    else s.push(QuadPrim{c.b, c.r, Fill{c.color}, {}, {}});
    QImage ref(size, QImage::Format_ARGB32_Premultiplied);
    ref.fill(Qt::black);
    {
      QPainter p(&ref);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(c.scale, c.scale);
      p.fillRect(QRectF(0, 0, 84, 44), qRgb(0x20, 0x60, 0xa0));
      QPainterPath path = rounded_path(c.b, c.r);
      if (c.border > 0) {
        const float w = c.border;
        path.addPath(rounded_path(c.b.inset(w), c.r.shrunk(w)));
      }
      p.fillPath(path, qcolor(c.color));
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer r;
    r.draw(s, img, c.scale, black());
    // Pixels off the corner squares (Qt antialiases arcs by another rule).
    auto in_corner = [&](int x, int y) {
      const float px = (float(x) + 0.5f) / c.scale, py = (float(y) + 0.5f) / c.scale, m = 2 / c.scale;
      const float rad = std::max({c.r.top_left, c.r.top_right, c.r.bottom_right, c.r.bottom_left});
      return (px < c.b.left() + rad + m || px > c.b.right() - rad - m) && (py < c.b.top() + rad + m || py > c.b.bottom() - rad - m);
    };
    int off = 0, edge_rows = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        if (in_corner(x, y)) continue;
        QRgb a = img.pixel(x, y), b = ref.pixel(x, y);
        int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        off += d > 6;  // Qt's coverage of a straight edge off the grid is a few levels from the exact area
        const float py = float(y) / c.scale;
        edge_rows += std::abs(py - c.b.top()) < 1 && b != qRgb(0x20, 0x60, 0xa0);
      }
    EXPECT_EQ(off, 0) << "pixels off the corners differ from the path render";
    EXPECT_GT(edge_rows, 0);  // the case does put a partly covered row there
  }
}

// A 200 x 100 window of the view, after its first frame and 300 ms of events.
template <class V>
Window& open_settled(App& app, Entity<V> view) {
  WindowOptions o;
  o.bounds = Bounds{{0, 0}, {200, 100}};
  Window& w = app.open_window(o, [view](Window&, App&) { return AnyView(view); });
  test::pump_until([&] { return w.frame_count() > 0; });
  test::pump_for(300);
  return w;
}

TEST(Idle, AnIdleWindowDrawsNothingAndArmsNoTimer) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  struct Still {
    AnyElement render(Window&, Context<Still>&) {
      return div().size_full().flex_col().child(div().id("b").size(40).bg(rgb(0xff0000)).hover([](StyleEdit& s) { s.bg(white()); })).child("parado");
    }
  };
  Window& w = open_settled(app, app.new_entity<Still>());
  ASSERT_GT(w.frame_count(), 0u);
  uint64_t frames = w.frame_count();
  test::pump_for(300);
  EXPECT_EQ(w.frame_count(), frames);
  EXPECT_EQ(app.pending_timers(), 0u);
  EXPECT_FALSE(w.needs_frame());
}

// A paint that queues work for the frame's end (a web view slot reporting its rectangle) gets
// it run once per frame and asks for no frame after it; queued outside a frame, it gets one.
TEST(Idle, WorkQueuedForTheFramesEndRunsOnceAndKeepsTheWindowIdle) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  auto runs = std::make_shared<int>(0);
  struct Reporting {
    std::shared_ptr<int> runs;
    AnyElement render(Window&, Context<Reporting>&) {
      return canvas([](Bounds, Window&, App&) { return 0; },
                    [runs = runs](Bounds, int&, Window& w, App&) {
                      w.on_next_frame([runs](Window&, App&) { ++*runs; });
                    })
          .size_full();
    }
  };
  Window& w = open_settled(app, app.new_entity<Reporting>(Reporting{runs}));
  ASSERT_GT(w.frame_count(), 0u);
  const uint64_t frames = w.frame_count();
  EXPECT_EQ(uint64_t(*runs), frames);
  test::pump_for(300);
  EXPECT_EQ(w.frame_count(), frames);
  EXPECT_FALSE(w.needs_frame());

  const int before = *runs;
  bool ran_outside = false;
  w.on_next_frame([&](Window&, App&) { ran_outside = true; });
  EXPECT_TRUE(w.needs_frame());
  w.draw_if_needed();
  EXPECT_TRUE(ran_outside);
  EXPECT_EQ(*runs, before + 1);
}

// A window's frames through one renderer: a full first frame, then each next scene through the
// damage between the two, which must equal a full repaint of it.
struct DamagedFrames {
  QSize size;
  QPainterRenderer renderer;
  QImage out{size, QImage::Format_ARGB32_Premultiplied};
  std::vector<DamageKey> keys;

  DamagedFrames(QSize s, const Scene& first) : size(s) {
    keys = damage_keys(first, 1, size);
    renderer.draw(first, out, 1, black(), &keys);
  }
  void step(const Scene& next, const std::string& label) {
    auto next_keys = damage_keys(next, 1, size);
    const std::vector<QRect> damage = frame_damage(keys, next_keys, size);
    ASSERT_FALSE(damage.empty()) << label;
    ASSERT_TRUE(renderer.draw_damage(next, out, 1, black(), damage, next_keys)) << label;
    keys = std::move(next_keys);
    QImage full(size, QImage::Format_ARGB32_Premultiplied);
    QPainterRenderer().draw(next, full, 1, black());
    EXPECT_EQ(out, full) << label;
  }
};

// An opacity layer a full frame cleared across the window holds only a small frame's pixels
// once the frames after it (typing dots in a faded row) repaint small corners, and those
// frames still equal a full repaint.
TEST(Layers, SmallFramesAfterAFullOneHoldOnlyTheirPixels) {
  const QSize size(800, 600);
  auto scene = [](float dot_y) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {800, 600}}, {}, Fill{rgb(0x202020)}, {}, {}});
    s.push(OpacityPush{0.8f});
    s.push(QuadPrim{{{10, 10}, {780, 580}}, Corners::all(12), Fill{rgb(0x3a6a3a)}, {}, {}});
    s.push(OpacityPush{0.5f});
    s.push(QuadPrim{{{400, 300 + dot_y}, {8, 8}}, Corners::all(4), Fill{white()}, {}, {}});
    s.push(OpacityPop{});
    s.push(OpacityPop{});
    return s;
  };
  DamagedFrames frames(size, scene(0));
  EXPECT_GE(frames.renderer.layer_resident_bytes(), size_t(780 * 580 * 4));
  for (float y : {1.f, 2.f, 0.5f}) frames.step(scene(y), std::to_string(y));
  // Two layers, each the rows of the dot's damage: a few pages, against 1.8 MB each before.
  EXPECT_LE(frames.renderer.layer_resident_bytes(), size_t(128 * 1024));
}


// A pill whose width follows its text gets its blurred shadow cut or widened from the one it had:
// each width must look as its shadow blurred afresh does, within a level or two of a channel.
TEST(Shadows, AShadowWhoseBoxOnlyChangedWidthMatchesAFreshBlur) {
  auto pill = [](float w) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {320, 140}}, {}, Fill{rgb(0x1c1c1a)}, {}, {}});
    Bounds b{{40.3f, 30}, {w, 33}};
    s.push(ShadowPrim{b, Corners::all(16.5f), {rgba(0x00000080), {0, 10}, 30, 0, false}});
    s.push(QuadPrim{b, Corners::all(16.5f), Fill{rgb(0xf4f4f6)}, {}, {}});
    return s;
  };
  for (float scale : {1.f, 2.f}) {
    QPainterRenderer kept;
    const QSize size(int(320 * scale), int(140 * scale));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    kept.draw(pill(150), img, scale, black());
    for (float w : {153.4f, 147.2f, 170.f, 139.9f}) {
      SCOPED_TRACE("width " + std::to_string(w) + " at scale " + std::to_string(scale));
      kept.draw(pill(w), img, scale, black());
      QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
      QPainterRenderer().draw(pill(w), fresh, scale, black());
      int worst = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const QRgb a = img.pixel(x, y), b = fresh.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
      EXPECT_LE(worst, 2);
    }
  }
}

// An entrance whose rows fade in one after another down the page clears a small area of the
// layer each frame but, row by row, most of its pages: the frames after it (a faded dot) hold
// only their own pixels, and still equal a full repaint.
TEST(Layers, AnEntranceOfSmallAreasDownThePageIsDroppedAfterIt) {
  const QSize size(800, 600);
  static constexpr int kRows = 12;
  // Rows above `entering` are in place, that one fades in; past the last a dot fades alone.
  auto scene = [](int entering, float dot_y) {
    Scene s;
    s.push(QuadPrim{{{0, 0}, {800, 600}}, {}, Fill{rgb(0x202020)}, {}, {}});
    for (int i = 0; i < std::min(entering + 1, kRows); ++i) {
      const bool fading = i == entering;
      if (fading) s.push(OpacityPush{0.5f});
      s.push(QuadPrim{{{40, 40.f * float(i) + 20}, {360, 30}}, Corners::all(6), Fill{rgb(0x3a6a3a)}, {}, {}});
      if (fading) s.push(OpacityPop{});
    }
    s.push(OpacityPush{0.4f});
    s.push(QuadPrim{{{600, 550 + dot_y}, {8, 8}}, Corners::all(4), Fill{white()}, {}, {}});
    s.push(OpacityPop{});
    return s;
  };
  DamagedFrames frames(size, scene(0, 0));
  auto step = [&](int entering, float dot_y) {
    frames.step(scene(entering, dot_y), std::to_string(entering) + " " + std::to_string(dot_y));
  };
  for (int i = 1; i < kRows; ++i) step(i, float(i % 2));
  for (float y : {1.f, 2.f, 0.5f}) step(kRows, y);
  // The dot's rows: a few pages, against the 480 rows the entrance crossed.
  EXPECT_LE(frames.renderer.layer_resident_bytes(), size_t(128 * 1024));
}

// What an opaque picture or fill paints over whole is left unpainted beneath it (the page under
// its backdrop picture, a tile under its camera), unless a blur between them reads it. Frames
// drawn by their damage, and whole with keys, must equal a fresh render that paints everything,
// on a target first filled with a colour no frame paints.
TEST(Occlusion, FramesOverOpaquePicturesAndFillsEqualFreshRenders) {
  auto picture = [](int w, int h, int seed, uint8_t alpha = 255) {
    auto img = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img->setPixel(x, y, qPremultiply(qRgba((x * 5 + seed * 40) & 255, (y * 7 + seed * 13) & 255, 90, alpha)));
    return img;
  };
  struct Frame {
    const char* what;
    int camera;     // the camera's picture (a new one each step); -1: none
    float glow;     // how far the camera tile's glow reaches
    uint32_t under; // a stripe under both tiles
    float card_x;   // an opaque card over the frosted tile, after its blur
    bool clipped;   // the camera under a rounded clip
  };
  const Frame frames[] = {
      {"first", 0, 0, 0xff3030, 150, false},     {"a new camera frame", 1, 0, 0xff3030, 150, false},
      {"a glow", 2, 8, 0xff3030, 150, false},    {"the glow grows", 3, 14, 0xff3030, 150, false},
      {"the stripe", 4, 14, 0x30ff30, 150, false}, {"the card moves", 5, 6, 0x30ff30, 171.5f, false},
      {"no camera", -1, 6, 0x3030ff, 171.5f, false}, {"the camera again", 6, 0, 0x3030ff, 171.5f, true},
      {"clipped", 7, 10, 0xffff30, 150, true},   {"still", 7, 10, 0xffff30, 150, true},
  };
  const auto page = picture(300, 160, 9);
  const auto translucent = picture(60, 40, 3, 128);
  const Bounds cam_tile{{40.5f, 30.25f}, {120, 75}}, frost{{164.5f, 30.25f}, {110, 75}};
  for (float scale : {1.f, 1.5f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto scene = [&](const Frame& f) {
      Scene s;
      s.push(QuadPrim{{{0, 0}, {300, 160}}, {}, Fill{rgb(0x101010)}, {}, {}});
      s.push(ImagePrim{{{0, 8}, {300, 140}}, {}, page, QRectF(page->rect())});
      s.push(QuadPrim{{{20, 50}, {260, 20}}, Corners::all(5), Fill{rgb(f.under)}, {}, {}});
      s.push(ImagePrim{{{60, 70}, {60, 40}}, {}, translucent, QRectF(translucent->rect())});
      s.push(QuadPrim{cam_tile, Corners::all(20), Fill{rgba(0x18171657)}, Edges<float>::all(1), rgba(0xffffff24)});
      if (f.glow > 0)
        s.push(QuadPrim{{{cam_tile.left() - f.glow, cam_tile.top() - f.glow},
                         {cam_tile.size.width + 2 * f.glow, cam_tile.size.height + 2 * f.glow}},
                        Corners::all(20 + f.glow), std::nullopt, Edges<float>::all(f.glow), rgba(0x08ec6366)});
      if (f.camera >= 0) {
        const Bounds pad{{cam_tile.left() + 1, cam_tile.top() + 1}, {cam_tile.size.width - 2, cam_tile.size.height - 2}};
        const auto cam = picture(int(std::round(pad.size.width * scale)), int(std::round(pad.size.height * scale)), f.camera);
        if (f.clipped) s.push(ClipPush{cam_tile, Corners::all(30)});
        s.push(ImagePrim{pad, Corners::all(19), cam, QRectF(cam->rect())});
        if (f.clipped) s.push(ClipPop{});
      }
      // The frosted tile reads the camera tile's edge through its pad.
      s.push(QuadPrim{frost, Corners::all(20), Fill{rgba(0x18171657)}, {}, {}});
      s.push(BackdropBlurPrim{frost, Corners::all(19), 22});
      s.push(QuadPrim{{{frost.left() + 8, frost.top() + 8}, {40, 20}}, Corners::all(4), Fill{rgba(0xffffff40)}, {}, {}});
      s.push(QuadPrim{{{f.card_x + 20, 44.5f}, {60, 44}}, Corners::all(8), Fill{rgb(0x2a2a40)}, Edges<float>::all(2),
                      rgba(0xffffff80)});
      // Inside a layer an opaque fill is blended with it: what lies beneath shows.
      s.push(QuadPrim{{{30, 118}, {80, 30}}, {}, Fill{rgb(0xc0c0c0)}, {}, {}});
      s.push(OpacityPush{0.5f});
      s.push(QuadPrim{{{34, 120}, {70, 26}}, {}, Fill{rgb(0x0000ff)}, {}, {}});
      s.push(OpacityPop{});
      return s;
    };
    const QSize size(int(300 * scale), int(160 * scale));
    for (bool by_damage : {true, false}) {
      SCOPED_TRACE(by_damage ? "by damage" : "whole with keys");
      QPainterRenderer kept;
      QImage img(size, QImage::Format_ARGB32_Premultiplied);
      img.fill(qRgb(255, 0, 255));
      std::vector<DamageKey> keys;
      for (const Frame& f : frames) {
        Scene s = scene(f);
        auto now = damage_keys(s, scale, size);
        if (by_damage) {
          std::vector<QRect> damage = keys.empty() ? std::vector<QRect>{img.rect()} : frame_damage(keys, now, size, true);
          if (!kept.draw_damage(s, img, scale, black(), damage, now)) {
            ADD_FAILURE() << f.what << ": a blur was not kept";
            kept.draw(s, img, scale, black(), &now);
          }
        } else {
          kept.draw(s, img, scale, black(), &now);
        }
        QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
        QPainterRenderer().draw(s, fresh, scale, black());
        EXPECT_EQ(img, fresh) << f.what;
        keys = std::move(now);
      }
    }
  }
}

}  // namespace
}  // namespace gui
