/*
 * Bytes gather little-endian in an eight-byte tail, and each full word is mixed into the four
 * state words by one round. Partial words carry over between writes, so how the input is split
 * across calls does not change the hash.
 */
#include "zuna-base/src/hash/siphash.hpp"

#include <bit>
#include <cstring>

namespace zuna {
namespace {
inline void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}
}  // namespace

void SipHasher13::write(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  length_ += n;
  for (size_t i = 0; i < n; ++i) {
    tail_ |= uint64_t(p[i]) << (8 * ntail_);
    if (++ntail_ == 8) {
      v3_ ^= tail_;
      round(v0_, v1_, v2_, v3_);
      v0_ ^= tail_;
      tail_ = 0;
      ntail_ = 0;
    }
  }
}

void SipHasher13::write_u64(uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
  write(b, 8);
}

// Works on copies of the state, so more can be written afterwards. The last word holds the
// leftover bytes under the length modulo 256: after 01 02 03 it is 0x0300000000030201.
uint64_t SipHasher13::finish() const {
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const uint64_t b = ((length_ & 0xff) << 56) | tail_;
  v3 ^= b;
  round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  round(v0, v1, v2, v3);
  round(v0, v1, v2, v3);
  round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(const void* data, size_t n) {
  SipHasher13 h;
  h.write(data, n);
  return h.finish();
}

uint64_t siphash13(std::initializer_list<std::string_view> texts) {
  SipHasher13 h;
  for (auto t : texts) h.write_str(t);
  return h.finish();
}

}  // namespace zuna
