// The community settings modal ("manage"): the left column with the community and the tabs the
// viewer may open, the right column with the tab's title, the saved badge and the tab's body;
// the opening step that fits the shared inputs to the community; and the savers the tabs and
// the community page share. Every change goes through `mark_saved`'s gate.
//
// Thread contract: UI thread.
//
// Decisions:
// - The custom link is one rule for the saver, the states and the preview: trimmed and
//   upper-cased, compared with the stored link ignoring case.
// - A welcome, rules or join text is sent only when it differs from the stored one, so a blur
//   with nothing typed sends nothing and shows no saved badge. The rules count as unchanged
//   when only white space at their ends differs: every member is asked to accept changed
//   rules again.
// - The text savers (welcome, rules, join text and the custom link) request no sound: they run
//   from a pause in typing, a blur or Enter, and every description of them leaves the sound out;
//   only the one-key choices of `apply_settings_change` ask for sound 18 (itself silent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

using Cx = gui::Context<Shell>;

enum SettingsTab : uint8_t {
  kGeneral = 0, kChannels = 1, kMembers = 2, kInvites = 3, kPrivacy = 4, kWelcome = 5, kFeed = 6, kRoles = 7,
  kEmojis = 8, kDelete = 9,
};

// The tabs `user` sees, in display order (Delete is drawn apart and not listed).
std::vector<uint8_t> visible_tabs(const store::Community& community, std::string_view user);
// The tab drawn for the stored choice `stored`.
uint8_t selected_tab(const store::Community& community, std::string_view user, uint8_t stored);
std::string_view tab_label(uint8_t tab, bool english);
std::string_view tab_icon(uint8_t tab);

// Fits the shared inputs and the tab to `community` and asks for its lists (members and invites;
// bans and join requests for staff above moderator). Runs the pending timed saves first, for the
// community they were typed in.
void prepare_community_settings(Shell& shell, std::string_view community, gui::App& app);

// The savers.
// Each sends its own one-key change when its text differs from the stored one, to the community
// the inputs were filled for; false when nothing was sent.
// The welcome text: its first 500 characters, compared byte for byte.
bool save_welcome_text(Shell& shell, gui::App& app);
// The rules: their first 1,500 characters, unchanged when both texts trimmed are equal.
bool save_rules_text(Shell& shell, gui::App& app);
// Runs a timed welcome or rules save still waiting (before the modal closes or is refilled).
void flush_pending_saves(Shell& shell, gui::App& app);
// The join message (trimmed, at most 200 characters); false when nothing was sent.
bool save_join_text(Shell& shell, gui::App& app);
// Trimmed and upper-cased; sends nothing when empty or equal to the stored link.
std::string custom_link_text(std::string_view typed);
bool save_custom_link(Shell& shell, Cx& cx, const std::string& community);
// Delete: closes the modal, then asks the store to delete (it sends only while connected).
void delete_community_click(Shell& shell, Cx& cx, const std::string& community);
// Whether the typed confirmation matches the name (trimmed, case kept).
bool delete_matches(std::string_view typed, std::string_view name);
// A channel dropped on `target` (a channel id) or on a category (its id, or none for the
// no-category place): the new layout, `dragged` placed before `target` or at the end.
struct LayoutMove {
  std::string dragged;
  std::optional<std::string> before;    // a channel id
  std::optional<std::string> category;  // the category id it lands in
};
bool save_channel_layout(Shell& shell, Cx& cx, const std::string& community, const LayoutMove& move);

// Fills the modal layer's "manage" entry, the opening hook and the join message's saver.
void install_settings();

// The modal's body (the kind table's "manage" entry).
gui::AnyElement CommunitySettingsModal(Shell& shell, const std::string& community, gui::Window& w, Cx& cx, float budget);

}  // namespace zuna::comunidade
