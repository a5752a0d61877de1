// The upload preparation jobs: sizes, formats, limits, and files written whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <random>

#include "zuna-app/src/images/prepare.hpp"

namespace zuna::images {
namespace {

namespace fs = std::filesystem;

// Runs the preparation jobs on pictures drawn in memory, saved to a temporary folder and read
// back, so that the checks rest on what is on disk and not only on the job's result. save() and
// solid() make the sources, read() and bytes_of() look at the outputs, and the folder goes when
// its TempDir leaves scope. The two table tests check the crop and fit arithmetic without files.
struct TempDir {
  fs::path dir;
  TempDir() {
    // Process id and object address together keep the folders of parallel runs, and of objects
    // alive at the same time, apart.
    dir = fs::temp_directory_path() / ("zuna-prepare-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
  fs::path operator/(const std::string& n) const { return dir / n; }
};

fs::path save(const TempDir& d, const std::string& name, const QImage& img, const char* fmt = "PNG") {
  fs::path p = d / name;
  EXPECT_TRUE(img.save(QString::fromStdString(p.string()), fmt));
  return p;
}

QImage solid(int w, int h, QColor c = Qt::darkCyan, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

QImage read(const fs::path& p, QByteArray* fmt = nullptr) {
  // The limit is in megabytes and static, so it stays in force for other readers in the process
  // after this call.
  QImageReader::setAllocationLimit(256);
  QImageReader r(QString::fromStdString(p.string()));
  // Goes by the file's bytes and not its extension, so `fmt` reports what the job really wrote. An
  // undecodable file gives a null image, which fails the size checks.
  r.setDecideFormatFromContent(true);
  if (fmt) *fmt = r.format();
  return r.read();
}

// A file that cannot be opened gives an empty string, so a deleted file also differs from its
// expected content.
std::string bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The crop is the largest centred 16:9 area, rounded down. For 3000 x 1000 the width is 1000 * 16
// / 9 = 1777 and the left edge (3000 - 1777) / 2 = 611. For 1 x 1 the height would round to 0 and
// is kept at 1.
TEST(PrepareJobs, CoverCropTable) {
  struct Case {
    int w, h;
    QRect crop;
  } cases[] = {
      {3000, 1000, {611, 0, 1777, 1000}}, {1000, 3000, {0, 1219, 1000, 562}}, {1600, 900, {0, 0, 1600, 900}},
      {100, 50, {6, 0, 88, 50}},          {1, 1, {0, 0, 1, 1}},               {2, 1, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(cover_crop(c.w, c.h), c.crop) << c.w << "x" << c.h;
}

// The longer side becomes the box size, also for smaller pictures: 64 x 64 grows to 128 x 128. The
// other side follows in proportion but stays at least 1: 20 * 128 / 10000 is below 1 and gives 1.
TEST(PrepareJobs, FitInsideTable) {
  struct Case {
    int w, h, box;
    QSize out;
  } cases[] = {{300, 150, 128, {128, 64}}, {2000, 1000, 512, {512, 256}}, {4000, 3000, 1920, {1920, 1440}},
               {64, 64, 128, {128, 128}},   {10000, 20, 128, {128, 1}},    {1, 12000, 512, {1, 512}}};
  for (const auto& c : cases) EXPECT_EQ(fit_inside(c.w, c.h, c.box), c.out) << c.w << "x" << c.h;
}

TEST(PrepareJobs, CoversAreBaseline1600x900JpegsEvenFromSmallPictures) {
  TempDir d;
  for (QSize in : {QSize(3000, 1000), QSize(1000, 3000), QSize(100, 50)}) {
    auto src = save(d, "in.png", solid(in.width(), in.height()));
    ASSERT_TRUE(resize_cover_jpeg(src, d / "cover.jpg")) << in.width();
    QByteArray fmt;
    QImage out = read(d / "cover.jpg", &fmt);
    EXPECT_EQ(fmt, "jpeg");
    EXPECT_EQ(out.size(), QSize(1600, 900));
    // Searching the raw bytes works because JPEG scan data puts a 00 after each FF byte, so
    // compressed pixels cannot look like one of these markers.
    const std::string b = bytes_of(d / "cover.jpg");
    EXPECT_NE(b.find("\xFF\xC0"), std::string::npos);  // SOF0: baseline
    EXPECT_EQ(b.find("\xFF\xC2"), std::string::npos);  // no progressive frame
  }
}

TEST(PrepareJobs, CoverKeepsTheCentreBand) {
  // Left and right thirds red, centre green: the 16:9 crop of 3000 x 1000 is all centre plus
  // a sliver of each side.
  TempDir d;
  QImage img = solid(3000, 1000, Qt::red);
  // The painter is a temporary, so it has finished with the image before the image is saved.
  QPainter(&img).fillRect(700, 0, 1600, 1000, Qt::green);
  ASSERT_TRUE(resize_cover_jpeg(save(d, "in.png", img), d / "c.jpg"));
  QImage out = read(d / "c.jpg");
  // The 1777 cropped columns shrink to 1600, so output x 800 comes from about source column 1499,
  // which is green, and x 5 from about 616, which is red. JPEG is lossy, hence thresholds and not
  // exact colours.
  EXPECT_GT(qGreen(out.pixel(800, 450)), 200);
  EXPECT_GT(qRed(out.pixel(5, 450)), 200);  // 611..700 is red: the left edge of the crop
}

TEST(PrepareJobs, EmojiOnATransparentCanvas) {
  TempDir d;
  // Exactly 128 x 128 is used unchanged, at 0, 0.
  QImage exact = solid(128, 128, QColor(10, 200, 30, 255), QImage::Format_ARGB32);
  // So dark a colour at half alpha changes when it is scaled or rounded through premultiplied
  // storage, so an exact match shows that the pixels were copied as they are.
  exact.setPixelColor(0, 0, QColor(1, 2, 3, 128));
  ASSERT_TRUE(prepare_emoji_png(save(d, "e.png", exact), d / "emoji.png"));
  QByteArray fmt;
  QImage out = read(d / "emoji.png", &fmt).convertToFormat(QImage::Format_RGBA8888);
  EXPECT_EQ(fmt, "png");
  EXPECT_EQ(out.size(), QSize(128, 128));
  EXPECT_EQ(out.pixelColor(0, 0), QColor(1, 2, 3, 128));
  EXPECT_EQ(out.pixelColor(127, 127), QColor(10, 200, 30, 255));

  // 300 x 150 becomes 128 x 64 at top 32; above and below stays transparent.
  ASSERT_TRUE(prepare_emoji_png(save(d, "w.png", solid(300, 150)), d / "emoji.png"));
  out = read(d / "emoji.png").convertToFormat(QImage::Format_RGBA8888);
  EXPECT_EQ(out.size(), QSize(128, 128));
  // The top is (128 - 64) / 2 = 32, so the picture fills rows 32 to 95. The four checks sit on
  // both sides of each edge.
  EXPECT_EQ(out.pixelColor(64, 31).alpha(), 0);
  EXPECT_EQ(out.pixelColor(64, 32).alpha(), 255);
  EXPECT_EQ(out.pixelColor(64, 95).alpha(), 255);
  EXPECT_EQ(out.pixelColor(64, 96).alpha(), 0);
}

TEST(PrepareJobs, AppMediaSizesAndFormats) {
  TempDir d;
  auto wide = save(d, "wide.png", solid(2000, 1000));
  ASSERT_TRUE(prepare_app_media(wide, d / "app-icone.png", "icone"));
  QByteArray fmt;
  QImage icon = read(d / "app-icone.png", &fmt);
  EXPECT_EQ(fmt, "png");
  // The slot sets box and format: "icone" fits 2000 x 1000 into 512 as a PNG, while "capa" below
  // fits 2000 x 1500 into 1920 as a JPEG.
  EXPECT_EQ(icon.size(), QSize(512, 256));
  EXPECT_FALSE(icon.hasAlphaChannel());  // the decoded colour type had none

  ASSERT_TRUE(prepare_app_media(save(d, "big.jpg", solid(2000, 1500), "JPEG"), d / "app-capa.jpg", "capa"));
  EXPECT_EQ(read(d / "app-capa.jpg", &fmt).size(), QSize(1920, 1440));
  EXPECT_EQ(fmt, "jpeg");
}

TEST(PrepareJobs, AppMediaOverTheByteLimitFailsAndWritesNothing) {
  TempDir d;
  // Noise does not compress: 1000 x 1000 of it is well over 1 MiB as a quality 86 JPEG (at
  // 1920 x 1920 Qt's encoder stays under 3 MB, so the 4 MiB rule is tested at a smaller limit).
  QImage noise(1000, 1000, QImage::Format_RGB32);
  // A fixed seed gives the same noise, and so the same source, on each run.
  std::mt19937 rng(7);
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) row[x] = 0xff000000u | (rng() & 0xffffffu);
  }
  auto src = save(d, "noise.png", noise);
  // 1 << 20 is 1048576 bytes and replaces the default limit. The last check runs the same source
  // with the default, so the limit alone explains the refusal.
  auto r = prepare_app_media(src, d / "app-previa.jpg", "previa", 1 << 20);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "grande demais");
  EXPECT_FALSE(fs::exists(d / "app-previa.jpg"));
  EXPECT_TRUE(prepare_app_media(src, d / "app-previa.jpg", "previa"));  // within 4 MiB
}

TEST(PrepareJobs, RefusalsOfEveryJobLeaveTheOldFile) {
  TempDir d;
  // One bit per pixel keeps this wide picture tiny in memory, so its width is what gets it
  // refused, not its size in bytes.
  QImage mono(12001, 10, QImage::Format_Mono);
  mono.fill(0);
  auto over = save(d, "over.png", mono);
  QImage emoji_mono(8001, 10, QImage::Format_Mono);
  emoji_mono.fill(0);
  auto emoji_over = save(d, "emoji-over.png", emoji_mono);
  auto text = d / "notes.txt";
  std::ofstream(text) << "not a picture";
  auto ok_8000 = save(d, "ok8000.png", [] {
    QImage m(8000, 10, QImage::Format_Mono);
    m.fill(1);
    return m;
  }());

  struct Case {
    const char* what;
    std::function<JobResult(const fs::path&)> job;
    fs::path source;
  } cases[] = {
      {"cover 12001", [&](const fs::path& p) { return resize_cover_jpeg(p, d / "out"); }, over},
      {"cover text", [&](const fs::path& p) { return resize_cover_jpeg(p, d / "out"); }, text},
      {"emoji 8001", [&](const fs::path& p) { return prepare_emoji_png(p, d / "out"); }, emoji_over},
      {"app 12001", [&](const fs::path& p) { return prepare_app_media(p, d / "out", "capa"); }, over},
      {"missing", [&](const fs::path& p) { return prepare_emoji_png(p, d / "out"); }, d / "missing.png"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so a job that damages the file cannot affect the next row.
    std::ofstream(d / "out") << "old";
    EXPECT_FALSE(c.job(c.source)) << c.what;
    EXPECT_EQ(bytes_of(d / "out"), "old") << c.what;
  }
  EXPECT_TRUE(prepare_emoji_png(ok_8000, d / "out"));  // 8000 px is still within the emoji limit
}

}  // namespace
}  // namespace zuna::images
