/*
 * Pins the wording of ad labels, ad errors, the budget line and the Explore audience notice in
 * both languages. The first test looks at which text a known, unknown or empty key gets, the
 * second at how amounts and counts are formatted. Both hand their rows to check, which builds each
 * text for Portuguese and then English.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zuna-core/src/texts/ads.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

TEST(TextsAds, LabelsAndFallbacks) {
  auto s = [](std::string_view v) { return std::string(v); };
  // Fallbacks differ per function, so changing one must not spread to the others. An unknown
  // status reads as "Draft" and an unknown payment state as nothing. An empty rejection reason
  // also gives nothing, while "other" points to the team's note; an empty error code, in contrast,
  // still gives a general failure message.
  check({
      {"status draft", "Rascunho", "Draft", [=](Lang l) { return s(ad_status_label("draft", l)); }},
      {"status unknown", "Rascunho", "Draft", [=](Lang l) { return s(ad_status_label("zzz", l)); }},
      {"status running", "No ar", "Running", [=](Lang l) { return s(ad_status_label("running", l)); }},
      {"payment", "Cartão autorizado, nada cobrado", "Card authorized, nothing charged",
       [=](Lang l) { return s(ad_payment_label("authorized", l)); }},
      {"payment unknown", "", "", [=](Lang l) { return s(ad_payment_label("draft", l)); }},
      {"cta unknown", "Saiba mais", "Learn more", [=](Lang l) { return s(ad_cta_label("learn", l)); }},
      {"rejection empty", "", "", [=](Lang l) { return s(ad_rejection_reason("", l)); }},
      {"rejection unknown", "Outro motivo, veja a nota da equipe.", "Another reason, see the team's note.",
       [=](Lang l) { return s(ad_rejection_reason("other", l)); }},
      {"error closed",
       "O Destaque ainda não está à venda. Ele abre quando o Explorar tiver gente o bastante para valer o que custa.",
       "Boosts aren't on sale yet. They open once Explore has enough people to be worth the price.",
       [=](Lang l) { return s(ad_error("closed", l)); }},
      {"error unknown", "Não deu certo. Tente de novo.", "That didn't work. Try again.",
       [=](Lang l) { return s(ad_error("", l)); }},
  });
}

TEST(TextsAds, BudgetAndExploreViews) {
  // Half the int64 range is 4611686018427387903 centavos. Times 3 it no longer fits, so the row
  // below expects the total to stop at 9223372036854775807, shown as R$ 92.233.720.368.547.758,07.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 2;
  // Amounts go in as centavos: 123456 for 30 days is 3703680, shown as R$ 37.036,80 in Portuguese
  // and R$ 37,036.80 in English. The separators swap with the language while the R$ sign stays,
  // and one day takes the singular.
  check({
      {"7 days", "R$ 10,00 por dia × 7 dias = R$ 70,00", "R$ 10.00 per day × 7 days = R$ 70.00",
       [](Lang l) { return ad_budget_summary(1000, 7, l); }},
      {"1 day", "R$ 10,00 por dia × 1 dia = R$ 10,00", "R$ 10.00 per day × 1 day = R$ 10.00",
       [](Lang l) { return ad_budget_summary(1000, 1, l); }},
      {"30 days", "R$ 1.234,56 por dia × 30 dias = R$ 37.036,80", "R$ 1,234.56 per day × 30 days = R$ 37,036.80",
       [](Lang l) { return ad_budget_summary(123456, 30, l); }},
      // The total stays at the end of the range instead of wrapping to a negative amount.
      {"overflowing total", "R$ 46.116.860.184.273.879,03 por dia × 3 dias = R$ 92.233.720.368.547.758,07",
       "R$ 46,116,860,184,273,879.03 per day × 3 days = R$ 92,233,720,368,547,758.07",
       [=](Lang l) { return ad_budget_summary(big, 3, l); }},
      {"views",
       "Pessoas no Explorar nos últimos 7 dias: 1.234 de 56.789. Abaixo disso, anúncio só aparece como prévia "
       "para a equipe e o Destaque não fica à venda.",
       "People in Explore over the last 7 days: 1,234 of 56,789. Below that, ads only show as a preview to the "
       "team and boosts aren't on sale.",
       [](Lang l) { return explore_views_label(1234, 56789, l); }},
  });
}
