/*
 * Builds the panel for the tab stored in VoiceUiState: a fixed header, a scrolling body and a
 * slide-in around both. The soundboard and focus tabs act on the store through with_store and a
 * weak Core handle, and the radio tab hands its content to room_music_panel. The focus tab chooses
 * between presets and a running timer from the room's frame in the store. Borrows of VoiceUiState
 * stay short, so none is open while child views are built or the store is called.
 */
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/voice/side_panel.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "gui/src/window.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-app/src/voice/music_panel.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

using shell::with_store;

namespace {

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// `key` is what the store is asked to play and also the lookup for the label; `emoji` is only
// drawn.
struct BoardSound {
  std::string_view key, emoji;
};
// The buttons are laid out in pairs, and the inner loop reads two entries per row without a bounds
// check, so the number of entries must stay even.
constexpr std::array<BoardSound, 8> kBoard{{{"palmas", "👏"},
                                            {"tamborim", "🥁"},
                                            {"agogo", "🔔"},
                                            {"cuica", "🐒"},
                                            {"apito", "📯"},
                                            {"surdo", "🪘"},
                                            {"sino", "🛎️"},
                                            {"decolagem", "🚀"}}};
// Lengths in minutes, shown on the buttons and passed to set_focus as they are.
constexpr std::array<uint32_t, 3> kFocusPresets{25, 50, 90};

}  // namespace

// Partial seconds are cut off and negative time counts as zero: 65999 ms gives "01:05", 5400000 ms
// gives "90:00" and -5 ms gives "00:00". The buffer holds even the largest 64-bit input, whose
// minutes take 15 digits.
std::string focus_countdown(int64_t remaining_ms) {
  remaining_ms = std::max<int64_t>(0, remaining_ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(remaining_ms / 60000),
                (long long)(remaining_ms % 60000 / 1000));
  return buf;
}

// Derives both the digits and the track from one reading of the remaining time, so they agree
// within a frame.
gui::AnyElement focus_running_block(const Store& s, const FocusTimer& focus) {
  const bool en = s.english;
  // The end time is compared with the store's server time, not the local clock, and a session past
  // its end stays at zero.
  int64_t remaining = std::max<int64_t>(0, focus.started_at + focus.duration_ms - s.server_now_ms());
  // The filled share is the elapsed part: with 375000 ms left of 1500000 the track is 0.75 full.
  // The clamp keeps it at 0 when started_at still lies ahead of the server time.
  float done = std::clamp(1.f - float(remaining) / float(focus.duration_ms), 0.f, 1.f);
  return gui::div().flex().flex_col().items_center().gap(6).mt(10)
      .child(gui::div().id("focus-left").text_size(44).font_weight(600).text_color(hex(0xF3F2EF))
                 .child(focus_countdown(remaining)))
      .child(gui::div().text_size(12).text_color(hex(0x74726C)).child(en ? "left" : "restantes"))
      .child(gui::div().id("focus-track").mt(6).w_full().h(6).rounded_full().bg(hex(0x32322F))
                 .child(gui::div().id("focus-fill").h_full().w(gui::relative(done)).rounded_full().bg(hex(0xDBFF5A))));
}

// `view` is used only by the radio tab and `running_focus` only by the focus tab while a session
// runs.
gui::AnyElement room_side_panel(gui::App& app, const gui::Entity<Core>& core, TickerTarget view,
                                const std::function<gui::AnyElement()>& running_focus) {
  const Store& s = *core.read(app).store;
  bool en = s.english;
  auto weak = core.downgrade();
  // The tab is copied out so that the borrow ends here; anything built below can then borrow the
  // record itself.
  SidePanelTab tab = with_voice_ui([](VoiceUiState& v) { return v.side_panel_tab; });
  std::string_view title = tab == SidePanelTab::soundboard ? (en ? "SOUNDBOARD" : "SONS DA FANU")
                           : tab == SidePanelTab::radio    ? (en ? "FANU RADIO" : "RÁDIO DA FANU")
                                                           : (en ? "FOCUS SESSION" : "SESSÃO DE FOCO");
  auto header = gui::div().flex_none().flex().flex_row().items_center().justify_between().pt(16).pr(14).pb(10).pl(18)
      .child(gui::div().text_size(13).font_weight(600).letter_spacing(0.14f).text_color(hex(0xA8A6A0))
                 .child(std::string(title)))
      .child(ui::tooltip(gui::div().id("vp-close").group("vp-close").size(32).flex_none().rounded(10).flex()
                             .items_center().justify_center().cursor_pointer()
                             .hover([](gui::StyleEdit& st) { st.bg(hex(0x282826)); })
                             .child(ui::icon("x", hex(0xA8A6A0), 16).group_hover("vp-close", [](gui::StyleEdit& st) {
                               st.text_color(hex(0xF3F2EF));
                             }))
                             .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                               // The borrow closes with this statement, before the store call that
                               // follows, since a render set off by that call could borrow again.
                               with_voice_ui([](VoiceUiState& v) { v.side_panel_open = false; });
                               with_store(a, weak, [](Store& st) { ui::ask_sfx(st, 16); });
                             }),
                         texts::MainTexts::for_language(en).close));
  // The zero basis and zero minimum height let the body shrink below the height of its content, so
  // long content scrolls instead of stretching the panel.
  auto body = gui::div().id("vp-body").flex_grow().flex_shrink().flex_basis(0).min_h(0).overflow_y_scroll().pt(0)
      .pr(18).pb(18).pl(18);
  if (tab == SidePanelTab::soundboard) {
    // The body lays its children out in a row: the column and its rows take the body's width,
    // or buttons that grow from nothing would share none.
    auto col = gui::div().w_full().flex().flex_col().gap(8);
    // Each pass makes one row of two buttons; with eight sounds i takes the values 0, 2, 4 and 6.
    for (size_t i = 0; i < kBoard.size(); i += 2) {
      auto row = gui::div().w_full().flex().flex_row().gap(8);
      for (size_t j = i; j < i + 2; ++j) {
        const auto& b = kBoard[j];
        // A key without a translated label shows the key itself.
        const std::string_view label = texts::instrument_label(b.key, texts::lang_of(en)).value_or(b.key);
        // A zero basis with equal growth gives both buttons of a row the same width whatever their
        // labels. The relative position is what lets the hover lift the button by 2 without moving
        // its neighbours.
        row.child(gui::div().id("bb-" + std::string(b.key)).group("bbg-" + std::string(b.key)).relative().flex_grow()
                      .flex_shrink().flex_basis(0).min_w(0).flex().flex_col().items_center().gap(6).pt(16).pr(8).pb(12)
                      .pl(8).rounded(16).bg(hex(0x191918)).border_1().border_color(ui::white_a(0.06f))
                      .text_size(12.5f).font_weight(500).text_color(hex(0xA8A6A0)).cursor_pointer()
                      .hover([](gui::StyleEdit& st) {
                        st.text_color(hex(0xF3F2EF)).border_color(hex(0xDBFF5A, 0.4f)).top(-2);
                      })
                      .active([](gui::StyleEdit& st) { st.bg(hex(0xDBFF5A, 0.1f)); })
                      .child(gui::div().text_size(26).line_height(32).child(std::string(b.emoji)))
                      .child(gui::div().child(std::string(label)))
                      .on_click([weak, key = std::string(b.key)](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        // The handler owns its copy of the key as a string, and the sound starts
                        // through the store, not from this view.
                        with_store(a, weak, [&](Store& st) { st.play_soundboard(key); });
                      }));
      }
      col.child(std::move(row));
    }
    body.child(std::move(col));
  } else if (tab == SidePanelTab::radio) {
    body.child(room_music_panel(app, core, std::move(view)));
  } else {
    auto col = gui::div().w_full().flex().flex_col().gap(14)
        .child(gui::div().text_size(13).line_height(19).text_color(hex(0x74726C))
                   .child(en ? "One timer for the whole room, with a sound to start and to finish."
                             : "Um relógio para a sala inteira, com som de começo e de fim."));
    auto room = store::current_voice_room(s);
    // Stays empty when the user is in no room, when the room has no frame yet or when focus_timer
    // finds no session; all three cases show the presets.
    std::optional<FocusTimer> focus;
    if (room)
      if (auto it = s.frames.rooms.find(*room); it != s.frames.rooms.end()) focus = focus_timer(&it->second);
    if (!focus) {
      auto row = gui::div().w_full().flex().flex_row().gap(8);
      for (uint32_t m : kFocusPresets)
        row.child(gui::div().id("focus-" + std::to_string(m)).relative().flex_grow().flex_shrink().flex_basis(0).flex()
                      .flex_col().items_center().py(16).rounded(16).bg(hex(0x191918)).border_1()
                      .border_color(ui::white_a(0.06f)).cursor_pointer()
                      .hover([](gui::StyleEdit& st) { st.border_color(hex(0xDBFF5A, 0.4f)).top(-2); })
                      .child(ui::display_title(std::to_string(m), 30))
                      .child(gui::div().text_size(12).text_color(hex(0x74726C)).child("min"))
                      .on_click([weak, m](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        // true starts a session of m minutes. The view sets nothing itself: the
                        // countdown replaces the presets once the room's frame holds a timer.
                        with_store(a, weak, [&](Store& st) { st.set_focus(true, m); });
                      }));
      col.child(std::move(row));
    } else {
      // A block supplied by the caller takes precedence, and the local one is built only when the
      // function is empty.
      col.child(running_focus ? running_focus() : focus_running_block(s, *focus));
      col.child(gui::div().id("focus-end").mt(6).h(38).w_full().rounded_full().border_1().border_color(ui::white_a(0.10f))
                    .flex().items_center().justify_center().text_size(13).font_weight(500).text_color(hex(0xF3F2EF))
                    .cursor_pointer().hover([](gui::StyleEdit& st) { st.bg(hex(0x282826)); })
                    .child(en ? "End session" : "Encerrar sessão")
                    .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      // false ends the session; the 0 fills the minutes argument, as ending needs
                      // no length.
                      with_store(a, weak, [](Store& st) { st.set_focus(false, 0); });
                    }));
    }
    body.child(std::move(col));
  }
  // The blur is drawn before the panel's own fill and border, so it softens only the room behind.
  auto panel = gui::div().id("vr-panel").relative().w(340).h_full().flex_none().flex()
      .child(ui::backdrop_blur(gui::Corners::all(0), 24))
      .child(gui::div().relative().size_full().flex().flex_col().bg(hex(0x101011, 0.82f)).border_l(1)
                 .border_color(ui::white_a(0.08f)).child(std::move(header)).child(std::move(body)));
  // The finished panel sits behind a shared pointer, so copies of the closure share one Div
  // instead of copying the element tree.
  return ui::animated("vr-panel-in", ui::one_shot(std::chrono::milliseconds(350)),
                      [panel = std::make_shared<gui::Div>(std::move(panel))](float t) {
                        // Moves the panel out of the shared pointer, so a closure can deliver its
                        // panel only once; each render makes a new panel and a new closure.
                        return gui::AnyElement(panel_slide_in(std::move(*panel), t));
                      });
}

}  // namespace zuna::voice
