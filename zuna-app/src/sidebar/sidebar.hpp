// The community column's header (cover or compact bar, name, subtitle, the community menu) and
// its scrolling channel list (events block, projects and feed rows, categories of channels with
// their unread, mention, mute and voice marks), with the small click handlers behind them.
//
// Thread contract: UI thread.
//
// Decisions:
// - Row hover is the kit's style hover (the row's own `hover` and its "chrow-" group), not a
//   hover set with a re-render per row: the same look with no frame of work per pointer move.
// - Leaving: a member leaves with the come-back notice (refused offline); the official
//   community's row, shown once the server listed the official ids, sends the bare leave.
// - The invite link is the `invite` code's, else the custom link's, else for the official
//   community the public download page.
#pragma once

#include <cstdint>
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

namespace zuna::sidebar {

using Cx = gui::Context<Shell>;

gui::AnyElement CommunitySidebarHeader(Shell& shell, const std::string& community, gui::Window& w, Cx& cx);
// What the header shows of the Store with its menu closed.
uint64_t header_digest(const Store& store, const std::string& community);
// What the header's open menu adds: its rows, their labels and what their clicks carry.
uint64_t header_menu_digest(const Store& store, const std::string& community);
gui::AnyElement Sidebar(Shell& shell, const std::string& community, const std::string& conversation,
                        gui::Window& w, Cx& cx);

// "Online · 1.234 membros": the subtitle parts joined by " · "; empty for the official one.
std::string header_subtitle(const Store& store, const store::Community& community);
// The title size: 24 px for a banner name of up to 18 characters, 20 px past that, 18 px compact.
float title_size(std::string_view name, bool banner);
std::optional<std::string> invite_link_of(const store::Community& community, bool english);
// The settings tab the menu opens for the signed-in user: General for staff above moderator,
// Members for a moderator or a member who may kick, Channels for one who may only manage them.
uint8_t settings_tab_for(const store::Community& community, std::string_view user);
// Whether the user sees the settings row.
bool may_open_settings(const store::Community& community, std::string_view user);
std::string_view mute_tooltip(bool muted, bool english);

// Handlers.
void toggle_header_menu(Shell& shell, Cx& cx);
void copy_invite_link(Shell& shell, Cx& cx, const std::string& link);
void mark_community_read(Shell& shell, Cx& cx, const std::string& community);
void open_community_settings(Shell& shell, gui::Window& w, Cx& cx, const std::string& community, uint8_t tab);
void toggle_notify_choices(Shell& shell, Cx& cx);
void set_community_notify(Shell& shell, Cx& cx, const std::string& community, uint8_t level);
void leave_community(Shell& shell, Cx& cx, const std::string& community);
void leave_official_community(Shell& shell, Cx& cx, const std::string& community);
void report_community(Shell& shell, Cx& cx, const std::string& community, const std::string& name);
void open_channel(Shell& shell, Cx& cx, const std::string& community, const std::string& channel, bool voice);
void open_feed(Shell& shell, Cx& cx, const std::string& community);
void toggle_mute(Shell& shell, Cx& cx, const std::string& channel);
void add_channel(Shell& shell, gui::Window& w, Cx& cx, const std::string& community);

}  // namespace zuna::sidebar
