/*
 * Reads the first preferred locale name from the environment and judges it by its first two
 * letters alone, so "pt_BR.UTF-8" means Portuguese, while "en_US" and an empty name mean English.
 */
#include "zuna-core/src/texts/locale.hpp"

#include <cstdlib>
#include <string>

namespace zuna::locale {

namespace {

std::string first_preferred_locale() {
  if (const char* language = std::getenv("LANGUAGE"); language != nullptr) {
    std::string_view list(language);
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      // Empty entries are skipped: ":pt_BR:en" yields "pt_BR". A list made only of colons runs out
      // and falls through to the variables below.
      if (!entry.empty()) return std::string(entry);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return v;
  return {};
}

}  // namespace

bool prefers_english(std::string_view first_locale) noexcept {
  // One-character names such as "C" stop here, before the second letter is read.
  if (first_locale.size() < 2) return true;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return !(lower(first_locale[0]) == 'p' && lower(first_locale[1]) == 't');
}

bool system_prefers_english() {
  std::string first = first_preferred_locale();
  // The environment may still be filled in by the session start-up; look once more.
  if (first.empty()) first = first_preferred_locale();
  return prefers_english(first);
}

}  // namespace zuna::locale
