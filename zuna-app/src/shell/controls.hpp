// The Shell's state for the controls of the pages it hosts, and the dismiss actions of its
// small dialogs. Choices that only change what a page shows stay here until that page's own
// button sends them.
//
// Thread contract: UI thread.
//
// Decisions:
// - A click outside the report dialog discards the report only while its details field is
//   empty: a written draft is never lost to a stray click (the close button and Escape still
//   discard it).
// - Acknowledging a notice needs a connection: offline the notice stays and the user is told,
//   since the server would show it again at the next connection anyway.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"

namespace zuna {

class Shell;
struct Core;
class Store;

// What the pages the Shell hosts keep beyond the `Shell` record's own groups.
struct ShellControls {
  // The community settings modal: its tab (9 is the delete item) and the delete confirmation
  // field.
  uint8_t settings_tab = 0;
  std::optional<gui::Entity<gui::TextInput>> delete_confirmation;
  // The event form's message.
  std::optional<std::string> event_form_error;
};

namespace shell {

// Runs `f` on the store inside one update of Core, then notifies Core.
template <class F>
void with_store(gui::App& app, const gui::Entity<Core>& core, F&& f);

// The dialogs' dismiss actions (close button, Escape, click outside).
void dismiss_invite(Shell& shell, gui::Context<Shell>& cx);
// False when offline: the notice stays and the needs-a-connection notice is shown.
bool ack_notice_action(Shell& shell, gui::Context<Shell>& cx, std::string_view notice_id);
void cancel_report(Shell& shell, gui::Context<Shell>& cx);
void close_verify_dialog(Shell& shell, gui::Context<Shell>& cx);
// A click outside a dialog card: only the age-verification prompt and a report without
// written details close; every other dialog stays.
void close_dialog_by_id(Shell& shell, gui::Context<Shell>& cx, std::string_view id);

// The pointer entered (or left) switcher row `index`: entering makes it the selection.
void switcher_row_hover(Shell& shell, gui::Context<Shell>& cx, size_t index, bool hovered);

}  // namespace shell
}  // namespace zuna

#include "zuna-app/src/core.hpp"

template <class F>
void zuna::shell::with_store(gui::App& app, const gui::Entity<Core>& core, F&& f) {
  core.update(app, [&](Core& c, gui::Context<Core>& cx) {
    f(*c.store);
    cx.notify();
  });
}
