// The limited decoder: limits from the header, format from the content then the extension, and
// the renderer's copies of a released picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPluginLoader>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <span>

#include "gui/src/element.hpp"
#include "gui/src/image_decode.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

std::vector<uint8_t> encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buf, format));
  return {bytes.begin(), bytes.end()};
}
std::vector<uint8_t> png_of(const QImage& image) { return encoded(image, "PNG"); }

QImage mono(int w, int h) {
  QImage m(w, h, QImage::Format_Mono);
  m.fill(0);
  return m;
}

TEST(ImageDecode, PicturesPastThePixelLimitAreRefusedFromTheirHeader) {
  // One bit a pixel keeps the file and the decoder's own image small; 9000 x 9000 pixels at
  // 4 bytes each would be 309 MiB.
  EXPECT_EQ(ImageData::decode(png_of(mono(9000, 9000))), nullptr);

  QImage fits(4000, 4000, QImage::Format_Mono);  // 61 MiB once converted
  fits.fill(1);
  auto d = ImageData::decode(png_of(fits));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->image.width(), 4000);

  const uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(ImageData::decode(junk), nullptr);
  EXPECT_EQ(ImageData::decode({}), nullptr);
}

TEST(ImageDecode, SideLimitsPerUse) {
  struct Case {
    int w, h;
    DecodeLimits limits;
    bool ok;
  } cases[] = {
      {12000, 10, {}, true},   {12001, 10, {}, false}, {10, 12001, {}, false},
      {8000, 10, kEmojiDecodeLimits, true}, {8001, 10, kEmojiDecodeLimits, false},
      {10, 8001, kEmojiDecodeLimits, false},
  };
  for (const auto& c : cases) {
    auto img = decode_image(png_of(mono(c.w, c.h)), c.limits);
    EXPECT_EQ(img.has_value(), c.ok) << c.w << "x" << c.h << " max " << c.limits.max_side;
    if (img) { EXPECT_EQ(img->size(), QSize(c.w, c.h)); }
  }
}

TEST(ImageDecode, KeepsTheDecodedFormatAndFollowsTheContentOverTheName) {
  QImage rgb(3, 2, QImage::Format_RGB888);
  rgb.fill(Qt::red);
  // A PNG in a file called .jpg still decodes: the content decides.
  QTemporaryDir dir;
  const auto path = std::filesystem::path(dir.path().toStdString()) / "really-a-png.jpg";
  auto bytes = png_of(rgb);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto img = decode_image_file(path);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->size(), QSize(3, 2));
  EXPECT_NE(img->format(), QImage::Format_ARGB32_Premultiplied);  // not converted yet
  EXPECT_FALSE(decode_image_file(std::filesystem::path(dir.path().toStdString()) / "missing.png"));
}

TEST(ImageDecode, FallsBackToTheExtensionWhenTheContentIsNotRecognised) {
  // A TGA file has no magic number at its start: only its name tells what it is.
  // Uncompressed true-colour, 4 x 4, 32 bits a pixel, with the version 2 footer.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x08};
  for (int i = 0; i < 16; ++i) tga.insert(tga.end(), {255, 0, 0, 255});
  tga.insert(tga.end(), 8, 0);
  for (char c : std::string_view("TRUEVISION-XFILE.")) tga.push_back(uint8_t(c));
  tga.push_back(0);
  auto by_name = decode_image(tga, kPickedFileLimits, "TGA");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->size(), QSize(4, 4));
}

// Pictures from other people reach the four web decoders only; the user's own files also the
// platform's other still-picture formats. Other installed plug-ins see nothing.
TEST(ImageDecode, OutsideBytesReachOnlyTheWebFormats) {
  QImage rgb(5, 4, QImage::Format_RGB32);
  rgb.fill(Qt::blue);
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='4'><rect width='5' height='4'/></svg>";
  const std::vector<uint8_t> svg_bytes(svg.begin(), svg.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool web, local;
  };
  std::vector<Case> cases = {
      {"png", encoded(rgb, "PNG"), true, true},
      {"jpeg", encoded(rgb, "JPEG"), true, true},
      {"bmp", encoded(rgb, "BMP"), false, true},
      {"svg", svg_bytes, false, false},
  };
  if (QImageWriter::supportedImageFormats().contains("webp")) cases.push_back({"webp", encoded(rgb, "WEBP"), true, true});
  if (QImageWriter::supportedImageFormats().contains("tiff")) cases.push_back({"tiff", encoded(rgb, "TIFF"), false, true});
  for (const auto& c : cases) {
    EXPECT_EQ(decode_image(c.bytes).has_value(), c.web) << c.name;
    EXPECT_EQ(ImageData::decode(c.bytes) != nullptr, c.web) << c.name;
    EXPECT_EQ(decode_image(c.bytes, kPickedFileLimits).has_value(), c.local) << c.name;
  }
  // A name hint cannot open another decoder either.
  EXPECT_FALSE(decode_image(svg_bytes, {}, "svg"));
  EXPECT_FALSE(decode_image(encoded(rgb, "BMP"), {}, "bmp"));
}

// The first bytes name the one decoder that sees them. A plug-in installed beside the others
// counts what it is asked about: no outside bytes, picture or not, reach it.
TEST(ImageDecode, NoOtherPlugInSeesTheBytes) {
  TestApp t;  // Qt looks again for plug-ins on a new library path only with an application
  const QString file = QStringLiteral(ZUNA_PICTURE_SPY);
  QPluginLoader loader(file);
  QObject* spy = loader.instance();
  ASSERT_NE(spy, nullptr) << loader.errorString().toStdString();
  QCoreApplication::addLibraryPath(QString::fromStdString(std::filesystem::path(file.toStdString()).parent_path().parent_path().string()));
  ASSERT_TRUE(QImageReader::supportedImageFormats().contains("zunaspy"));
  const auto seen = [&] { return spy->property("seen").toInt(); };
  // The spy is where content sniffing would ask.
  {
    const QByteArray unknown("not a picture at all");
    QBuffer buf;
    buf.setData(unknown);
    buf.open(QIODevice::ReadOnly);
    QImageReader sniffing(&buf);
    sniffing.setDecideFormatFromContent(true);
    const int before = seen();
    (void)sniffing.canRead();
    ASSERT_GT(seen(), before);
  }

  QImage rgb(5, 4, QImage::Format_RGB32);
  rgb.fill(Qt::blue);
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='4'><rect width='5' height='4'/></svg>";
  std::vector<uint8_t> broken_png = encoded(rgb, "PNG");
  broken_png.resize(20);  // the signature, then a cut header: the PNG decoder refuses it
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DecodeLimits limits;
    bool decodes;
  };
  std::vector<Case> cases = {
      {"png", encoded(rgb, "PNG"), {}, true},
      {"jpeg", encoded(rgb, "JPEG"), {}, true},
      {"gif-like", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, {}, false},
      {"cut png", broken_png, {}, false},
      {"svg", std::vector<uint8_t>(svg.begin(), svg.end()), {}, false},
      {"bmp (picked)", encoded(rgb, "BMP"), kPickedFileLimits, true},
      {"text (picked)", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, kPickedFileLimits, false},
  };
  if (QImageWriter::supportedImageFormats().contains("webp")) cases.push_back({"webp", encoded(rgb, "WEBP"), {}, true});
  for (const auto& c : cases) {
    const int before = seen();
    EXPECT_EQ(decode_image(c.bytes, c.limits).has_value(), c.decodes) << c.name;
    EXPECT_EQ(seen(), before) << c.name;
  }
}

TEST(ImageDecode, ReleasingAPictureDropsTheRenderersScaledCopies) {
  TestApp t;
  QImage src(64, 64, QImage::Format_ARGB32_Premultiplied);
  src.fill(Qt::green);
  auto a = std::make_shared<ImageData>(ImageData{src});
  QImage src2 = src.copy();
  auto b = std::make_shared<ImageData>(ImageData{src2});
  auto w = test::open_probe(t, {200, 100}, [&](Window&, Context<test::Probe>&) -> AnyElement {
    return div().flex_row().child(img(a).size(30)).child(img(b).size(40));
  });
  w.draw();
  ASSERT_EQ(w.window().scaled_image_count(), 2u);
  w.window().release_image(a);
  EXPECT_EQ(w.window().scaled_image_count(), 1u);
  w.window().release_image(nullptr);
  EXPECT_EQ(w.window().scaled_image_count(), 1u);
}

}  // namespace
}  // namespace gui
