// The update steps that start-up and the actions call. The updater module completes them; what
// is here needs only the `UpdaterPort` and the Store.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-app/src/updater_port.hpp"

namespace zuna {
struct Core;
}

namespace zuna::atualizar {

// Any argument exactly "--hidden" (raw bytes; an invalid one is never it).
bool started_hidden(const std::vector<std::string>& args);
// Opens the main window when none has a Shell root, then activates the app.
void bring_to_front(gui::App& app);
// The app was left without a visible main window: window flags cleared, push-to-talk
// released, lobby music off, and a quiet restart into a ready update when one is allowed.
void on_window_hidden(gui::App& app);
// No voice room, call or upload in progress and no window of ours active.
bool restart_allowed(gui::App& app);
// Whether restarting now would interrupt nothing the user sees.
bool restart_is_quiet(gui::App& app);
// Marks a restart (hidden when the window was never seen since it was last hidden) and quits.
void auto_restart(gui::App& app);
void restart_now(gui::App& app);
// `zuna::RestartToUpdate`: restarts at once when nothing is open; during a call, brings the
// main window forward and raises the restart choice.
void on_restart_action(gui::App& app);
void show_restart_choice(gui::App& app);
void restart_after_call(gui::App& app);
// Starts one check on the runtime; its state arrives through the update-state channel.
void spawn_check(gui::App& app);
// Shows a state (the menus follow a ready update).
void apply_update_state(gui::App& app, const UpdateState& state, bool user_requested);

}  // namespace zuna::atualizar
