/*
 * Looks for "@name" in text that is already lower-cased and collects the ids of the people named,
 * trying the cheap checks before it folds the name and searches.
 */
#include "zuna-core/src/store/note_mention.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

namespace {
// Whether the character starting at `pos` continues a name.
bool continues_name(std::string_view text, size_t pos) {
  if (pos >= text.size()) return false;
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  // Decodes one whole UTF-8 character, so an accented letter also continues a name; malformed
  // bytes give a negative value and end it.
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  if (c < 0) return false;
  return c == '_' || u_isalnum(c);
}
}  // namespace

bool text_names(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  const std::string needle = "@" + std::string(name);
  // A rejected hit does not end the search: in "@anabela @ana" the name "ana" fails at 0 and
  // matches at 9.
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    if (!continues_name(text, at + needle.size())) return true;
  return false;
}

void note_mention(std::string_view me, std::string_view lowered_text, std::string_view id,
                  std::string_view name, std::vector<std::string>& out) {
  if (id == me || out.size() >= kMaxMentions) return;
  const std::string lowered = texts::to_lower(name);
  if (lowered.empty() || std::find(out.begin(), out.end(), id) != out.end()) return;
  if (text_names(lowered_text, lowered)) out.emplace_back(id);
}

}  // namespace zuna::store
