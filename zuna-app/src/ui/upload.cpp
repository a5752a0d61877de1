/*
 * Turns a picked picture into a square JPEG in three stages: decode and crop, resample, then
 * encode in memory and write the file. The resampler runs the same weight builder once per output
 * column and once per output row. Each stage that can fail returns its error text at once, and the
 * destination is reached only when the encoded bytes are complete.
 */
#include "zuna-app/src/ui/upload.hpp"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "gui/src/image_decode.hpp"

namespace zuna::ui::images {
namespace {

constexpr int kOut = 512;

// The formula is 0/0 at the centre, where its limit is 1; from a distance of 3 on, the window is
// zero.
double lanczos(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// The Lanczos weights of one output position along an axis of `in` samples scaled to `out`.
struct Taps {
  // Index of the first source sample; wts[k] belongs to sample lo + k.
  int lo = 0;
  std::vector<double> wts;
  double sum = 0;
};

// When shrinking, the filter widens with the scale so that every source sample counts; when
// enlarging it keeps its width of 3. For 1024 to 512, position 0 has scale 2, centre 1 and support
// 6, so the range -5 to 7 is cut to samples 0 to 7.
Taps taps_for(int out_pos, int in, int out) {
  const double scale = double(in) / out, support = 3 * std::max(1.0, scale), fscale = std::max(1.0, scale);
  const double centre = (out_pos + 0.5) * scale;
  Taps t;
  t.lo = std::max(0, int(std::floor(centre - support)));
  const int hi = std::min(in - 1, int(std::ceil(centre + support)));
  for (int i = t.lo; i <= hi; ++i) {
    const double wt = lanczos((i + 0.5 - centre) / fscale);
    t.wts.push_back(wt);
    // Taps cut off at an edge leave a smaller total; dividing by it keeps the brightness even
    // there.
    t.sum += wt;
  }
  // The callers divide by the sum.
  if (t.sum == 0) t.sum = 1;
  return t;
}

}  // namespace

// A 1001 x 600 picture gives side 600, left 401 / 2 = 200 and top 0, leaving 201 columns on the
// right.
CropRect centre_square(int w, int h) {
  int m = std::min(w, h);
  return {(w - m) / 2, (h - m) / 2, m};
}

// Rows straight from the 8-bit source into one float image of out_w x h, then columns
// straight into the 8-bit result: one intermediate copy, none of the source in float.
QImage lanczos3(const QImage& src, int out_w, int out_h) {
  QImage s = src.convertToFormat(QImage::Format_RGBA8888);
  const int w = s.width(), h = s.height();
  // Kept in float and unclamped: the filter's negative lobes can take values below 0 or above 255,
  // and cutting them before the second pass would change the result.
  std::vector<float> mid(size_t(out_w) * h * 4);
  for (int x = 0; x < out_w; ++x) {
    // The weights depend on the column alone, so they are built once and used for all rows.
    const Taps t = taps_for(x, w, out_w);
    for (int y = 0; y < h; ++y) {
      double acc[4] = {0, 0, 0, 0};
      const uchar* row = s.constScanLine(y);
      for (size_t k = 0; k < t.wts.size(); ++k)
        for (int c = 0; c < 4; ++c) acc[c] += t.wts[k] * float(row[(size_t(t.lo) + k) * 4 + c]);
      float* o = &mid[(size_t(y) * out_w + x) * 4];
      for (int c = 0; c < 4; ++c) o[c] = float(acc[c] / t.sum);
    }
  }
  QImage out(out_w, out_h, QImage::Format_RGBA8888);
  for (int y = 0; y < out_h; ++y) {
    const Taps t = taps_for(y, h, out_h);
    uchar* row = out.scanLine(y);
    for (int x = 0; x < out_w; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.wts.size(); ++k) {
        const float* p = &mid[((size_t(t.lo) + k) * out_w + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += t.wts[k] * p[c];
      }
      for (int c = 0; c < 4; ++c)
        row[size_t(x) * 4 + c] = uchar(std::clamp(std::lround(float(acc[c] / t.sum)), 0L, 255L));
    }
  }
  return out;
}

std::expected<void, std::string> write_by_rename(const std::filesystem::path& destination, const QByteArray& bytes) {
  QSaveFile out(QString::fromStdString(destination.string()));
  if (!out.open(QIODevice::WriteOnly)) return std::unexpected(out.errorString().toStdString());
  // A short write counts as a failure; cancelling makes sure the partial data never replaces the
  // destination.
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return std::unexpected(out.errorString().toStdString());
  }
  if (!out.commit()) return std::unexpected(out.errorString().toStdString());
  return {};
}

std::expected<void, std::string> resize_and_encode_jpeg(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination) {
  auto decoded = gui::decode_image_file(source, gui::kPickedFileLimits);
  if (!decoded) return std::unexpected("not a readable picture within the decoder's limits");
  const QImage& img = *decoded;
  CropRect c = centre_square(img.width(), img.height());
  // Straight (not premultiplied) alpha, so dropping it keeps the stored colour.
  QImage square = img.copy(c.left, c.top, c.side, c.side).convertToFormat(QImage::Format_RGBA8888);
  // The output size is fixed, so a crop smaller than 512 is enlarged.
  QImage rgb = lanczos3(square, kOut, kOut).convertToFormat(QImage::Format_RGB888);

  QByteArray bytes;
  {
    // Encoding into memory keeps an encoder failure away from the destination; the block closes
    // the buffer before the bytes are used.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(86);
    if (!writer.write(rgb)) return std::unexpected(writer.errorString().toStdString());
  }
  return write_by_rename(destination, bytes);
}

}  // namespace zuna::ui::images
