#include "gui/src/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace gui {
namespace {

bool within(QSize s, const DecodeLimits& l) {
  const int64_t max_pixels = int64_t{l.alloc_mib} * 1024 * 1024 / 4;
  return s.width() > 0 && s.height() > 0 && s.width() <= l.max_side && s.height() <= l.max_side &&
         int64_t{s.width()} * s.height() <= max_pixels;
}

// The decoder the first bytes name. Pictures from other people: PNG, JPEG, GIF and WebP; files
// the user picked also TIFF, BMP and OpenEXR. Nothing else is named, so no other installed
// plug-in is asked about the bytes.
const char* format_from_magic(std::span<const uint8_t> b, DecodeFormats formats) {
  auto starts = [&](std::initializer_list<uint8_t> m) {
    return b.size() >= m.size() && std::equal(m.begin(), m.end(), b.begin());
  };
  auto text_at = [&](size_t at, std::string_view t) {
    return b.size() >= at + t.size() && std::equal(t.begin(), t.end(), b.begin() + std::ptrdiff_t(at));
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return "png";
  if (starts({0xff, 0xd8, 0xff})) return "jpeg";
  if (text_at(0, "GIF87a") || text_at(0, "GIF89a")) return "gif";
  if (text_at(0, "RIFF") && text_at(8, "WEBP")) return "webp";
  if (formats != DecodeFormats::local) return nullptr;
  if (starts({'I', 'I', 0x2a, 0x00}) || starts({'M', 'M', 0x00, 0x2a})) return "tiff";
  if (text_at(0, "BM")) return "bmp";
  if (starts({0x76, 0x2f, 0x31, 0x01})) return "exr";
  return nullptr;
}

std::optional<QImage> read_with(QImageReader& reader, const DecodeLimits& l) {
  if (!reader.canRead()) return std::nullopt;
  const QSize size = reader.size();
  if (size.isValid() && !within(size, l)) return std::nullopt;
  QImage img = reader.read();
  if (img.isNull() || !within(img.size(), l)) return std::nullopt;
  return img;
}

}  // namespace

std::optional<QImage> decode_image(std::span<const uint8_t> bytes, DecodeLimits limits, std::string_view extension) {
  if (bytes.empty()) return std::nullopt;
  const char* format = format_from_magic(bytes, limits.formats);
  // TGA has no signature: a file the user picked and named so is the one way to it.
  if (!format && limits.formats == DecodeFormats::local && extension.size() == 3 &&
      std::ranges::equal(extension, std::string_view("tga"),
                         [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
    format = "tga";
  if (!format) return std::nullopt;
  // Process-wide in Qt; every decode in this program asks for the same cap.
  QImageReader::setAllocationLimit(limits.alloc_mib);
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, format);
  // Left on, a decoder that refuses the bytes would hand them to every other plug-in in turn.
  reader.setAutoDetectImageFormat(false);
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
