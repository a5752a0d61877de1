#pragma once
// Case mapping and white space for the text functions, all through ICU's root-locale data so
// that every text is mapped the same way whatever the machine's locale is.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuna::texts {

// Full Unicode lower-casing of a UTF-8 text, with context (a final capital sigma becomes ς).
// Ill-formed UTF-8 bytes pass through unchanged.
std::string to_lower(std::string_view utf8);

// The text without the leading and trailing characters that have the White_Space property.
std::string_view trim_white_space(std::string_view utf8) noexcept;

// Whether a code point has the White_Space property.
bool is_white_space(char32_t c) noexcept;
// Whether a code point is a letter or a decimal digit (mention-name boundaries).
bool is_letter_or_digit(char32_t c) noexcept;

// Decodes the code point at s[i] and moves i past it; an ill-formed sequence gives U+FFFD.
char32_t decode_at(std::string_view s, std::size_t& i) noexcept;

}  // namespace zuna::texts
