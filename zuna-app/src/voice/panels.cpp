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

void clock_tick(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core) {
  auto c = core.upgrade();
  bool go = false;
  if (c && view(app, false)) {
    const Store& s = *c->read(app).store;
    int64_t until = with_voice_ui([](VoiceUiState& v) { return v.keep_ticking_until_ms; });
    go = s.in_voice() || wall_ms(s) < until;
  }
  if (!go) {
    with_voice_ui([](VoiceUiState& v) { v.ticker_running = false; });
    return;
  }
  view(app, true);
  app.after(kClockTick, [view = std::move(view), core = std::move(core)](gui::App& a) mutable {
    clock_tick(a, std::move(view), std::move(core));
  }).detach();
}

}  // namespace

void ensure_clock_ticker(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core) {
  bool start = with_voice_ui([](VoiceUiState& s) { return !std::exchange(s.ticker_running, true); });
  if (start) clock_tick(app, std::move(view), std::move(core));
}

}  // namespace zuna::voice
