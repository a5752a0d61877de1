#include "zuna-core/src/store/mentions.hpp"

#include <algorithm>
#include <cstdint>

#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {
// The code point starting at `s` (a malformed byte reads as itself).
char32_t first_code_point(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  auto cont = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) & 0x3fu : 0u; };
  if (b < 0x80) return b;
  if ((b & 0xe0) == 0xc0) return (char32_t(b & 0x1f) << 6) | cont(1);
  if ((b & 0xf0) == 0xe0) return (char32_t(b & 0x0f) << 12) | (char32_t(cont(1)) << 6) | cont(2);
  if ((b & 0xf8) == 0xf0)
    return (char32_t(b & 0x07) << 18) | (char32_t(cont(1)) << 12) | (char32_t(cont(2)) << 6) | cont(3);
  return b;
}

// Letters and digits: ASCII ones, and the letter blocks of the other scripts (Latin with
// accents, Greek to the end of the general scripts, and the East Asian blocks). Punctuation,
// symbols, spaces and emoji end a name.
bool word_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  if (c >= 0xc0 && c <= 0x24f) return c != 0xd7 && c != 0xf7;
  if (c >= 0x370 && c <= 0x1fff) return true;
  if (c >= 0x2c00 && c <= 0x2dff) return true;
  if (c >= 0x3040 && c <= 0xd7ff) return true;
  if (c >= 0xf900 && c <= 0xfdff) return true;
  return false;
}
}  // namespace

bool mention_at(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  const std::string needle = "@" + std::string(name);
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    const size_t end = at + needle.size();
    if (end == text.size() || !word_char(first_code_point(text.substr(end)))) return true;
  }
  return false;
}

void note_mention(std::string_view sender, std::string_view text, std::string_view id, std::string_view name,
                  std::vector<std::string>& list) {
  if (id == sender) return;
  const std::string_view trimmed = texts::trim_white_space(name);
  if (trimmed.empty() || !mention_at(text, trimmed)) return;
  if (list.size() >= kMaxMentions || std::find(list.begin(), list.end(), id) != list.end()) return;
  list.emplace_back(id);
}

}  // namespace zuna::store
