#include "zuna-video/src/cover_pictures.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace zuna::video;

namespace {

SharedImage frame_of(uint32_t w, uint32_t h, uint64_t id) {
  auto img = std::make_shared<BgraImage>();
  img->width = w, img->height = h, img->id = id;
  img->pixels.assign(size_t(w) * h * 4, uint8_t(id));
  return img;
}

int shrinks = 0;
SharedImage counted(const BgraImage& frame, PixelSize size) {
  ++shrinks;
  auto img = std::make_shared<BgraImage>();
  img->width = size.width, img->height = size.height, img->id = frame.id;
  img->pixels.assign(size_t(size.width) * size.height * 4, 0);
  return img;
}
SharedImage wrong_size(const BgraImage&, PixelSize) { return std::make_shared<BgraImage>(); }

struct Covers : testing::Test {
  Covers() { shrinks = 0; }
  ~Covers() override { drop_all_covers(); }
};

}  // namespace

TEST(CoverSize, TheBoxInWholePixelsAndNoFrameGrows) {
  struct Case {
    uint32_t w, h;
    double cw, ch;
    PixelSize want;
  } cases[] = {
      {1280, 720, 320, 200, {320, 200}},      // a wider frame: the box, its sides cut later
      {1280, 720, 640, 200, {640, 200}},      // a taller one
      {320, 200, 198, 123, {198, 123}},       // a tile's padding box
      {320, 200, 227.2, 142.5, {227, 143}},   // a fractional box: rounded
      {320, 200, 320, 200, {}},               // as large as the box: not shrunk
      {320, 200, 340, 212.5, {}},             // smaller
      {320, 200, 300, 201, {}},               // smaller on one side: it would grow
      {0, 200, 10, 10, {}},                   // empty frame
      {320, 200, 0, 10, {}},                  // no box
      {4000, 2, 0.2, 0.2, {1, 1}},            // a side never goes below one pixel
  };
  for (const auto& c : cases)
    EXPECT_EQ(cover_size(c.w, c.h, c.cw, c.ch), c.want) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
}

// What a copy of `size` shows of a frame: its middle at the copy's aspect, in whole pixels.
TEST(CoverCut, TheFramesMiddleAtTheBoxsAspect) {
  struct Case {
    uint32_t w, h;
    PixelSize size;
    PixelRect want;
  } cases[] = {
      {1280, 720, {320, 200}, {64, 0, 1152, 720}},  // wider: the sides go
      {1280, 720, {198, 123}, {60, 0, 1159, 720}},
      {320, 200, {198, 123}, {0, 0, 320, 199}},     // taller by under a row: one row goes
      {640, 400, {320, 200}, {0, 0, 640, 400}},     // the same aspect: whole
      {200, 400, {100, 100}, {0, 100, 200, 200}},   // taller: top and bottom go
      {4000, 2, {1, 1}, {1999, 0, 2, 2}},
      {3, 2, {1000, 1}, {0, 0, 3, 1}},              // never below one pixel
      {0, 2, {1, 1}, {0, 0, 0, 2}},                 // empty: nothing to cut
  };
  for (const auto& c : cases) {
    const PixelRect got = cover_cut(c.w, c.h, c.size);
    EXPECT_EQ(got, c.want) << c.w << "x" << c.h << " to " << c.size.width << "x" << c.size.height << ": " << got.x
                           << "," << got.y << " " << got.width << "x" << got.height;
  }
}

// The copy is found only for the very frame and size it was made of, and a changed or dropped
// wish leaves nothing stale behind.
TEST_F(Covers, ACopyAnswersOnlyItsFrameAndSize) {
  auto f1 = frame_of(640, 400, 1), f2 = frame_of(640, 400, 2);
  prepare_cover("ana", VideoSource::camera, f1);  // no wish: nothing made
  EXPECT_EQ(shrinks, 0);
  want_cover("ana", VideoSource::camera, 320, 200, counted);
  prepare_cover("ana", VideoSource::camera, f1);
  prepare_cover("ana", VideoSource::camera, f2);
  EXPECT_EQ(shrinks, 2);
  // The last two are kept: the UI may ask for the one before the decoder's newest.
  EXPECT_TRUE(prepared_cover("ana", VideoSource::camera, f1, {320, 200}));
  EXPECT_TRUE(prepared_cover("ana", VideoSource::camera, f2, {320, 200}));
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, f2, {321, 200}));
  EXPECT_FALSE(prepared_cover("ana", VideoSource::screen, f2, {320, 200}));
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, frame_of(640, 400, 2), {320, 200}));  // another frame, same id

  want_cover("ana", VideoSource::camera, 320, 200, counted);  // the same wish keeps its copies
  EXPECT_TRUE(prepared_cover("ana", VideoSource::camera, f2, {320, 200}));
  want_cover("ana", VideoSource::camera, 160, 100, counted);  // a new box: the old copies go
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, f2, {320, 200}));

  prepare_cover("ana", VideoSource::camera, frame_of(100, 50, 3));  // no larger than the box
  EXPECT_EQ(shrinks, 2);
  want_cover("ana", VideoSource::camera, 320, 200, wrong_size);
  prepare_cover("ana", VideoSource::camera, f1);
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, f1, {320, 200}));

  want_cover("ana", VideoSource::camera, 320, 200, counted);
  prepare_cover("ana", VideoSource::camera, f1);
  drop_cover("ana", VideoSource::camera);
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, f1, {320, 200}));
  prepare_cover("ana", VideoSource::camera, f2);
  EXPECT_EQ(shrinks, 3);
}
