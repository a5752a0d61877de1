#pragma once
// Names of the short keys communities carry: category, country, accent colour, banner art.
// Keys are case-sensitive and compared over their whole length.

#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// Empty for an unknown key.
std::string_view community_category_label(std::string_view key, Lang lang);
// From a two-letter upper-case code; empty for an unknown code.
std::string_view country_name(std::string_view code, Lang lang);
// "Lima" / "Lime" for any key not listed, "lime" included.
std::string_view accent_color_name(std::string_view key, Lang lang);
// Empty for an unknown key.
std::string_view community_art_label(std::string_view key, Lang lang);

}  // namespace zuna::texts
