#include "gui/src/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

namespace gui {
namespace {

bool within(QSize s, const DecodeLimits& l) {
  const int64_t max_pixels = int64_t{l.alloc_mib} * 1024 * 1024 / 4;
  return s.width() > 0 && s.height() > 0 && s.width() <= l.max_side && s.height() <= l.max_side &&
         int64_t{s.width()} * s.height() <= max_pixels;
}

bool format_allowed(const QByteArray& format, DecodeFormats formats) {
  static const QByteArray kWeb[] = {"png", "jpeg", "jpg", "gif", "webp"};
  static const QByteArray kLocal[] = {"tiff", "tif", "bmp", "tga", "exr"};
  const QByteArray f = format.toLower();
  for (const auto& w : kWeb)
    if (f == w) return true;
  if (formats == DecodeFormats::local)
    for (const auto& w : kLocal)
      if (f == w) return true;
  return false;
}

std::optional<QImage> read_with(QImageReader& reader, const DecodeLimits& l) {
  if (!reader.canRead() || !format_allowed(reader.format(), l.formats)) return std::nullopt;
  const QSize size = reader.size();
  if (size.isValid() && !within(size, l)) return std::nullopt;
  QImage img = reader.read();
  if (img.isNull() || !within(img.size(), l)) return std::nullopt;
  return img;
}

}  // namespace

std::optional<QImage> decode_image(std::span<const uint8_t> bytes, DecodeLimits limits, std::string_view extension) {
  if (bytes.empty()) return std::nullopt;
  // Process-wide in Qt; every decode in this program asks for the same cap.
  QImageReader::setAllocationLimit(limits.alloc_mib);
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  {
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setDecideFormatFromContent(true);
    // A weak signature (WBMP, TGA) can claim bytes it then fails on: the name gets its turn.
    if (auto img = read_with(reader, limits)) return img;
  }
  if (extension.empty()) return std::nullopt;
  std::string ext(extension);
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (!format_allowed(QByteArray::fromStdString(ext), limits.formats)) return std::nullopt;
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, QByteArray::fromStdString(ext));
  return read_with(reader, limits);
}

void prime_image_decoders() {
  // Bytes no decoder claims: the reader asks every plugin in turn, which makes each of them.
  QByteArray none(16, '\0');
  QBuffer buf(&none);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  reader.setDecideFormatFromContent(true);
  (void)reader.canRead();
}

std::optional<QImage> decode_image_file(const std::filesystem::path& path, DecodeLimits limits) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  // No compressed picture within the limits needs more bytes than the decoder may allocate.
  const size_t cap = size_t(limits.alloc_mib) * 1024 * 1024;
  std::string bytes;
  char chunk[64 * 1024];
  while (f && bytes.size() <= cap) {
    f.read(chunk, sizeof chunk);
    bytes.append(chunk, size_t(f.gcount()));
  }
  if (f.bad() || bytes.size() > cap) return std::nullopt;
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return decode_image({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, limits, ext);
}

}  // namespace gui
