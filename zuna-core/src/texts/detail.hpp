#pragma once
// Shared plumbing of the text functions; not for callers outside zuna-core/src/texts.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts::detail {

constexpr std::string_view pick(Lang lang, std::string_view pt, std::string_view en) noexcept {
  return lang == Lang::en ? en : pt;
}

// Formats the template of the language with the same arguments. Both templates are checked at
// compile time; fmt writes into its inline buffer, so the only allocation is the result.
template <typename... T>
std::string say(Lang lang, fmt::format_string<T...> pt, fmt::format_string<T...> en, T&&... args) {
  return fmt::format(lang == Lang::en ? en : pt, std::forward<T>(args)...);
}

// Grouped decimal of n in a fixed buffer, so composite texts need no second allocation.
struct Grouped {
  char buf[32];
  std::size_t len = 0;

  constexpr Grouped(std::uint64_t n, char sep) noexcept : buf{} {
    char digits[20]{};
    std::size_t d = 0;
    do {
      digits[d++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    for (std::size_t i = d; i-- > 0;) {
      buf[len++] = digits[i];
      if (i != 0 && i % 3 == 0) buf[len++] = sep;
    }
  }
  constexpr std::string_view view() const noexcept { return {buf, len}; }
};

// "." between groups in Portuguese, "," in English.
constexpr Grouped grouped(std::uint64_t n, Lang lang) noexcept { return Grouped(n, lang == Lang::en ? ',' : '.'); }

// Pieces of a composite text are written into a stack buffer (500 bytes inline), so that only
// the final result is allocated.
using Buffer = fmt::memory_buffer;

inline std::string_view view(const Buffer& b) noexcept { return {b.data(), b.size()}; }
inline void put(Buffer& out, std::string_view s) { out.append(s.data(), s.data() + s.size()); }

template <typename... T>
void say_to(Buffer& out, Lang lang, fmt::format_string<T...> pt, fmt::format_string<T...> en, T&&... args) {
  fmt::format_to(std::back_inserter(out), lang == Lang::en ? en : pt, std::forward<T>(args)...);
}

// Money texts into a buffer (numbers.cpp).
void append_brl(Buffer& out, std::int64_t cents, Lang lang);
void append_brl_signed(Buffer& out, std::int64_t cents, Lang lang);

// Full lower-casing with context into a buffer (unicode.cpp).
void append_lower(Buffer& out, std::string_view utf8);

// One row of a keyed lookup family.
struct Row {
  std::string_view key;
  std::string_view pt;
  std::string_view en;
};

// Keys are compared byte for byte over their whole length.
constexpr const Row* find(std::span<const Row> rows, std::string_view key) noexcept {
  for (const Row& r : rows)
    if (r.key == key) return &r;
  return nullptr;
}

constexpr std::string_view lookup(std::span<const Row> rows, std::string_view key, Lang lang,
                                  std::string_view fallback_pt, std::string_view fallback_en) noexcept {
  if (const Row* r = find(rows, key)) return pick(lang, r->pt, r->en);
  return pick(lang, fallback_pt, fallback_en);
}

// Ceiling division that cannot overflow near the top of the range.
template <typename U>
constexpr U div_up(U a, U b) noexcept {
  return a / b + (a % b != 0 ? 1 : 0);
}

constexpr std::int64_t saturate_mul(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r))
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
  return r;
}

}  // namespace zuna::texts::detail
