// Voice panel switching (the room side panel, the room chat and the in-room apps panel are
// never open together) and the clock ticker that redraws a view once a second during a call
// and after it until the page's focus end (sooner when a shown text changes sooner).
//
// Thread contract: UI thread. The per-thread records are borrowed for a moment and released
// before the Core update that plays the feedback sound.
#pragma once

#include "gui/src/app.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::voice {

// The in-room apps' per-thread state; this module only closes the panel.
struct AppsUiState {
  bool apps_panel_open = false;
};
AppsUiState& apps_ui();

void toggle_side_panel(gui::App& app, const gui::Entity<Core>& core, SidePanelTab tab);
void set_room_chat_open(gui::App& app, const gui::Entity<Core>& core, bool open);
bool room_chat_open();

inline constexpr auto kClockTick = std::chrono::seconds(1);
// Wall-clock ms since 1970 as the store's clock reads it; 0 before 1970.
int64_t wall_ms(const Store& store);
// `view` is the one redrawn from now on, whoever started the ticker.
void ensure_clock_ticker(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core);
template <class T>
void ensure_clock_ticker(gui::Context<T>& cx, const gui::Entity<Core>& core) {
  ensure_clock_ticker(cx.app(), ticker_target(cx), core.downgrade());
}
// A shown time text next reads differently at `at`: the running ticker wakes then if that is
// sooner than its next second (a view kept between ticks shows each text from its instant on).
void clock_text_changes_at(gui::App& app, gui::Instant at);

}  // namespace zuna::voice
