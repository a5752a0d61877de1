/*
 * Reads RTP packets into a header and a payload view, and builds packets from a header and payload
 * bytes. parse_rtp moves one offset across the fixed header, CSRCs and extension block, checking
 * the remaining size before it reads, then strips trailing padding. Its payload points into the
 * caller's buffer, so that buffer must outlive the packet, while CSRCs and extension values are
 * copied. The extension helpers turn typed values into elements and back, with the id chosen by
 * the caller.
 */
#include "zuna-media/src/rtc/rtp.hpp"
#include "zuna-media/src/rtc/wire.hpp"

namespace zuna::rtc {
using namespace wire;

// The first match wins when an id repeats. The pointer goes into `extensions` and is void once
// that vector changes.
const HeaderExtension* RtpHeader::extension(uint8_t id) const {
  for (const auto& e : extensions)
    if (e.id == id) return &e;
  return nullptr;
}

// In RTP the second byte holds the marker and payload type, so marker plus payload type 72 reads
// as 200 and counts as RTCP; types 64-95 are unusable with the marker set.
bool looks_like_rtcp(std::span<const uint8_t> data) {
  return data.size() >= 8 && (data[0] >> 6) == 2 && data[1] >= 192 && data[1] <= 223;
}

bool looks_like_rtp(std::span<const uint8_t> data) {
  return data.size() >= 12 && (data[0] >> 6) == 2 && !looks_like_rtcp(data);
}

std::optional<RtpPacket> parse_rtp(std::span<const uint8_t> d) {
  if (d.size() < 12 || (d[0] >> 6) != 2) return std::nullopt;
  RtpPacket p;
  RtpHeader& h = p.header;
  bool padding = d[0] & 0x20;
  bool has_ext = d[0] & 0x10;
  size_t cc = d[0] & 0x0f;
  h.marker = d[1] & 0x80;
  h.payload_type = d[1] & 0x7f;
  h.sequence = rd16(&d[2]);
  h.timestamp = rd32(&d[4]);
  h.ssrc = rd32(&d[8]);
  size_t off = 12;
  if (d.size() < off + 4 * cc) return std::nullopt;
  for (size_t i = 0; i < cc; ++i, off += 4) h.csrcs.push_back(rd32(&d[off]));
  if (has_ext) {
    if (d.size() < off + 4) return std::nullopt;
    uint16_t profile = rd16(&d[off]);
    // The field counts 32-bit words after the 4-byte extension header: 2 means 8 bytes.
    size_t len = size_t(rd16(&d[off + 2])) * 4;
    off += 4;
    if (d.size() < off + len) return std::nullopt;
    size_t end = off + len;
    size_t i = off;
    if (profile == 0xBEDE) {
      while (i < end) {
        uint8_t b = d[i];
        uint8_t id = b >> 4;
        // ID 0 is padding whatever its length nibble says; kept as an element, it would be
        // written back as padding and shift every element after it.
        if (id == 0) {
          ++i;
          continue;
        }
        // The nibble holds the length minus one: 0x32 is id 3 with 3 bytes.
        size_t l = (b & 0x0f) + 1u;
        // Id 15 ends the elements, but `off` still moves to `end`, so the payload starts in the
        // right place.
        if (id == 15) break;
        if (i + 1 + l > end) return std::nullopt;
        auto v = d.subspan(i + 1, l);
        h.extensions.push_back({id, Bytes(v.begin(), v.end())});
        i += 1 + l;
      }
    } else if ((profile & 0xfff0) == 0x1000) {
      // Here the length byte is the plain size, so 0 gives an empty value. Padding is a single
      // zero byte without a length.
      while (i < end) {
        uint8_t id = d[i];
        if (id == 0) {
          ++i;
          continue;
        }
        if (i + 2 > end) return std::nullopt;
        size_t l = d[i + 1];
        if (i + 2 + l > end) return std::nullopt;
        auto v = d.subspan(i + 2, l);
        h.extensions.push_back({id, Bytes(v.begin(), v.end())});
        i += 2 + l;
      }
    }
    off = end;
  }
  size_t end = d.size();
  if (padding) {
    size_t pad = d[end - 1];
    // The pad count includes its own byte, so 0 is invalid. With nothing after the headers, the
    // byte read belongs to them, and this check refuses whatever it holds.
    if (pad == 0 || end - off < pad) return std::nullopt;
    end -= pad;
  }
  p.payload = d.subspan(off, end - off);
  return p;
}

Bytes write_rtp(const RtpHeader& h, std::span<const uint8_t> payload) {
  Bytes b;
  b.reserve(12 + 4 * h.csrcs.size() + 32 + payload.size());
  b.push_back(uint8_t(0x80 | (h.extensions.empty() ? 0 : 0x10) | (h.csrcs.size() & 0x0f)));
  b.push_back(uint8_t((h.marker ? 0x80 : 0) | (h.payload_type & 0x7f)));
  put16(b, h.sequence);
  put32(b, h.timestamp);
  put32(b, h.ssrc);
  for (size_t i = 0; i < h.csrcs.size() && i < 15; ++i) put32(b, h.csrcs[i]);
  if (!h.extensions.empty()) {
    bool one_byte = true;
    for (const auto& e : h.extensions)
      one_byte = one_byte && e.id >= 1 && e.id <= 14 && !e.value.empty() && e.value.size() <= 16;
    size_t start = b.size();
    put16(b, one_byte ? 0xBEDE : 0x1000);
    put16(b, 0);
    for (const auto& e : h.extensions) {
      if (one_byte) {
        b.push_back(uint8_t((e.id << 4) | (e.value.size() - 1)));
      } else {
        b.push_back(e.id);
        b.push_back(uint8_t(e.value.size()));
      }
      b.insert(b.end(), e.value.begin(), e.value.end());
    }
    while ((b.size() - start) % 4) b.push_back(0);
    // Filled in last because padding counts: a single 1-byte value in one-byte form makes 4 + 2
    // bytes, padded to 8, so 1 word.
    size_t words = (b.size() - start - 4) / 4;
    b[start + 2] = uint8_t(words >> 8);
    b[start + 3] = uint8_t(words);
  }
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

HeaderExtension audio_level_extension(uint8_t id, AudioLevel level) {
  return {id, {uint8_t((level.voice ? 0x80 : 0) | (level.level & 0x7f))}};
}

std::optional<AudioLevel> parse_audio_level(const HeaderExtension& e) {
  if (e.value.empty()) return std::nullopt;
  return AudioLevel{bool(e.value[0] & 0x80), uint8_t(e.value[0] & 0x7f)};
}

HeaderExtension text_extension(uint8_t id, std::string_view text) {
  return {id, Bytes(text.begin(), text.end())};
}

// The view points into `e.value` and must not outlive it.
std::string_view extension_text(const HeaderExtension& e) {
  std::string_view s(reinterpret_cast<const char*>(e.value.data()), e.value.size());
  // Senders may pad with NULs.
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}

HeaderExtension transport_sequence_extension(uint8_t id, uint16_t seq) {
  return {id, {uint8_t(seq >> 8), uint8_t(seq)}};
}

std::optional<uint16_t> parse_transport_sequence(const HeaderExtension& e) {
  if (e.value.size() != 2) return std::nullopt;
  return rd16(e.value.data());
}

}  // namespace zuna::rtc
