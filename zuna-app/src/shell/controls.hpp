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

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {

class Shell;
struct Core;
class Store;

// The ads campaign editor's schedule (whole days; the start is an offset from today).
struct CampaignForm {
  bool explore = false;  // promotes a community or one of its events in Explore
  int64_t start = 0;
  int64_t days = 7;  // the Explore layout's length
  int64_t end = 7;   // the dated layout's end offset
};

struct ShellControls {
  // The voice dock popover that is open (a member popover: the member's user id).
  std::optional<std::string> dock_popover;
  // The community settings modal: its tab (9 is the delete item), the next invite's validity in
  // seconds and use limit (0: never / no limit) and the delete confirmation field.
  uint8_t settings_tab = 0;
  std::array<uint64_t, 2> invite_choice{0, 0};
  std::optional<gui::Entity<gui::TextInput>> delete_confirmation;
  // When a community setting was last saved (the modal's saved mark).
  std::optional<Instant> saved_flash_at;
  // The event form's day offset (0 today), minute of the day and message.
  int64_t event_day = 0;
  int64_t event_minute = 0;
  std::optional<std::string> event_form_error;
  // The ads editor's form and the campaign the ads views show.
  CampaignForm campaign;
  std::optional<std::string> open_campaign;
  // The highlighted quick switcher row.
  size_t switcher_selection = 0;
  // The age-verification prompt and the verification flow's status ("failed", ...).
  bool verify_dialog = false;
  std::optional<std::string> verify_status;
  // The report dialog's details field.
  std::optional<gui::Entity<gui::TextInput>> report_details;
  // One comment field per wall post, with their listeners.
  std::map<std::string, gui::Entity<gui::TextInput>> comment_inputs;
  std::vector<gui::Subscription> subscriptions;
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
