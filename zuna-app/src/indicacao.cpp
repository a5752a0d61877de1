/*
 * Builds the texts around the invite link and schedules the redraw that ends the "Copied" label.
 * The label is worked out from the copy time and the current time at each call, so no flag has to
 * be reset.
 */
#include "zuna-app/src/indicacao.hpp"

#include <fmt/format.h>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/copied.hpp"
#include "zuna-app/src/ui/redraw_after.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::indicacao {

bool shows_copied(const std::optional<gui::Instant>& at, gui::Instant now) {
  return ui::copied_within(at, now, kCopiedFor);
}

std::string copy_label(bool en, const std::optional<gui::Instant>& at, gui::Instant now) {
  if (shows_copied(at, now)) return std::string(texts::AccountTexts::for_language(en).copied);
  return en ? "Copy link" : "Copiar link";
}

std::string personal_invite_link(std::string_view account_id) {
  std::string_view root = store::kInviteRoot;  // the site's root followed by "c/"
  // Cuts the trailing "c/" by length, so kInviteRoot must keep ending in those two characters.
  root.remove_suffix(2);
  std::string out = fmt::format("{}?ref=", root);
  // An id such as "ab/1?x" becomes "ab1x"; an empty one leaves the link ending in "?ref=".
  for (char c : account_id)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      out.push_back(c);
  return out;
}

std::string referral_counts_text(uint32_t joins, uint32_t joins30, bool en) {
  const texts::Lang lang = texts::lang_of(en);
  const std::string n = texts::group_digits(joins, lang), m = texts::group_digits(joins30, lang);
  if (en) return fmt::format("{} joined through your link · {} in the last 30 days", n, m);
  // Only exactly 1 takes the singular verb; 0 goes with the plural.
  return fmt::format("{} {} pelo seu link · {} nos últimos 30 dias", n, joins == 1 ? "entrou" : "entraram", m);
}

// Without this call the old label would stay on screen until something else redrew the shell.
void clear_copied_later(gui::WeakEntity<Shell> shell, gui::App& app) {
  ui::redraw_after(std::move(shell), app, kCopiedRedraw);
}

}  // namespace zuna::indicacao
