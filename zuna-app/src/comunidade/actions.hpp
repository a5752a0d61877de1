// The community settings modal's choice actions, the settings saver they share, the welcome
// card's action, the member list's role chips and member window request, and the sidebar's
// hover listener.
//
// Thread contract: UI thread.
//
// Decisions:
// - A settings change refuses while the gateway is not ready: nothing is sent, no saved mark
//   and no sound; the needs-a-connection notice says why.
// - The member window is asked for every visible row, loaded or not, with 50 rows each side:
//   the store drops pages it holds or already asked for, so this costs nothing while the rows
//   are loaded and keeps the next page coming before the user reaches it.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

inline constexpr std::chrono::milliseconds kSavedMarkFor{1700};
inline constexpr uint8_t kDeleteTab = 9;

// Whether a change can be sent now: the gateway is ready and there is a link.
bool can_send(const Store& store);
// The gate alone: offline the needs-a-connection notice shows and false comes back; otherwise
// `send` runs on the store.
bool send_when_connected(Store& store, const std::function<void(Store&)>& send);

// The gate of every settings change. Offline nothing is sent, no saved mark is set and the
// needs-a-connection notice shows (false). Otherwise `send` runs on the store, the saved mark
// is set and the shell renders again at once and when the mark has expired.
bool mark_saved(Shell& shell, gui::Context<Shell>& cx, const std::function<void(Store&)>& send);

// Sends `patch` for `community` through `mark_saved` and plays 18. False when offline.
bool apply_settings_change(Shell& shell, gui::Context<Shell>& cx, std::string_view community,
                           const boost::json::value& patch);

// Applies the channel-row edit in progress (the community settings work fills it).
void apply_channel_edit(Shell& shell, gui::Context<Shell>& cx);

void select_settings_tab(Shell& shell, gui::Context<Shell>& cx, uint8_t tab);
// A disabled card or chip ignores the click silently.
void set_visibility(Shell& shell, gui::Context<Shell>& cx, bool is_public, bool disabled);
// key "rulesChannel" or "landing"; no value: the row's first chip (JSON null).
void pick_channel_setting(Shell& shell, gui::Context<Shell>& cx, std::string_view key,
                          std::optional<std::string> channel, bool disabled);
void pick_new_channel_kind(Shell& shell, gui::Context<Shell>& cx, uint8_t kind);  // 0 text, 1 voice
// slot 0: validity in seconds (0 never); slot 1: use limit (0 none). Nothing is sent.
void pick_invite_option(Shell& shell, gui::Context<Shell>& cx, size_t slot, uint64_t value);

// The welcome card's buttons: marks the community welcomed, opens `channel` when given and
// plays 3.
void finish_welcome(Store& store, std::string_view community, const std::optional<std::string>& channel);
// The channel "Get started" opens: the card's channel while the community still has it, else
// its first channel, else none.
std::optional<std::string> welcome_target(const store::Community& community);

}  // namespace zuna::comunidade

namespace zuna::community {

// The chip colour (24-bit RGB) and label of a member row's role; none for plain members. The
// owner's chip leads the name's badges, the others follow them.
struct RoleChip {
  std::string label;
  uint32_t rgb = 0;
  bool owner = false;
  bool operator==(const RoleChip&) const = default;
};
std::optional<RoleChip> member_role_chip(const Store& store, std::string_view community, std::string_view role);
gui::Div role_chip(std::string label, uint32_t rgb);

// The rows first..last the member list shows: asks, after the current update, for the pages of
// first - 50 .. last + 50. Nothing when the window or the shell is gone by then.
void load_members_window(gui::App& app, gui::WeakEntity<Shell> shell, std::string community,
                         uint64_t first, uint64_t last);
std::pair<uint64_t, uint64_t> members_window(uint64_t first, uint64_t last);

}  // namespace zuna::community

namespace zuna::comunidade {
// The pointer entered or left the community sidebar ("side" in the hover registry).
void sidebar_hover_listener(Shell& shell, gui::Context<Shell>& cx, bool hovered);
}  // namespace zuna::comunidade
