// The profile modal's content: banner, header, activity, the actions row with its menu (friend,
// block with a confirmation, report), for the viewer's own profile the avatar picker and the
// name edit. Rebuilt from the store on every render; its only state is the shell's
// `profile_view_state` and `display_name_editing`, reset whenever a profile opens.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <string_view>

#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::social {

// The banner picture: the record's (or, own, the account's) banner, else the card's building
// art, when it is built-in art or an upload key; else "cover-01".."cover-12" by FNV-1a of the id.
std::string banner_reference(const Store& store, std::string_view user, bool own);
// "incoming", "outgoing", "accepted" as the friends list holds it, "none" without an entry.
std::string friendship_state(const Store& store, std::string_view user);
// Signed in with an account, not the viewer, not the service's own account.
bool profile_menu_allowed(const Store& store, std::string_view user);

// One row of the actions menu, id "ps-" + `id`.
gui::Div menu_row(std::string_view id, std::string_view icon, std::string label, bool danger);

gui::AnyElement ProfileView(Shell& shell, const std::string& user, bool wide, float max_height, gui::Window& w,
                            gui::Context<Shell>& cx);

// Fills the modal layer's profile entry.
void install_profile_modal();

}  // namespace zuna::social
