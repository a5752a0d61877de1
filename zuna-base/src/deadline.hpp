// Waits and deadlines that a server's number sets. Such a number may be any 64-bit value: made
// into a std::chrono duration it wraps, or overflows on its way to the clock's ticks (undefined
// behaviour, and a deadline in the past). These stop at the longest wait the clock holds.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <ratio>
#include <type_traits>

#include "zuna-base/src/clock.hpp"

namespace zuna {

// `count` whole `Unit`s as the clock's duration, at most its largest; a negative count is none.
template <class Unit = std::chrono::seconds, std::integral T>
constexpr Instant::duration wait_of(T count) noexcept {
  using D = Instant::duration;
  using R = std::ratio_divide<typename Unit::period, D::period>;
  static_assert(R::den == 1, "a unit no finer than the clock's tick");
  if constexpr (std::is_signed_v<T>) {
    if (count <= 0) return D::zero();
  }
  uint64_t ticks = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(count), static_cast<uint64_t>(R::num), &ticks) ||
      ticks > static_cast<uint64_t>(D::max().count()))
    return D::max();
  return D(static_cast<D::rep>(ticks));
}

// `now` plus `count` whole `Unit`s, never past the latest instant the clock holds.
template <class Unit = std::chrono::seconds, std::integral T>
constexpr Instant deadline_after(Instant now, T count) noexcept {
  const Instant::rep wait = wait_of<Unit>(count).count();
  Instant::rep at = 0;
  if (__builtin_add_overflow(now.time_since_epoch().count(), wait, &at)) return Instant::max();
  return Instant(Instant::duration(at));
}

}  // namespace zuna
