// Decoding of pictures from the network: the size limit is applied from the header.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <span>

#include "gui/src/element.hpp"

namespace gui {
namespace {

std::vector<uint8_t> png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buf, "PNG"));
  return {bytes.begin(), bytes.end()};
}

TEST(ImageDecode, PicturesPastThePixelLimitAreRefusedFromTheirHeader) {
  // One bit a pixel keeps the file and the decoder's own image small; 9000 x 9000 pixels at
  // 4 bytes each would be 309 MiB.
  QImage mono(9000, 9000, QImage::Format_Mono);
  mono.fill(0);
  EXPECT_EQ(ImageData::decode(png_of(mono)), nullptr);

  QImage fits(4000, 4000, QImage::Format_Mono);  // 61 MiB once converted
  fits.fill(1);
  auto d = ImageData::decode(png_of(fits));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->image.width(), 4000);

  const uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(ImageData::decode(junk), nullptr);
}

}  // namespace
}  // namespace gui
