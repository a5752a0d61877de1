#pragma once
// Ad campaign texts ("Destaque" in Portuguese, "boost" in English). Money goes through
// `format_brl_signed`, counts through `group_digits`.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// "Rascunho" / "Draft" for the draft state and any unknown key.
std::string_view ad_status_label(std::string_view key, Lang lang);
// Empty for an unknown key.
std::string_view ad_payment_label(std::string_view key, Lang lang);
// "Saiba mais" / "Learn more" for an unknown key.
std::string_view ad_cta_label(std::string_view key, Lang lang);
// Empty for the empty key, the "another reason" sentence for an unknown one.
std::string_view ad_rejection_reason(std::string_view key, Lang lang);
std::string_view ad_error(std::string_view code, Lang lang);
// "R$ 10,00 por dia × 7 dias = R$ 70,00"; a total past the 64-bit range is held at its end.
std::string ad_budget_summary(std::int64_t cents_per_day, std::int64_t days, Lang lang);
std::string explore_views_label(std::uint64_t seen, std::uint64_t threshold, Lang lang);

}  // namespace zuna::texts
