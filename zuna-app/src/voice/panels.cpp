#include "zuna-app/src/voice/panels.hpp"

namespace zuna::voice {

AppsUiState& apps_ui() {
  thread_local AppsUiState state;
  return state;
}

namespace {

void feedback(gui::App& app, const gui::Entity<Core>& core, bool opened) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    k.store->play_sfx(opened ? 15 : 16);
    cx.notify();
  });
}

}  // namespace

void toggle_side_panel(gui::App& app, const gui::Entity<Core>& core, SidePanelTab tab) {
  bool open = with_voice_ui([&](VoiceUiState& s) {
    s.more_menu_open = false;
    bool o = !s.side_panel_open || s.side_panel_tab != tab;
    s.side_panel_open = o;
    s.side_panel_tab = tab;
    if (o) s.room_chat_open = false;
    return o;
  });
  if (open) apps_ui().apps_panel_open = false;
  feedback(app, core, open);
}

void set_room_chat_open(gui::App& app, const gui::Entity<Core>& core, bool open) {
  bool changed = with_voice_ui([&](VoiceUiState& s) {
    if (s.room_chat_open == open) return false;
    s.more_menu_open = false;
    s.room_chat_open = open;
    if (open) s.side_panel_open = false;
    return true;
  });
  if (!changed) return;
  if (open) apps_ui().apps_panel_open = false;
  feedback(app, core, open);
}

bool room_chat_open() {
  return with_voice_ui([](VoiceUiState& s) { return s.room_chat_open; });
}

int64_t wall_ms(const Store& store) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(store.clock().wall().time_since_epoch()).count();
  return ms < 0 ? 0 : int64_t(ms);
}

namespace {

// The view the clock redraws: the one whose render last asked for the ticker (a room page's
// chips, or the Shell for a call), so a ticker started by one page serves the next. The tick
// comes a second after the last, or sooner at the next instant a shown text changes.
struct ClockTarget {
  TickerTarget view;
  gui::WeakEntity<Core> core;
  std::optional<gui::Instant> due;
  uint64_t generation = 0;  // a tick planned before the last plan does nothing
};

ClockTarget& clock_state(gui::App& app) {
  if (!app.has_global<ClockTarget>()) app.set_global(ClockTarget{});
  return app.global<ClockTarget>();
}

void clock_tick(gui::App& app, uint64_t generation);

void plan_tick(gui::App& app, gui::Instant at) {
  ClockTarget& ct = clock_state(app);
  ct.due = at;
  const uint64_t generation = ++ct.generation;
  const gui::Duration delay = at > app.now() ? gui::Duration(at - app.now()) : gui::Duration(0);
  app.after(delay, [generation](gui::App& a) { clock_tick(a, generation); }).detach();
}

void clock_tick(gui::App& app, uint64_t generation) {
  ClockTarget& ct = clock_state(app);
  if (generation != ct.generation) return;
  auto c = ct.core.upgrade();
  const TickerTarget view = ct.view;
  bool go = false;
  if (c && view && view(app, false)) {
    const Store& s = *c->read(app).store;
    int64_t until = with_voice_ui([](VoiceUiState& v) { return v.keep_ticking_until_ms; });
    go = s.in_voice() || wall_ms(s) < until;
  }
  if (!go) {
    ct.due.reset();
    with_voice_ui([](VoiceUiState& v) { v.ticker_running = false; });
    return;
  }
  plan_tick(app, app.now() + kClockTick);
  view(app, true);
}

}  // namespace

void ensure_clock_ticker(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core) {
  ClockTarget& ct = clock_state(app);
  ct.view = std::move(view);
  ct.core = std::move(core);
  bool start = with_voice_ui([](VoiceUiState& s) { return !std::exchange(s.ticker_running, true); });
  if (start) clock_tick(app, ct.generation);
}

void clock_text_changes_at(gui::App& app, gui::Instant at) {
  ClockTarget& ct = clock_state(app);
  if (ct.due && at < *ct.due) plan_tick(app, std::max(at, app.now()));
}

}  // namespace zuna::voice
