// The updater in the running app: the port over the self-updater, the states handed to the
// Store (the ready version, the notices), the check the user asks for, the restarts into a
// ready update (asked for, after the call, or on its own while the user is away or has just
// hidden the window) and bringing the main window forward.
//
// Thread contract: UI thread, except `LiveUpdater`, whose check runs on the runtime.
//
// Decisions:
// - A restart never installs anything here: it marks the restart in the updater and quits;
//   the quit handler applies and relaunches.
// - The quiet test also needs no message waiting for the server's echo: pending messages
//   live only in memory, and a restart would lose them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "zuna-app/src/updater_port.hpp"
#include "zuna-core/src/texts/update.hpp"

namespace zuna {
struct Core;
class Store;
namespace update {
struct Updater;
struct UpdateState;
}  // namespace update
}  // namespace zuna

namespace zuna::atualizar {

// From this idle time on the user counts as away.
inline constexpr uint64_t kAwaySecs = 300;

// The port over the shared self-updater.
class LiveUpdater final : public UpdaterPort {
 public:
  explicit LiveUpdater(std::shared_ptr<update::Updater> updater) : updater_(std::move(updater)) {}
  UpdateState snapshot() const override;
  boost::asio::awaitable<UpdateState> check(Runtime& rt) override;
  std::optional<std::string> apply() override;
  void mark_restart(bool hidden) override;
  const std::shared_ptr<update::Updater>& updater() const { return updater_; }

 private:
  std::shared_ptr<update::Updater> updater_;
};

// The app's view of a self-updater state, and the plain status the texts take.
UpdateState app_state(const update::UpdateState& s);
texts::UpdateStatus status_of(const UpdateState& s);

// What one main window's composer holds: its input text, its attachments and the saved
// unsent text of each conversation.
struct ComposerContent {
  std::string text;
  size_t attachments = 0;
  std::vector<std::string> saved;
};
// Nothing but Unicode white space anywhere, and no attachment.
bool composer_blank(const ComposerContent& c);

// The composers of the main windows (defined with the shell's chat view).
std::vector<ComposerContent> main_window_composers(gui::App& app);

// Any argument exactly "--hidden" (raw bytes; an invalid one is never it).
bool started_hidden(const std::vector<std::string>& args);
// Activates the main window, or opens it when none has a Shell root; then the app.
void bring_to_front(gui::App& app);
// The window flags cleared, push-to-talk released and the lobby music off: for a hidden
// window and for a start into the tray.
void clear_window_state(Store& s);
// The app was left without a visible main window: `clear_window_state`, then a restart into
// a ready update when it is quiet.
void on_window_hidden(gui::App& app);
// No room, call, upload, pending send, focus or written text would be interrupted.
bool restart_is_quiet(gui::App& app);
// Marks a restart (hidden when the window was not seen since it was last hidden) and quits.
void auto_restart(gui::App& app);
// The user's restart: marks it (never hidden) and quits.
void restart_now(gui::App& app);
// `zuna::RestartToUpdate`: restarts at once when no room or call is open; else brings the
// main window forward and raises the restart choice.
void on_restart_action(gui::App& app);
void show_restart_choice(gui::App& app);
void restart_after_call(gui::App& app);
// The deferred forms the dock and the prompt queue.
void restart_action_deferred(gui::App& app);
void restart_now_deferred(gui::App& app);
// Starts one check on the runtime; its state is shown as asked for by the user.
void spawn_check(gui::App& app);
// Shows a state: the ready version in the Store, its notices, the menus.
void apply_update_state(gui::App& app, const UpdateState& state, bool user_requested);
// The desktop's idle time, kept in whole seconds; a redraw only when away changes.
void set_idle_secs(gui::App& app, double secs);
uint64_t whole_secs(double secs);

}  // namespace zuna::atualizar
