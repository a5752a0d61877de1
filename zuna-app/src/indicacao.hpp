// The invite link's "Copied" label: how long it shows, and the task that redraws the shell
// once that time is over (the copy button belongs to the account page).
//
// Thread contract: UI thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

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
// 2.1 s later, a redraw of the shell; nothing when the shell is gone.
void clear_copied_later(gui::WeakEntity<Shell> shell, gui::App& app);

}  // namespace zuna::indicacao
