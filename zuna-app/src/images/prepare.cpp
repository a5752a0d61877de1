/*
 * Reads a picked picture, crops or scales it, encodes it and puts the result at the prepared path.
 * The jobs share one route: read_source, geometry from cover_crop or fit_inside, straight alpha
 * before lanczos3, then an encoder and write. A decoding, encoding or size failure returns an
 * error before write_by_rename is called, so only complete encoded bytes are handed to it.
 */
#include "zuna-app/src/images/prepare.hpp"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/src/image_decode.hpp"
#include "zuna-app/src/ui/upload.hpp"

namespace zuna::images {
namespace {

using ui::images::lanczos3;
using ui::images::write_by_rename;

// The user's own picked file: the platform's still-picture formats, not only the web four.
std::expected<QImage, std::string> read_source(const std::filesystem::path& source, gui::DecodeLimits limits) {
  limits.formats = gui::DecodeFormats::local;
  auto img = gui::decode_image_file(source, limits);
  if (!img) return std::unexpected("not a readable picture within the decoder's limits");
  return std::move(*img);
}

JobResult write(const std::filesystem::path& prepared, const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::unexpected("encoder error");
  return write_by_rename(prepared, bytes);
}

// Straight alpha: scaling premultiplied pixels and then dropping alpha would darken the colour.
QImage straight(const QImage& img) { return img.convertToFormat(QImage::Format_RGBA8888); }

}  // namespace

// The smaller ratio wins, so both sides fit: 200 x 100 into 128 gives 0.64 and 128 x 64. Small
// pictures grow: 64 x 32 gives 128 x 64 too. At 1000 x 3 the height rounds to 0 and is raised to
// 1.
QSize fit_inside(int w, int h, int box) {
  const double ratio = std::min(double(box) / std::max(w, 1), double(box) / std::max(h, 1));
  return {std::max(1, int(std::lround(w * ratio))), std::max(1, int(std::lround(h * ratio)))};
}

QRect cover_crop(int w, int h) {
  // Cross-multiplying in 64 bits compares w / h with 16 / 9 without fractions or overflow. 3000 x
  // 1000 is too wide (27000 > 16000), giving cw 1777 and left 611; 1920 x 1200 gives ch 1080 and
  // top 60.
  const int64_t W = w, H = h;
  int64_t cw = W, ch = H;
  if (9 * W > 16 * H) {
    cw = 16 * H / 9;
  } else {
    ch = 9 * W / 16;
  }
  const int left = int((W - cw) / 2), top = int((H - ch) / 2);
  return {left, top, int(std::max<int64_t>(cw, 1)), int(std::max<int64_t>(ch, 1))};
}

QByteArray encode_jpeg(const QImage& rgb, int quality) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(false);
  writer.setOptimizedWrite(false);
  if (!writer.write(rgb)) return {};
  return bytes;
}

QByteArray encode_png(const QImage& image) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, "png");
  if (!writer.write(image)) return {};
  return bytes;
}

JobResult resize_cover_jpeg(const std::filesystem::path& source, const std::filesystem::path& prepared) {
  auto img = read_source(source, {});
  if (!img) return std::unexpected(img.error());
  const QRect crop = cover_crop(img->width(), img->height());
  // The crop is already 16:9, so the fixed target size does not stretch it. Alpha is dropped only
  // after scaling, at the RGB888 step.
  QImage part = straight(img->copy(crop));
  QImage rgb = lanczos3(part, 1600, 900).convertToFormat(QImage::Format_RGB888);
  return write(prepared, encode_jpeg(rgb, 84));
}

JobResult prepare_emoji_png(const std::filesystem::path& source, const std::filesystem::path& prepared) {
  auto img = read_source(source, gui::kEmojiDecodeLimits);
  if (!img) return std::unexpected(img.error());
  QImage fitted = img->size() == QSize(128, 128)
                      ? straight(*img)
                      : [&] {
                          const QSize s = fit_inside(img->width(), img->height(), 128);
                          return lanczos3(straight(*img), s.width(), s.height());
                        }();
  // Source-over onto a fully transparent canvas leaves the source's own pixels.
  QImage canvas(128, 128, QImage::Format_RGBA8888);
  // A new QImage holds uninitialised pixels, so without this fill the border around a smaller
  // picture would be garbage.
  canvas.fill(Qt::transparent);
  // A 128 x 64 picture gets left 0 and top 32. The row copies need fitted to stay within the
  // canvas, which fit_inside ensures.
  const int left = (128 - fitted.width()) / 2, top = (128 - fitted.height()) / 2;
  for (int y = 0; y < fitted.height(); ++y)
    std::memcpy(canvas.scanLine(top + y) + size_t(left) * 4, fitted.constScanLine(y), size_t(fitted.width()) * 4);
  return write(prepared, encode_png(canvas));
}

JobResult prepare_app_media(const std::filesystem::path& source, const std::filesystem::path& prepared,
                            std::string_view kind, size_t max_bytes) {
  auto img = read_source(source, {});
  if (!img) return std::unexpected(img.error());
  QByteArray bytes;
  if (kind == "icone") {
    QImage out = *img;
    // A picture of exactly this size is encoded as decoded, with no scaling and no change of pixel
    // format.
    if (img->size() != QSize(512, 512)) {
      const QSize s = fit_inside(img->width(), img->height(), 512);
      out = lanczos3(straight(*img), s.width(), s.height());
      // Back to the decoded colour type: no alpha channel appears that the picture did not have.
      if (!img->hasAlphaChannel()) out = out.convertToFormat(img->isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    }
    bytes = encode_png(out);
  } else {
    QImage out = straight(*img);
    if (img->size() != QSize(1920, 1920)) {
      const QSize s = fit_inside(img->width(), img->height(), 1920);
      out = lanczos3(out, s.width(), s.height());
    }
    bytes = encode_jpeg(out.convertToFormat(QImage::Format_RGB888), 86);
  }
  if (bytes.isEmpty()) return std::unexpected("encoder error");
  // Checked before write, so an oversized result never reaches the prepared path; exactly
  // max_bytes still passes.
  if (size_t(bytes.size()) > max_bytes) return std::unexpected("grande demais");
  return write(prepared, bytes);
}

}  // namespace zuna::images
