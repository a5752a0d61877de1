// Listeners the Shell registers as it is built whose bodies are its own named steps: Core's
// event of a community created or joined and then opened, and the voice room's status input.
//
// Thread contract: UI thread, inside an update of the Shell.
#pragma once

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::shell {

// The join-or-create dialog goes once the community it made or joined is open; any other
// modal stays. The shell renders again either way.
void core_event_listener(Shell& shell, const CoreEvent& event, gui::Context<Shell>& cx);

// Enter and blur hand the typed status to the store (Enter also gives the keys back to the
// root); every event renders the shell again.
void room_status_listener(Shell& shell, InputEvent event, gui::Context<Shell>& cx);

}  // namespace zuna::shell
