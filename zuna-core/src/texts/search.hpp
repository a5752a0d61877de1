#pragma once
// Search folding: the form in which queries and candidate names are compared, so that "joao"
// finds "João" and "acao" finds "AÇÃO". The same in both languages.

#include <string>
#include <string_view>

namespace zuna::texts {

// Lower-cases each character on its own (ASCII only below U+00C0, the full Unicode mapping from
// U+00C0 on, so "İ" gives "i" and a combining dot), then writes the accented Latin letters as
// plain ones ("ß" -> "ss", "æ" -> "ae", "œ" -> "oe") and drops the combining marks
// U+0300..U+036F. Nothing is trimmed or otherwise normalised; ill-formed UTF-8 becomes U+FFFD.
std::string fold_for_search(std::string_view text);

}  // namespace zuna::texts
