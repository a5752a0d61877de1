// Big-endian field readers and writers shared by the RTP, RTCP and STUN codecs. Readers take a
// pointer the caller has already bounds-checked; writers append to the packet being built.
#pragma once

#include <cstdint>
#include <vector>

namespace zuna::rtc::wire {

inline uint16_t rd16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t rd32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, uint16_t(v >> 16));
  put16(b, uint16_t(v));
}

}  // namespace zuna::rtc::wire
