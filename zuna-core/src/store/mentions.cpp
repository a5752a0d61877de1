#include "zuna-core/src/store/mentions.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {
// Whether the character starting at `pos` continues a name: a letter or digit of any script
// (ICU's judgement), or "_". A malformed byte ends the name.
bool continues_name(std::string_view text, size_t pos) {
  if (pos >= text.size()) return false;
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  if (c < 0) return false;
  return c == '_' || u_isalnum(c);
}
}  // namespace

bool mention_at(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  const std::string needle = "@" + std::string(name);
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    if (!continues_name(text, at + needle.size())) return true;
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
