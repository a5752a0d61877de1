/*
 * Rewrites the serial number in an Ogg stream held in memory, walking from page to page by the
 * lengths in each header and renewing the checksum that covers the header.
 */
#include "tools/audiogen/ogg.hpp"

#include <array>
#include <cstring>

namespace audiogen {
namespace {

std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    t[i] = r;
  }
  return t;
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

uint32_t ogg_crc(const uint8_t* data, size_t n) {
  static const auto table = crc_table();
  uint32_t crc = 0;
  // Ogg's CRC takes the high bit first, starts at zero and has no final inversion.
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
  return crc;
}

bool set_ogg_serial(std::vector<uint8_t>& bytes, uint32_t serial) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 27 || std::memcmp(bytes.data() + at, "OggS", 4) != 0) return false;
    const size_t segments = bytes[at + 26];
    if (bytes.size() - at < 27 + segments) return false;
    size_t body = 0;
    // The segment table holds one length byte per segment; 255, 255 and 10 make a body of 520
    // bytes.
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    const size_t len = 27 + segments + body;
    if (bytes.size() - at < len) return false;
    uint8_t* page = bytes.data() + at;
    put32(page + 14, serial);
    // The checksum is computed with its own field zeroed, and after the serial is in place.
    put32(page + 22, 0);
    put32(page + 22, ogg_crc(page, len));
    at += len;
  }
  return true;
}

}  // namespace audiogen
