// The room control bar's popovers: microphone options, reactions (cheers and quick emoji) and
// the More menu's rows, with the small rules they show (the cheers' budget, the poll row).
//
// Decisions:
// - The rows are built here and placed by the bar, which owns the popovers' frames and their
//   outside-press closing.
// - The apps panel flag lives twice: `Shell::apps_ui` (read by the apps views) and the voice
//   views' own mirror, which the side panel and room chat toggles clear without a Shell. The
//   room page closes both whenever either is closed (`apps_panel_shown`).
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {
class Shell;
}

namespace zuna::store {
struct Live;
}

namespace zuna::voice {

// A More menu row: icon box, label and, when `dot`, the lime mark of what is active.
gui::Div menu_item(std::string id, gui::AnyElement icon, std::string label, bool dot);

// The cheers are ready when no use was recorded or the refilled budget reaches one token.
bool cheers_ready(const store::Live& live, Instant now);

// The poll row: shown, and whether it starts a new poll (a host without an open poll).
struct PollMenuRow {
  bool shown = false;
  bool new_poll = false;
};
PollMenuRow poll_menu_row(const Store& s, const std::string& room);

// Resets the composer's inputs for a new poll (two options, numbered placeholders) and opens
// it in the store.
void open_poll_composer(Shell& shell, gui::Context<Shell>& cx);

// The apps panel is open in both records; a close in either closes the other.
bool apps_panel_shown(Shell& shell);

gui::Div mic_popover_content(const Store& s, const gui::Entity<Core>& core, gui::WeakEntity<Shell> shell);
gui::Div reactions_popover_content(const Store& s, const gui::Entity<Core>& core);
gui::Div more_menu_rows(Shell& shell, const Store& s, const std::string& room, const gui::Entity<Core>& core,
                        gui::WeakEntity<Shell> weak_shell);
gui::Div lock_popover_content(const Store& s, const gui::Entity<Core>& core);

}  // namespace zuna::voice
