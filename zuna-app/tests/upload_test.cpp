#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "zuna-app/src/ui/upload.hpp"

namespace zuna::ui::images {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    dir = fs::temp_directory_path() / ("zuna-upload-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
  fs::path operator/(const char* n) const { return dir / n; }
};

TEST(Upload, CentredSquareTable) {
  struct Case {
    int w, h;
    CropRect r;
  } cases[] = {{4000, 3000, {500, 0, 3000}}, {100, 300, {0, 100, 100}}, {1, 1, {0, 0, 1}},
               {101, 100, {0, 0, 100}},      {100, 103, {0, 1, 100}},   {512, 512, {0, 0, 512}}};
  for (const auto& c : cases) {
    CropRect r = centre_square(c.w, c.h);
    EXPECT_EQ(r.left, c.r.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.r.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.side, c.r.side) << c.w << "x" << c.h;
  }
}

TEST(Upload, CropsTheCentreAndEncodesA512Jpeg) {
  TempDir t;
  // A 400 x 300 picture whose centre square is green and whose side bands are red.
  QImage src(400, 300, QImage::Format_RGB32);
  src.fill(Qt::red);
  QPainter(&src).fillRect(50, 0, 300, 300, Qt::green);
  ASSERT_TRUE(src.save(QString::fromStdString((t / "wide.webp").string()), "PNG"));  // content decides
  ASSERT_TRUE(resize_and_encode_jpeg(t / "wide.webp", t / "out.jpg").has_value());
  std::ifstream f(t / "out.jpg", std::ios::binary);
  char magic[3] = {};
  f.read(magic, 3);
  EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
  QImage out(QString::fromStdString((t / "out.jpg").string()));
  ASSERT_EQ(out.size(), QSize(512, 512));
  for (QPoint p : {QPoint(4, 4), QPoint(507, 256), QPoint(256, 507)}) {
    QColor c = out.pixelColor(p);
    EXPECT_LT(c.red(), 40) << p.x() << "," << p.y();
    EXPECT_GT(c.green(), 200) << p.x() << "," << p.y();
  }
}

TEST(Upload, TinyTransparentPictureBecomesOpaque) {
  TempDir t;
  QImage px(1, 1, QImage::Format_ARGB32);
  px.fill(QColor(10, 20, 200, 0));
  ASSERT_TRUE(px.save(QString::fromStdString((t / "one.png").string()), "PNG"));
  ASSERT_TRUE(resize_and_encode_jpeg(t / "one.png", t / "out.jpg").has_value());
  QImage out(QString::fromStdString((t / "out.jpg").string()));
  EXPECT_EQ(out.size(), QSize(512, 512));
  EXPECT_FALSE(out.hasAlphaChannel());
}

TEST(Upload, RefusalsLeaveTheDestinationAsItWas) {
  TempDir t;
  QImage wide(12001, 10, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  ASSERT_TRUE(wide.save(QString::fromStdString((t / "wide.png").string()), "PNG"));
  std::ofstream(t / "text.png") << "not a picture at all\n";
  std::ofstream(t / "out.jpg") << "previous";
  for (const char* src : {"wide.png", "text.png", "missing.png"}) {
    auto r = resize_and_encode_jpeg(t / src, t / "out.jpg");
    EXPECT_FALSE(r.has_value()) << src;
    if (!r) {
      EXPECT_FALSE(r.error().empty()) << src;
    }
  }
  std::ifstream in(t / "out.jpg");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "previous");
  // An unwritable destination fails without leaving a partial file behind.
  QImage ok(8, 8, QImage::Format_RGB32);
  ok.fill(Qt::white);
  ok.save(QString::fromStdString((t / "ok.png").string()), "PNG");
  EXPECT_FALSE(resize_and_encode_jpeg(t / "ok.png", t / "no-such-dir" / "out.jpg").has_value());
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(t.dir)) ++files;
  EXPECT_EQ(files, 4u);  // the sources and the kept destination, no temporary
}

// Sides under the limit but more pixels than the allocation limit holds at 4 bytes each: refused
// from the header, before a one-bit picture grows to a 32-bit copy and the resampler's.
TEST(Upload, PicturesWithTooManyPixelsAreRefusedBeforeDecoding) {
  TempDir t;
  QImage mono(9000, 9000, QImage::Format_Mono);
  mono.fill(0);
  ASSERT_TRUE(mono.save(QString::fromStdString((t / "big.png").string()), "PNG"));
  auto r = resize_and_encode_jpeg(t / "big.png", t / "out.jpg");
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(fs::exists(t / "out.jpg"));
}

// The two passes give the same pixels as a resampling written out in full: a flat picture stays
// flat, and a vertical edge stays vertical with the same values on every row.
TEST(Upload, ResamplerKeepsFlatAreasAndEdges) {
  QImage src(300, 200, QImage::Format_RGBA8888);
  src.fill(QColor(30, 60, 90, 255));
  QImage flat = lanczos3(src, 64, 48);
  ASSERT_EQ(flat.size(), QSize(64, 48));
  for (QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(31, 20)})
    EXPECT_EQ(flat.pixelColor(p), QColor(30, 60, 90, 255)) << p.x() << "," << p.y();
  QPainter(&src).fillRect(150, 0, 150, 200, QColor(250, 250, 250, 255));
  QImage edge = lanczos3(src, 64, 48);
  for (int y = 1; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(edge.pixel(x, y), edge.pixel(x, 0)) << x << "," << y;
  EXPECT_EQ(edge.pixelColor(0, 0), QColor(30, 60, 90, 255));
  EXPECT_EQ(edge.pixelColor(63, 0), QColor(250, 250, 250, 255));
}

}  // namespace
}  // namespace zuna::ui::images
