/*
 * Reconciles the room page's thread-local UI state and the status input with the store on each
 * pass. Voice UI state is taken in short separate borrows, because exit_theater, store reads and
 * notifies must run outside them.
 */
#include "zuna-app/src/voice/room_sync.hpp"

#include <algorithm>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::voice {

namespace {

// The language the status placeholder was last set for: 0 Portuguese, 1 English, 2 not yet.
uint8_t& placeholder_lang() {
  // 2 matches neither language, so the first comparison always differs and the placeholder gets
  // set.
  thread_local uint8_t lang = 2;
  return lang;
}

}  // namespace

bool exit_theater(gui::App& app, const gui::Entity<Core>& core, gui::Window& w) {
  // Reads and clears the participant in one borrow, which has ended before the window and Core are
  // touched.
  bool had = with_voice_ui([](VoiceUiState& u) { return std::exchange(u.theater_user, std::nullopt).has_value(); });
  if (!had) return false;
  // The call is a toggle: without the check it would put a normal window into full screen.
  if (w.state() == gui::WindowState::Fullscreen) w.toggle_fullscreen();
  core.update(app, [](Core& k, gui::Context<Core>& cx) {
    ui::ask_sfx(*k.store, 16);
    cx.notify();
  });
  return true;
}

void ensure_room_chat_input(Shell& shell, gui::Window* w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& s = *shell.core().read(app).store;
  auto room = store::current_voice_room(s);
  if (!room || !s.find_channel(*room)) {
    // Only the flag leaves the borrow. exit_theater borrows the record itself, so calling it from
    // inside this lambda would abort.
    bool theater = with_voice_ui([](VoiceUiState& u) {
      u.room_chat_open = false;
      return u.theater_user.has_value();
    });
    if (theater) {
      if (w) exit_theater(app, shell.core(), *w);
      else with_voice_ui([](VoiceUiState& u) { u.theater_user.reset(); });
    }
    return;
  }
  std::string status = s.room_status_text(*room).value_or("");
  bool en = s.english;
  if (with_voice_ui([](VoiceUiState& u) { return u.room_chat_open; })) {
    int64_t latest = room_chat_latest_at(s, *room);
    // The seen time only moves forward, even if the latest chat time drops.
    with_voice_ui([&](VoiceUiState& u) {
      auto& seen = u.room_chat_seen_at[*room];
      seen = std::max(seen, latest);
    });
  }
  const auto& input = shell.channel_status_input;
  if (!input) return;
  bool focused = w && input.read(app).focus_handle().is_focused(*w);
  uint8_t lang = en ? 1 : 0;
  // Text is replaced only when it differs and the input lacks focus, so typing is not overwritten
  // and an unchanged input is not notified on every render.
  bool retext = !focused && input.read(app).text() != status;
  bool relabel = placeholder_lang() != lang || input.read(app).placeholder().empty();
  placeholder_lang() = lang;
  if (retext || relabel)
    input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
      if (retext) t.set_text(status, tcx);
      if (relabel) t.set_placeholder(en ? "What's happening in this room?" : "O que rola nessa sala?", tcx);
      tcx.notify();
    });
}

}  // namespace zuna::voice
