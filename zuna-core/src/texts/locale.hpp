#pragma once
// Whether the desktop session prefers English: the language the client starts in when no
// choice is saved, the 12-hour clock of message times and the language of the shortcut
// descriptions given to the desktop.

#include <string_view>

namespace zuna::locale {

// False (Portuguese) when the first preferred locale, lower-cased, has at least two characters
// and begins with "pt"; true otherwise, also when no locale is set. The preferred locales are
// the entries of LANGUAGE (colon-separated) and then LC_ALL, LC_MESSAGES and LANG, the first
// non-empty one winning, as the C library's message lookup orders them. Safe from any thread;
// callers may keep the answer for the whole run.
bool system_prefers_english();

// The rule on one locale name, for callers that already hold it.
bool prefers_english(std::string_view first_locale) noexcept;

}  // namespace zuna::locale
