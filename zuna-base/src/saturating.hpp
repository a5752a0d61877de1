// Integer sums and differences that stop at the ends of the type: times and counts from the
// server may be any 64-bit number, and a wrapped sum is undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>

namespace zuna {

constexpr int64_t add_sat(int64_t a, int64_t b) noexcept {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

constexpr int64_t sub_sat(int64_t a, int64_t b) noexcept {
  int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace zuna
