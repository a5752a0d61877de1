#include "zuna-core/src/texts/search.hpp"

#include <array>

#include "zuna-core/src/texts/unicode_detail.hpp"

namespace zuna::texts {

namespace {

constexpr char32_t kFoldFirst = 0xDF;
constexpr char32_t kFoldLast = 0x21B;

// Plain form of each lower-case letter from U+00DF to U+021B; an empty entry keeps the letter.
constexpr std::array<std::string_view, kFoldLast - kFoldFirst + 1> kFold = {
    "ss", "a", "a", "a", "a", "a", "a", "ae",  // U+00DF
    "c", "e", "e", "e", "e", "i", "i", "i",  // U+00E7
    "i", "", "n", "o", "o", "o", "o", "o",  // U+00EF
    "", "o", "u", "u", "u", "u", "y", "",  // U+00F7
    "y", "", "a", "", "a", "", "a", "",  // U+00FF
    "c", "", "c", "", "c", "", "c", "",  // U+0107
    "d", "", "d", "", "e", "", "e", "",  // U+010F
    "e", "", "e", "", "e", "", "g", "",  // U+0117
    "g", "", "g", "", "g", "", "", "",  // U+011F
    "", "", "i", "", "i", "", "i", "",  // U+0127
    "i", "", "i", "", "", "", "", "",  // U+012F
    "", "", "", "l", "", "l", "", "l",  // U+0137
    "", "", "", "l", "", "n", "", "n",  // U+013F
    "", "n", "", "", "", "", "o", "",  // U+0147
    "o", "", "o", "", "oe", "", "r", "",  // U+014F
    "r", "", "r", "", "s", "", "s", "",  // U+0157
    "s", "", "s", "", "t", "", "t", "",  // U+015F
    "", "", "u", "", "u", "", "u", "",  // U+0167
    "u", "", "u", "", "u", "", "", "",  // U+016F
    "y", "", "", "z", "", "z", "", "z",  // U+0177
    "", "", "", "", "", "", "", "",  // U+017F
    "", "", "", "", "", "", "", "",  // U+0187
    "", "", "", "", "", "", "", "",  // U+018F
    "", "", "", "", "", "", "", "",  // U+0197
    "", "", "", "", "", "", "", "",  // U+019F
    "", "", "", "", "", "", "", "",  // U+01A7
    "", "", "", "", "", "", "", "",  // U+01AF
    "", "", "", "", "", "", "", "",  // U+01B7
    "", "", "", "", "", "", "", "",  // U+01BF
    "", "", "", "", "", "", "", "",  // U+01C7
    "", "", "", "", "", "", "", "",  // U+01CF
    "", "", "", "", "", "", "", "",  // U+01D7
    "", "", "", "", "", "", "", "",  // U+01DF
    "", "", "", "", "", "", "", "",  // U+01E7
    "", "", "", "", "", "", "", "",  // U+01EF
    "", "", "", "", "", "", "", "",  // U+01F7
    "", "", "", "", "", "", "", "",  // U+01FF
    "", "", "", "", "", "", "", "",  // U+0207
    "", "", "", "", "", "", "", "",  // U+020F
    "", "", "s", "", "t",  // U+0217
};

void append_folded(std::string& out, char32_t c) {
  if (c >= 0x300 && c <= 0x36F) return;
  if (c >= kFoldFirst && c <= kFoldLast) {
    const std::string_view plain = kFold[c - kFoldFirst];
    if (!plain.empty()) {
      out += plain;
      return;
    }
  }
  detail::append_utf8(out, c);
}

}  // namespace

std::string fold_for_search(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string lowered;  // one character's lower-case mapping; stays within the small buffer
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
      ++i;
      continue;
    }
    const char32_t c = detail::next_code_point(text, i);
    if (c < 0xC0) {
      detail::append_utf8(out, c);
      continue;
    }
    lowered.clear();
    detail::append_lower_alone(lowered, c);
    for (std::size_t j = 0; j < lowered.size();) append_folded(out, detail::next_code_point(lowered, j));
  }
  return out;
}

}  // namespace zuna::texts
