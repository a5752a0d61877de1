// Keeps the room page's surroundings in step with the room the user is in: the room chat flag,
// its unread mark, the theater and the room status input; and the theater's exit.
//
// Thread contract: UI thread.
#pragma once

#include "gui/src/app.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {
class Shell;
}

namespace zuna::voice {

// Leaves the theater: clears its participant, leaves full screen and plays 16. Nothing at all
// when no theater is shown, so a full-screen window not made by the theater stays so. True
// when one was shown.
bool exit_theater(gui::App& app, const gui::Entity<Core>& core, gui::Window& w);

// Run on every shell render. Outside a community room (no room, a direct call) the room chat
// closes and the theater is left the way its exit leaves it, full screen included. The status
// input follows the room's status unless the user is typing in it.
// `w` is the shell's window (none before its first frame).
void ensure_room_chat_input(Shell& shell, gui::Window* w, gui::Context<Shell>& cx);

}  // namespace zuna::voice
