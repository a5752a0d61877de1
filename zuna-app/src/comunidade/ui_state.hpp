// What the community page and its settings keep in the `Shell` between frames, beyond the
// shared form groups: the header's notification choices, the lists sent ahead of the server's
// echo, and which role or member panel of the settings is open.
//
// Thread contract: UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna::comunidade {

// A list sent ahead of the server's echo: `base` is the record's list when it was sent. While
// the record still holds `base`, the next click toggles from `sent`; once the record differs,
// its echo has arrived and the record is the truth again.
struct SentList {
  std::vector<std::string> base;
  std::vector<std::string> sent;
};

// The inline edit in progress in the Channels tab: a channel's topic or name, or a category's
// name, with the id it edits.
struct ChannelEdit {
  enum Kind : uint8_t { Topic = 0, Rename = 1, RenameCategory = 2 };
  Kind kind = Topic;
  std::string id;
  // The text the edit started from: an untouched edit sends nothing.
  std::string started_from;
  bool operator==(const ChannelEdit&) const = default;
};

struct CommunityUi {
  // The notification choices under the header menu's notification row.
  bool notify_choices_open = false;
  // The permission list last sent per role ("community/role"), and the role list last sent per
  // member ("community/user"): a second click before the community's next record toggles
  // from these, so it never drops the first.
  std::map<std::string, SentList> role_perms_sent;
  std::map<std::string, SentList> member_roles_sent;
  // The community whose settings inputs were last filled.
  std::string settings_for;
  // The community and opening (`Shell::modal_openings`) the General tab last filled its name
  // and description inputs for.
  std::optional<std::pair<std::string, uint64_t>> general_filled;
  // The welcome texts' edit count at their last save: a different count is a save waiting.
  uint64_t welcome_saved_edits = 0;
  // The Roles tab: the role whose panel is open, whose name is under edit, whose delete
  // question shows. Plain ids: a role that went away matches nothing.
  std::optional<std::string> open_role, renaming_role, deleting_role;
  // The Members tab: the member whose actions panel is open and its two confirmations.
  std::optional<std::string> member_menu_open, pending_ban, pending_transfer;
  // The Members tab shows the members (0) or the banned (1).
  uint8_t members_view = 0;
  // The Channels tab: the inline edit, the channel whose actions menu is open, the channel
  // whose delete question shows, and whether the new-category line is open.
  std::optional<ChannelEdit> channel_edit;
  std::optional<std::string> channel_menu, channel_delete_pending;
  // The category whose icon picker is open.
  std::optional<std::string> icon_picker;
  bool adding_category = false;
  // The Invites tab: the fresh invite whose link was put on the clipboard, and when; when the
  // community link was last copied ("Copiado").
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> auto_copied_invite;
  std::optional<std::chrono::steady_clock::time_point> invite_link_copied_at;
  // The Emojis tab: the emoji whose name is under edit.
  std::optional<std::string> renaming_emoji;
};

}  // namespace zuna::comunidade
