#include <gtest/gtest.h>

#include <QPainter>

#include "support.hpp"
#include "zuna-app/src/images/framed.hpp"

namespace zuna::images {
namespace {

// Four vertical stripes, red, green, blue, white: which stripes a box shows tells the zoom.
std::shared_ptr<gui::ImageData> stripes(int w, int h) {
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&d->image);
  const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)};
  for (int i = 0; i < 4; ++i) p.fillRect(i * w / 4, 0, w / 4, h, colours[i]);
  return d;
}

struct FramedPhoto : ::testing::Test {
  ui::test::Fixture f;
  gui::TestWindow shoot(std::shared_ptr<gui::ImageData> photo, float zoom, float radius = 0) {
    return f.open({200, 100}, [=](gui::Window&, gui::Context<ui::test::Probe>&) -> gui::AnyElement {
      return gui::div().id("box").size(gui::px(200)).h(gui::px(100))
          .child(framed_photo(photo, "amazonia", zoom, gui::Corners::all(radius)));
    });
  }
};

TEST_F(FramedPhoto, ZoomGrowsThePictureAboutTheCentre) {
  struct Case {
    float zoom;
    uint32_t left, right;  // colours at x = 5 and x = 195
  } cases[] = {
      {1.f, 0xff0000, 0xffffff},
      {2.f, 0x00ff00, 0x0000ff},  // only the middle half of the picture shows
      {0.f, 0xff0000, 0xffffff},  // nonsense zooms draw the plain picture
      {-3.f, 0xff0000, 0xffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    auto w = shoot(stripes(400, 200), c.zoom);
    EXPECT_EQ(w.pixel({5, 50}), gui::rgb(c.left).to_rgba());
    EXPECT_EQ(w.pixel({195, 50}), gui::rgb(c.right).to_rgba());
  }
}

TEST_F(FramedPhoto, PlacementAtOneAndAHalf) {
  FramedPlacement p = framed_placement(1.5f);
  EXPECT_FLOAT_EQ(p.offset, -0.25f);
  EXPECT_FLOAT_EQ(p.extent, 1.5f);
  EXPECT_FALSE(p.rounded);
  EXPECT_TRUE(framed_placement(1.0001f).rounded);
  EXPECT_TRUE(framed_placement(1.f).rounded);
  // At 1.5 the picture is 300 px wide from x = -50: its red stripe ends at x = 25.
  auto w = shoot(stripes(400, 200), 1.5f);
  EXPECT_EQ(w.pixel({5, 50}), gui::rgb(0xff0000).to_rgba());
  EXPECT_EQ(w.pixel({60, 50}), gui::rgb(0x00ff00).to_rgba());
}

TEST_F(FramedPhoto, CornersAreRoundAtAnyZoom) {
  for (float zoom : {1.f, 1.5f}) {
    SCOPED_TRACE(zoom);
    auto w = shoot(stripes(400, 200), zoom, 30);
    EXPECT_EQ(w.pixel({1, 1}), gui::rgb(0x000000).to_rgba());
    EXPECT_EQ(w.pixel({198, 98}), gui::rgb(0x000000).to_rgba());
    EXPECT_NE(w.pixel({30, 50}), gui::rgb(0x000000).to_rgba());
  }
}

TEST_F(FramedPhoto, WithoutAPhotoTheArtFillsTheBox) {
  auto w = shoot(nullptr, 1.f);
  w.draw();  // the asset is decoded for the first frame
  int dark = 0;
  for (float x : {20.f, 100.f, 180.f})
    for (float y : {20.f, 50.f, 80.f}) dark += w.pixel({x, y}) == gui::rgb(0x000000).to_rgba();
  EXPECT_LT(dark, 9);
}

}  // namespace
}  // namespace zuna::images
