// Two bodies of the community settings modal and their actions: the Roles tab (`RolesEditor`:
// open, rename, colour, permissions, move, delete with a question, create) and the actions
// panel under a member's row in the Members tab (`MemberActionsMenu`: custom roles, role
// level, time out, removal, ban and hand-over with their confirmations).
//
// Thread contract: UI thread.
//
// Decisions:
// - Every action that sends passes `mark_saved`'s gate: offline nothing is sent, no saved mark
//   shows and the panel stays as it was.
// - A permission or member-role click toggles from the list last sent for that role or member
//   while the community record still holds the list it was sent over (`SentList`), so a second
//   click before the echo never drops the first.
// - The hand-over field is the settings frame's confirmation input (the Delete page's): only one
//   tab shows at a time and changing tabs empties it.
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
enum class FormInput : uint8_t;
enum class InputEvent : uint8_t;
namespace store {
struct Community;
struct CommunityMember;
enum class RoleLevel : uint8_t;
}  // namespace store
namespace records {
struct RoleDef;
}
}  // namespace zuna

namespace zuna::comunidade {

struct CommunityUi;
using ECx = gui::Context<Shell>;

inline constexpr size_t kMaxRoles = 10;
inline constexpr size_t kRoleNameMax = 20;

// `list` without any entry equal to `key`, with `key` appended when it was absent.
std::vector<std::string> toggled(const std::vector<std::string>& list, std::string_view key);

// The permission list a click on `role` toggles from: the one last sent while the record still
// holds the list it was sent over, else the record's. Drops an entry the echo has settled.
std::vector<std::string> role_perms_now(CommunityUi& ui, std::string_view community, const records::RoleDef& role);
// The custom-role list of `member` the chips show and toggle from (the same rule).
std::vector<std::string> member_roles_now(CommunityUi& ui, const store::Community& community, std::string_view member);

// --- the Roles tab ---
gui::Div RolesEditor(Shell& shell, const store::Community& community, gui::Window& w, ECx& cx);
void toggle_role_open(Shell& shell, ECx& cx, const std::string& role);
void start_role_rename(Shell& shell, gui::Window& w, ECx& cx, const std::string& role, const std::string& name);
bool set_role_color(Shell& shell, ECx& cx, const std::string& community, const std::string& role, const std::string& key,
                    bool current);
bool toggle_role_perm(Shell& shell, ECx& cx, const std::string& community, const records::RoleDef& role,
                      const std::string& key);
bool move_role(Shell& shell, ECx& cx, const std::string& community, const std::string& role, int step);
bool confirm_role_delete(Shell& shell, ECx& cx, const std::string& community, const std::string& role);
// Enter in the new-role input and "pr-add": trimmed, cut to 20 characters; empty does nothing.
bool create_role_action(Shell& shell, ECx& cx);
// Enter or blur in the rename input: ends the rename and sends the new name when it is not
// empty, differs and the role still exists.
bool commit_role_rename(Shell& shell, ECx& cx);

// --- the Members tab's actions panel ---
// Whether the viewer gets a panel toggle on `member`'s row.
// `target` is the row's own role level.
bool member_menu_allowed(const store::Community& community, std::string_view me, std::string_view member,
                         store::RoleLevel target);
void toggle_member_menu(Shell& shell, ECx& cx, const std::string& member);
gui::Div MemberActionsMenu(Shell& shell, const store::Community& community, store::RoleLevel viewer,
                           const store::CommunityMember& member, store::RoleLevel target, const std::string& name,
                           ECx& cx);

// The settings inputs these bodies own (chained before any earlier `form_input` hook).
void install_editors();
// Clears the open panels and edits of the tabs (the modal opening).
void reset_editors(Shell& shell);

}  // namespace zuna::comunidade
