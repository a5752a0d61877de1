// The settings App page (language, reduced motion, open at login, close to tray, the global
// shortcuts, version, updates, legal links and credits), the Privacy page's ranking
// visibility block, the legal links row and the copy feedback timer.
//
// Thread contract: UI thread.
//
// Decisions:
// - The self-updater counts as taking care of new versions while the updater global holds a
//   port whose state is not Disabled.
// - The ranking name and photo choices are disabled while a visibility request is in flight,
//   as the switches are: a late failure of the first request would otherwise undo the second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/texts/update.hpp"

namespace zuna::modals {

inline constexpr std::string_view kAppVersion = "0.3.20";
inline constexpr std::chrono::milliseconds kCopiedLabelFor{1600};
inline constexpr std::chrono::milliseconds kCopiedLabelExpiry{1700};

// The credits hint is open (for the whole run).
bool& credits_open();
// 0 not reported, 1 bound through the portal, 2 failed: the portal shortcuts task's own state.
std::atomic<uint8_t>& portal_shortcuts_state();

// Which shortcut hint shows: 7 the portal one, 8 the focused-window one, 0 none.
int shortcut_hint(bool wayland, uint8_t portal_state, bool display_set);
// The Updates row's description, or none when the row is not drawn.
std::optional<std::string> updates_row_text(const std::optional<texts::UpdateStatus>& status, bool has_notice,
                                            std::string_view notice_version, bool self_update_active, bool english);

// The address of legal page `index` (0 privacy, 1 terms, 2 guidelines, 3 safety).
std::string legal_address(size_t index, bool english);
// The four legal links, ids `prefix`-legal-0..3.
gui::Div legal_links_row(bool english, std::string_view prefix);

gui::AnyElement AppSettings(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// What the App page shows beside the Store: the system's switches, the shortcut hint, the
// updates row and the credits (the settings modal's digest takes it).
uint64_t app_page_digest(gui::App& app, const Store& st);
gui::AnyElement ProfileVisibilitySettings(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// "Copied" while under 1.6 s since `copied_at` (a stamp later than now counts as copied).
bool copied_label_shown(const std::optional<Instant>& copied_at, Instant now);
// Renders the shell again 1.7 s from now, so a copied label turns back without other input.
void copied_label_expiry(gui::WeakEntity<Shell> shell, gui::App& app);
// The Invites tab's "copy-invite" click: `link` to the clipboard, the copy stamped, sound 18 and
// a redraw of every view (so "Copied" shows at once), then the label's expiry. Nothing when the
// shell is gone.
void copy_invite_link(gui::WeakEntity<Shell> shell, gui::App& app, const std::string& link);

// Fills the App and visibility slots of the settings.
void install_app_page();

}  // namespace zuna::modals
