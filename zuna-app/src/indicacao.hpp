// The personal invite link: its address, the referral counts under it, the "Copied" label with
// how long it shows, and the task that redraws the shell once that time is over (the section
// with its copy button belongs to the account page).
//
// Thread contract: UI thread.
//
// Decision: the link is the web site's root with the account id as "ref"; characters an id
// never holds (anything but ASCII letters, digits, "_" and "-") are dropped, so no id can
// reshape the address.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
}

namespace zuna::indicacao {

inline constexpr std::chrono::milliseconds kCopiedFor{2000};
// The redraw comes 0.1 s after the label's end, so it falls after it.
inline constexpr std::chrono::milliseconds kCopiedRedraw{2100};

// "Copiado" / "Copied" while less than 2 s passed since `copied_at` (or the clock reads
// earlier), else "Copiar link" / "Copy link".
bool shows_copied(const std::optional<gui::Instant>& copied_at, gui::Instant now);
std::string copy_label(bool english, const std::optional<gui::Instant>& copied_at, gui::Instant now);
std::string personal_invite_link(std::string_view account_id);
// People who joined through the link, in all and in the last 30 days.
std::string referral_counts_text(uint32_t joins, uint32_t joins30, bool english);
// 2.1 s later, a redraw of the shell; nothing when the shell is gone.
void clear_copied_later(gui::WeakEntity<Shell> shell, gui::App& app);

}  // namespace zuna::indicacao
