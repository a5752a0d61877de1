// The shell's hosting of its chat view: the page column's text conversations, the chat view's
// profile requests and the files dropped into the chat.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <vector>

#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::shell {

// The Shell's subscription to its chat view's events: a click on an author opens the profile.
Listener subscribe_chat(Shell& sh, gui::Context<Shell>& cx);
// The chat's joins to the overlay layer (the drop zone, the code share dialog), the chat view's
// assistant cards and the voice room's chat pane.
void install_chat_routes();
// Files released over the main window go to the conversation the drop zone named: the chat
// view opens it and its composer attaches them; a room chat target opens the room chat panel
// and the room chat's composer attaches them. Zero paths or a refused target do nothing.
// The voice room's compact chat (`ChatView::room_chat` of the shell's chat), made once per
// Shell and pointed at `room`; none without the shell's chat.
gui::Entity<chat::ChatView> ensure_room_chat_view(Shell& sh, const std::string& room, gui::App& app);
// The room chat panel's content: the room chat view; its profile requests open the profile.
gui::AnyElement room_chat_pane(Shell& sh, const std::string& room, gui::Window& w, gui::Context<Shell>& cx);
void drop_files_into_chat(Shell& sh, const std::vector<std::string>& paths, gui::Window& w, gui::App& app);

}  // namespace zuna::shell
