// The settings Profile page: name, status line, photo with its picker and framing, bio, profile
// cover, the showcase card and, where the marketplace is open, creator mode and purchases. It
// has no save button: `save_profile_edits` sends what differs from the client state, after a
// 600 ms pause in typing, on loss of focus and on a cover click.
//
// Thread contract: UI thread. Timers hold weak handles only.
//
// Decisions:
// - The photo being edited is the shell's `picked_picture` (opening the settings prefills it);
//   a picker tile updates it with the avatar choice, so a later save never sends an older photo.
// - The cover choice is the page's own (`ProfilePageState::cover_choice`); a cover upload
//   clears it, so the uploaded banner is what the page then shows and saves.
// - The avatar upload task is the one `avatar_upload_action()`, so the profile view's picker
//   uploads through the same path; every pick prepares a file of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::modals {

inline constexpr std::chrono::milliseconds kProfileSaveDelay{600};
inline constexpr std::chrono::milliseconds kSavedLabelFor{3000};
inline constexpr std::chrono::milliseconds kSavedLabelExpiry{3100};

// The twelve built-in covers, in display order.
const std::vector<std::string_view>& builtin_profile_covers();
// A built-in art name or exactly "file:" and 32 hex digits.
bool valid_cover_value(std::string_view value);
// The purchase row's title (community subscription or event ticket), in the store's language.
std::string purchase_title(const Store& s, std::string_view kind, std::string_view ref);
// The busy key of a refund button.
std::string refund_busy_key(std::string_view kind, std::string_view ref);
// "Saved" shows while the last save is under 3 s old, or stamped in the future.
bool saved_label_shown(const std::optional<Instant>& saved_at, Instant now);

// Sends the page's identity and profile changes; nothing unless the settings modal shows the
// Profile page and no avatar upload is marked.
void save_profile_edits(Shell& shell, gui::Context<Shell>& cx);
// The name (0), status (1) and bio (2) inputs' reactions: a change waits 600 ms, a blur saves.
void on_profile_input(Shell& shell, size_t input, InputEvent ev, gui::Context<Shell>& cx);
// The per-thread save generation (raised by each change).
uint64_t& profile_save_generation();

// The chooser the avatar and cover uploads use (tests put their own).
images::Chooser& profile_chooser();
// The avatar upload: dialog, re-encoding to a per-pick file in the data directory, then the
// "@upload" marker and one Store::upload_avatar; a picture that cannot be opened shows the
// profile photo notice.
void start_avatar_upload(Shell& shell, gui::Context<Shell>& cx);

gui::AnyElement ProfileSettings(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// Fills the settings Profile slot, the input hook and the avatar upload action.
void install_profile_page();

}  // namespace zuna::modals
