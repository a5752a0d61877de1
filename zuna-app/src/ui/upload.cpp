#include "zuna-app/src/ui/upload.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zuna::ui::images {
namespace {

constexpr int kMaxSide = 12000;
constexpr int kAllocMiB = 256;
constexpr int kOut = 512;

double lanczos(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One pass along rows (horizontal) of 4-channel float pixels.
std::vector<float> resample_rows(const std::vector<float>& in, int w, int h, int out_w) {
  std::vector<float> out(size_t(out_w) * h * 4);
  double scale = double(w) / out_w, support = 3 * std::max(1.0, scale), fscale = std::max(1.0, scale);
  for (int x = 0; x < out_w; ++x) {
    double centre = (x + 0.5) * scale;
    int lo = std::max(0, int(std::floor(centre - support))), hi = std::min(w - 1, int(std::ceil(centre + support)));
    std::vector<double> wts;
    double sum = 0;
    for (int i = lo; i <= hi; ++i) {
      double wt = lanczos((i + 0.5 - centre) / fscale);
      wts.push_back(wt);
      sum += wt;
    }
    if (sum == 0) sum = 1;
    for (int y = 0; y < h; ++y) {
      double acc[4] = {0, 0, 0, 0};
      const float* row = &in[size_t(y) * w * 4];
      for (int i = lo; i <= hi; ++i)
        for (int c = 0; c < 4; ++c) acc[c] += wts[size_t(i - lo)] * row[size_t(i) * 4 + c];
      float* o = &out[(size_t(y) * out_w + x) * 4];
      for (int c = 0; c < 4; ++c) o[c] = float(acc[c] / sum);
    }
  }
  return out;
}

std::vector<float> transpose(const std::vector<float>& in, int w, int h) {
  std::vector<float> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) out[(size_t(x) * h + y) * 4 + c] = in[(size_t(y) * w + x) * 4 + c];
  return out;
}

}  // namespace

CropRect centre_square(int w, int h) {
  int m = std::min(w, h);
  return {(w - m) / 2, (h - m) / 2, m};
}

QImage lanczos3(const QImage& src, int out_w, int out_h) {
  QImage s = src.convertToFormat(QImage::Format_RGBA8888);
  int w = s.width(), h = s.height();
  std::vector<float> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const uchar* row = s.constScanLine(y);
    for (int i = 0; i < w * 4; ++i) px[size_t(y) * w * 4 + i] = row[i];
  }
  auto a = resample_rows(px, w, h, out_w);              // out_w x h
  auto t = transpose(a, out_w, h);                      // h x out_w
  auto b = resample_rows(t, h, out_w, out_h);           // out_h x out_w
  auto r = transpose(b, out_h, out_w);                  // out_w x out_h
  QImage out(out_w, out_h, QImage::Format_RGBA8888);
  for (int y = 0; y < out_h; ++y) {
    uchar* row = out.scanLine(y);
    for (int i = 0; i < out_w * 4; ++i)
      row[i] = uchar(std::clamp(std::lround(r[size_t(y) * out_w * 4 + i]), 0L, 255L));
  }
  return out;
}

std::expected<void, std::string> resize_and_encode_jpeg(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination) {
  QImageReader::setAllocationLimit(kAllocMiB);
  QImageReader reader(QString::fromStdString(source.string()));
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return std::unexpected(reader.errorString().toStdString());
  QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
    return std::unexpected("image exceeds the decoder's size limit (" + std::to_string(size.width()) + "x" +
                           std::to_string(size.height()) + ")");
  QImage img = reader.read();
  if (img.isNull()) return std::unexpected(reader.errorString().toStdString());
  if (img.width() > kMaxSide || img.height() > kMaxSide)
    return std::unexpected("image exceeds the decoder's size limit");
  CropRect c = centre_square(img.width(), img.height());
  // Straight (not premultiplied) alpha, so dropping it keeps the stored colour.
  QImage square = img.copy(c.left, c.top, c.side, c.side).convertToFormat(QImage::Format_RGBA8888);
  QImage rgb = lanczos3(square, kOut, kOut).convertToFormat(QImage::Format_RGB888);

  QByteArray bytes;
  {
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(86);
    if (!writer.write(rgb)) return std::unexpected(writer.errorString().toStdString());
  }
  QSaveFile out(QString::fromStdString(destination.string()));
  if (!out.open(QIODevice::WriteOnly)) return std::unexpected(out.errorString().toStdString());
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return std::unexpected(out.errorString().toStdString());
  }
  if (!out.commit()) return std::unexpected(out.errorString().toStdString());
  return {};
}

}  // namespace zuna::ui::images
