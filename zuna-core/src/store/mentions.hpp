// The mention rule: "@" + a name counts only where the name ends the text or is followed by a
// character that is not a letter, digit or "_", so "@Ana" does not mention An.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuna::store {

inline constexpr size_t kMaxMentions = 20;

// Whether `text` holds "@" + `name` (exact bytes) ending at a word boundary.
bool mention_at(std::string_view text, std::string_view name);

// Adds `id` to `list` when the text mentions the trimmed, non-blank name, the person is not the
// sender, is not listed yet, and the list holds fewer than 20 ids.
void note_mention(std::string_view sender, std::string_view text, std::string_view id, std::string_view name,
                  std::vector<std::string>& list);

}  // namespace zuna::store
