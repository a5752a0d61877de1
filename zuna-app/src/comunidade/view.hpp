// The community page: the community column (sidebar header, channel list, voice panel), the
// main area (a channel's chat, a voice room, the community feed or the subscription wall), the
// members panel and, over the main area, the welcome card for newcomers. It keeps nothing
// between frames: every render reads the store, and every click is a small handler.
//
// Thread contract: UI thread.
//
// Decisions:
// - The chat pane, the voice room page, the feed, the events block and the voice panel belong
//   to other views: they fill `view_slots()` in the set-up, and the page calls the chat pane,
//   the voice room and the feed as they stand (Wiring checks they are filled).
// - On a channel's chat the page host keeps this frame by `chat_frame_digest` and
//   `chat_frame_shell_digest` instead of reading Core and the Shell tracked
//   (shell/page_host.hpp): a Store field the frame, the sidebar's header
//   (`sidebar::header_digest`, its open menu's `header_menu_digest`), the voice dock
//   (`voice::dock_digest`), the welcome card or the subscription card starts to show goes into
//   the first, a Shell field or per-thread state into the second. They cover the chat, a voice
//   room (a view of its own: voice/page.hpp) and the subscription card as its main area; on the
//   feed the first answers none and the page reads Core and the Shell as before. The Shell
//   notifies for every camera frame in a room.
// - The feed is a view of its own inside that frame (comunidade/panels.hpp) that follows
//   `ViewSlots::feed_digest`: a post, reaction, thread, form or landed picture it shows
//   renders it, a change elsewhere in the Store or the Shell does not.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::audio {
struct MediaSnapshot;
}
namespace zuna {
class Shell;
class Store;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

enum class MainContent : uint8_t { wall, voice, chat, feed };

// The first rule that applies: the subscription wall of a locked paid community; a voice room
// of this community; the chat for an id under 6 bytes; the feed for an id ending "/~feed"; the
// chat otherwise.
MainContent main_content(const Store& store, const store::Community& community, std::string_view conversation);

// The members panel: not over the wall or a voice room, the toggle on, 1180 px or wider.
bool members_panel_shown(const Store& store, MainContent content, float viewport_width);
// The welcome card: a regular community not yet welcomed, the user a member or moderator, a
// welcome text that is not blank, and not over the wall.
bool welcome_shown(const Store& store, const store::Community& community, MainContent content);

// What the voice room page is given for a room id (searched in every community).
struct VoiceRoomInfo {
  std::string channel;
  std::string name;
  std::string label;  // "3 pessoas na sala"
  std::string art;
  bool full = false;  // at its people limit and the user is not inside
};
VoiceRoomInfo voice_room_info(const Store& store, std::string_view channel);

using Cx = gui::Context<Shell>;
struct ViewSlots {
  std::function<gui::AnyElement(Shell&, const std::string& conversation, gui::Window&, Cx&)> chat_pane;
  std::function<gui::AnyElement(Shell&, const VoiceRoomInfo&, gui::Window&, Cx&)> voice_room;
  std::function<gui::AnyElement(Shell&, const std::string& community, gui::Window&, Cx&)> feed;
  // What the feed shows of the Shell and the Store, for its view's digest.
  std::function<uint64_t(const Shell&, const Store&, const std::string& community)> feed_digest;
  // The community's events block at the top of the channel list; nothing when it has none.
  std::function<std::optional<gui::AnyElement>(Shell&, const std::string& community, gui::Window&, Cx&)> events_block;
  // What that block shows of the Store, for the channel list's digest.
  std::function<uint64_t(const Store&, const std::string& community)> events_digest;
};
ViewSlots& view_slots();

gui::AnyElement CommunityView(Shell& shell, const std::string& community, const std::string& conversation,
                              gui::Window& w, Cx& cx);

// What the page's own frame shows of the Store and the media snapshot around its nested views
// (the sidebar's header and, with `menu_open`, its menu, the voice dock, which main area, the
// members panel's toggle, the voice room's name, label and art, the subscription card, the
// welcome card) on a channel's chat, a voice room or the subscription card; none on the feed or
// before the community is there: the page then reads Core and the Shell tracked.
std::optional<uint64_t> chat_frame_digest(const Store& store, const audio::MediaSnapshot& media,
                                          const std::string& community, const std::string& conversation,
                                          bool menu_open);
// What that frame shows of the Shell and the per-thread states a Shell update changes (the
// sidebar's hover, the header's menu and its choices, the dock's update prompt, the chat view,
// a landed picture).
std::optional<uint64_t> chat_frame_shell_digest(const Shell& shell);

// The members panel of a community (its view is comunidade/panels.hpp's). It reads Core with
// `peek`: its view follows a digest.
gui::AnyElement members_panel(Shell& shell, const Store& store, const std::string& community, Cx& cx);

// The member panel's flat list: section headers, member rows (by roster index) and "more" lines.
struct MemberItem {
  enum class Kind : uint8_t { header, member, more } kind = Kind::header;
  std::string label;   // header text
  uint64_t value = 0;  // member: roster index; more: the members not listed
};
std::vector<MemberItem> member_items(const Store& store, std::string_view community);

// "Online", "Dono", "Admins", ... of a roster group key.
std::string group_label(std::string_view key, std::string_view name, bool english);

}  // namespace zuna::comunidade
