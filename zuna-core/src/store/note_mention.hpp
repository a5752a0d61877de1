// Whether a text mentions a name, and the collector of mentioned ids.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuna::store {

inline constexpr size_t kMaxMentions = 20;

// True when the lower-cased text holds "@" followed by the lower-cased name and then the end of
// the text or a character that is not a letter, digit or "_" ("@anabela" does not name Ana).
bool text_names(std::string_view lowered_text, std::string_view lowered_name);

// Appends `id` when it is not me, its lower-cased name is not empty, the text names it, and the
// list holds neither it nor already 20 ids.
void note_mention(std::string_view me, std::string_view lowered_text, std::string_view id,
                  std::string_view name, std::vector<std::string>& out);

}  // namespace zuna::store
