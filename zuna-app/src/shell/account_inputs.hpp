// The shell's account inputs: the rules its username and birth-date listeners enforce, the
// username suggested from a name for the account set-up, the set-up pre-fill of the root render,
// and the verification banner above the title bar.
//
// Thread contract: UI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell_fwd.hpp"

namespace zuna::shell {

// Full Unicode lower-casing, every white-space character removed, the first 32 characters.
std::string normalised_username(std::string_view text);
// Only the ASCII digits of `text`, at most `max` of them (2 for the day, 4 for the year).
std::string birth_digits(std::string_view text, size_t max);
// The set-up username suggested from a display name: accents folded, ASCII letters, digits and
// "_" kept, white space, "-" and "." one "." (never first, never doubled), at most 32 bytes,
// no trailing ".".
std::string username_suggestion(std::string_view name);

// The slot of `AccountForms::flags` that latches the set-up pre-fill for one set-up episode.
inline constexpr size_t kSetupPrefilledFlag = 0;

// The set-up pre-fill of the root render: on the first frame of a set-up episode (restriction
// 3) the display name gets the account's name and an empty username the suggestion (when
// longer than 2 bytes, also as the store's username draft); no restriction ends the episode.
void prefill_account_setup(Shell& shell, gui::App& app);

// The normal shell's first row while the account's verification is requested and overdue.
gui::AnyElement verification_banner(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// Whether the banner is due for the store's account record.
bool verification_banner_due(const Store& s);

}  // namespace zuna::shell
