// SipHash-1-3 with both keys zero: the 64-bit keys of list items and animation seeds, which
// only need to be equal within one run. Texts are fed as their bytes followed by one 0xFF byte,
// so ("ab", "c") and ("a", "bc") hash apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuna {

class SipHasher13 {
 public:
  SipHasher13() = default;
  void write(const void* data, size_t n);
  void write_str(std::string_view s) {
    write(s.data(), s.size());
    write_u8(0xFF);
  }
  void write_u8(uint8_t v) { write(&v, 1); }
  // Little-endian, as a u64's in-memory bytes on this machine.
  void write_u64(uint64_t v);
  void write_bool(bool v) { write_u8(v ? 1 : 0); }
  uint64_t finish() const;

 private:
  uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL;
  uint64_t v2_ = 0x6c7967656e657261ULL, v3_ = 0x7465646279746573ULL;
  uint64_t tail_ = 0;
  size_t ntail_ = 0;
  uint64_t length_ = 0;
};

// The hash of raw bytes (no 0xFF suffix).
uint64_t siphash13(const void* data, size_t n);
// The hash of texts, each fed as its bytes and 0xFF.
uint64_t siphash13(std::initializer_list<std::string_view> texts);

}  // namespace zuna
