#pragma once
// Code-point helpers shared by the folding and capitalising text functions.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuna::texts::detail {

// Appends c as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Decodes the code point at s[i] and moves i past it; an ill-formed sequence gives U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept;

// Full case mapping of one code point on its own, without context.
void append_lower_alone(std::string& out, char32_t c);
void append_upper_alone(std::string& out, char32_t c);

}  // namespace zuna::texts::detail
