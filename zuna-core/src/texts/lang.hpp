#pragma once
// The language every text function answers in.
//
// The store keeps one "English" boolean; text functions take it as a `Lang` so that a language
// argument can never be mixed up with the other boolean parameters some texts have (banned,
// building, ...). `lang_of(store_flag)` converts. The language argument always comes last.

namespace zuna::texts {

enum class Lang : bool { pt = false, en = true };

constexpr Lang lang_of(bool english) noexcept { return english ? Lang::en : Lang::pt; }
constexpr bool is_en(Lang lang) noexcept { return lang == Lang::en; }

}  // namespace zuna::texts
