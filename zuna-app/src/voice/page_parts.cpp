/*
 * Builds the pieces drawn around a voice room's grid: the control bar with its popovers, the
 * header chips, the empty room and the card for one's own screen share. The builders read the
 * Store, the media snapshot and the UI thread's VoiceUiState record, and return elements. Their
 * click handlers hold Core weakly and either act on the Store or edit that record and then notify
 * Core, so the result shows at the next render. Drawing also leaves marks behind: the chat's first
 * seen time, the start of a slow link, and the instants at which the clock ticker must wake for
 * the header's times.
 */
#include "zuna-app/src/voice/page_parts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>
#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/icon_label_button.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/backdrop.hpp"
#include "zuna-app/src/voice/bar_popovers.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/count_badge.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-app/src/voice/music_panel.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/voice/picker.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-app/src/voice/poll_composer.hpp"
#include "zuna-app/src/voice/room_sync.hpp"
#include "zuna-app/src/voice/effects.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/voice/side_panel.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/tile.hpp"
#include "zuna-app/src/voice/tile_view.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/voz.hpp"
#include "zuna-core/src/store/voz_calls.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna::voice::room_page {

namespace {

// Tells whether a popover's button may open it again after a press outside closed it. With a
// dismissal at 1000 ms, a click at 1120 ms is refused and one at 1300 ms passes. No dismissal yet
// passes, and a time before the dismissal is refused.
bool guard_passed(const std::optional<gui::Instant>& dismissed, gui::Instant now) {
  return !dismissed || (now >= *dismissed && now - *dismissed >= std::chrono::milliseconds(300));
}

// State 0 gives the light icon, 1 the red one used for muted and deafened, and 2 the dark one used
// for something switched on or open. Any other value falls back to the light icon. The Div comes
// back without a click handler, so each caller adds its own.
gui::Div round_button(std::string id, std::string_view icon, uint8_t state, std::string tip) {
  gui::Hsla color = state == 2 ? hex(0x0B0B0C) : state == 1 ? hex(0xFF8B85) : hex(0xECECEE);
  return ui::round_control_button(std::move(id), state, ui::icon(icon, color, 20), std::move(tip));
}

}  // namespace

// Needed after a change to VoiceUiState alone, since that record is plain data and a render
// follows only from a notify. A non-zero `sound` is asked of the Store before the notify; 0 asks
// for none.
void notify_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    if (sound) ui::ask_sfx(*k.store, sound);
    cx.notify();
  });
}

// Counts the messages of others that came after the room's chat was last seen. With a seen time of
// 100 and messages at 90, at 120 by me, at 130 still pending and at 140 by someone else, the
// result is 1.
uint32_t unread_count(const Store& s, const std::string& room) {
  int64_t latest = room_chat_latest_at(s, room);
  // try_emplace writes only when the room has no entry. The first look at a room therefore takes
  // its latest message as seen, and the history already there does not count as unread; later
  // calls get the stored time back.
  int64_t seen = with_voice_ui([&](VoiceUiState& v) { return v.room_chat_seen_at.try_emplace(room, latest).first->second; });
  auto it = s.messages.find(room);
  if (it == s.messages.end()) return 0;
  std::string me = s.my_id();
  uint32_t n = 0;
  // The condition adds 0 or 1 per message. A message exactly at the seen time is not counted,
  // which keeps the one that set the mark out of the badge.
  for (const auto& m : it->second) n += m.at > seen && !m.pending && m.author != me;
  return n;
}

// The green glow that rises with my level while I speak.
gui::AnyElement mic_glow(const audio::MediaSnapshot& media) {
  // The level becomes the gradient stop where the green reaches zero alpha, so 0.5 fades it out
  // halfway. NaN is tested first because clamp would hand it through into the gradient. Silence
  // and very low levels rest at 0.08, so an open mic keeps a thin glow.
  const float level = media.speaking && !std::isnan(media.mic_level) ? std::clamp(media.mic_level, 0.08f, 1.f) : 0.08f;
  return gui::div().id("vr-mic-glow").absolute().inset(gui::px(0)).rounded_full()
      .bg(gui::LinearGradient{0, {{hex(0x08EC63, 0.35f), 0}, {hex(0x08EC63, 0.f), level}}});
}

// `glow`: the glow made by the caller (a view of its own inside the room's view); none: made here.
gui::AnyElement control_bar(Shell& shell, const Store& s, const std::string& room, size_t people,
                            const gui::Entity<Core>& core, gui::WeakEntity<Shell> weak_shell, gui::App& app,
                            bool over_app, std::optional<gui::AnyElement> glow) {
  bool en = s.english;
  const auto& t = texts::MainTexts::for_language(en);
  // The bar requires a running voice session: it is dereferenced here and read for the mute,
  // deafen, camera and screen states below.
  const auto& vs = *s.voice_session;
  // The handlers outlive this call inside the element tree, so they capture a weak handle and do
  // not keep Core alive.
  auto weak = core.downgrade();
  // A copy, so one render of the bar draws from a single state of the record. The handlers go back
  // through with_voice_ui and change the live record, not this copy.
  auto v = with_voice_ui([](VoiceUiState& u) { return u; });
  // A direct call's room is told by its id prefix. It gets no room chat button and less space
  // under the bar.
  bool call_room = room.starts_with("call:");
  auto bar = gui::div().id("vr-bar-" + room).flex().flex_row().items_center().gap(6).p(7).rounded_full()
      .bg(hex(0x161618, 0.62f)).border_1().border_color(ui::white_a(0.14f))
      .shadow({ui::black_a(0.45f), {0, 20}, 50, 0})
      .shadow({ui::white_a(0.08f), {0, 1}, 0, 0, true});
  auto mic = round_button("vr-mic", vs.muted ? "mic-off" : "mic", vs.muted ? 1 : 0,
                          std::string(vs.muted ? t.unmute_microphone : t.mute_microphone))
      .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        with_store(a, weak, [](Store& st) { st.toggle_mute(); });
      });
  // The glow is added only while unmuted. A glow made by the caller keeps Core's media from being
  // read here, so a level step does not have to concern whoever renders the bar.
  if (!vs.muted) mic.child(glow ? std::move(*glow) : mic_glow(core.read(app).media));
  if (s.prefs.push_to_talk)
    mic.child(gui::div().id("vr-mic-ptt").absolute().inset(gui::px(0)).rounded_full().border(2)
                  .border_color(hex(0x08EC63)));
  // The caret opens the microphone options at once: no reopen guard, it has no outside close.
  auto caret = ui::tooltip(gui::div().id("vr-caret").w(22).h(46).flex().items_center().justify_center().cursor_pointer()
                               .rounded_tr(23).rounded_br(23)
                               .child(ui::icon("chevron-up", gui::rgb(0xA8A6A0), 14))
                               .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                 // Only the reactions popover is closed by hand. The More and lock
                                 // popovers have already closed by then, because a press on the
                                 // caret is a press outside them.
                                 with_voice_ui([](VoiceUiState& u) {
                                   u.mic_popover_open = !u.mic_popover_open;
                                   u.reactions_popover_open = false;
                                 });
                                 notify_core(a, weak);
                               }),
                           t.voice_video);
  bar.child(gui::div().flex().flex_row().items_center().rounded_full().child(std::move(mic)).child(std::move(caret)));
  bar.child(round_button("vr-deaf", vs.deafened ? "headphone-off" : "headphones", vs.deafened ? 1 : 0,
                         std::string(vs.deafened ? t.undeafen : t.deafen))
                .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                  with_store(a, weak, [](Store& st) { st.toggle_deafen(); });
                }));
  // Shared by the locked camera and screen buttons, which explain the lock instead of acting. When
  // the popover is open, the press closes it first through the outside handler, so the click finds
  // it closed; a click 120 ms after that press fails the guard and the popover stays closed
  // instead of flashing back.
  auto lock_click = [weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
    with_voice_ui([&](VoiceUiState& u) {
      u.lock_popover_open = u.lock_popover_open ? false : guard_passed(u.popover_dismissed_at, a.now());
      u.more_menu_open = u.mic_popover_open = u.reactions_popover_open = false;
    });
    notify_core(a, weak);
  };
  std::string lock_tip(texts::AccountTexts::for_language(en).opens_invite_rooms_up);
  // One answer decides both buttons: either camera and screen sharing both work, or both are drawn
  // locked with the same tip.
  if (camera_allowed(s, room, people)) {
    bar.child(round_button("vr-cam", vs.video ? "video" : "video-off", vs.video ? 2 : 0,
                           vs.video ? (en ? "Turn off camera" : "Desligar câmera") : (en ? "Turn on camera" : "Ligar câmera"))
                  .opacity(s.camera_starting ? 0.6f : 1.f)
                  .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                    with_store(a, weak, [](Store& st) { st.toggle_camera(); });
                  }));
    // Captured by value, so a click does what the button showed when it was drawn. Starting only
    // opens the picker here; the bar itself does not begin a share.
    bool sharing = vs.screen;
    bar.child(round_button("vr-screen", sharing ? "monitor-x" : "monitor-up", sharing ? 2 : 0,
                           sharing ? (en ? "Stop sharing" : "Parar de compartilhar") : (en ? "Share screen" : "Compartilhar tela"))
                  .on_click([weak, sharing](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                    if (sharing) {
                      with_store(a, weak, [](Store& st) { st.stop_screen_share(); });
                      return;
                    }
                    open_share_picker(a, weak);
                  }));
  } else {
    bar.child(locked_avatar("vr-cam", "video-off", lock_tip).on_click(lock_click));
    bar.child(locked_avatar("vr-screen", "monitor-up", lock_tip).on_click(lock_click));
  }
  if (!call_room) {
    bool open = v.room_chat_open;
    std::string tip = std::string(open ? (en ? "Close room chat" : "Fechar chat da sala") : (en ? "Room chat" : "Chat da sala")) +
                      " (Ctrl+Shift+C)";
    auto chat = round_button("vr-chat", "message-square", open ? 2 : 0, tip)
        .on_click([weak, open](const gui::ClickEvent&, gui::Window&, gui::App& a) {
          // Sets the opposite of the drawn state rather than toggling, so two clicks on the same
          // drawn button ask for the same result. Core is upgraded first, and if it is gone the
          // click does nothing.
          if (auto c = weak.upgrade()) set_room_chat_open(a, *c, !open);
        });
    // Zero draws no badge. The badge must be added before the button is moved into the bar below.
    if (uint32_t n = unread_count(s, room))
      chat.child(gui::div().id("vr-chat-badge-" + room).absolute().top(-3).right(-3).child(count_badge(n)));
    bar.child(std::move(chat));
  }
  bar.child(gui::div().w(4));
  bar.child(ui::tooltip(gui::div().id("vr-leave").w(58).h(46).flex_none().rounded_full().bg(hex(kRed))
                            .hover([](gui::StyleEdit& st) { st.bg(hex(0xFF6A63)); }).flex().items_center()
                            .justify_center().cursor_pointer().child(ui::icon("phone-off", gui::white(), 20))
                            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                              // The record belongs to the UI thread and not to a room, so whatever
                              // stays open here would still be open in the next room joined. It is
                              // cleared before the Store leaves the session.
                              with_voice_ui([](VoiceUiState& u) {
                                u.mic_popover_open = u.reactions_popover_open = u.side_panel_open = false;
                                u.room_chat_open = u.more_menu_open = u.lock_popover_open = false;
                              });
                              with_store(a, weak, [](Store& st) { st.leave_voice(false); });
                            }),
                        texts::MainTexts::for_language(en).leave));
  bar.child(round_button("vr-more", "ellipsis", v.more_menu_open ? 2 : 0, std::string(texts::AccountTexts::for_language(en).more))
                .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                  with_voice_ui([&](VoiceUiState& u) {
                    // Same order as the lock button: an open menu closes, and a closed one opens
                    // only if no outside press closed a popover in the last 300 ms.
                    u.more_menu_open = u.more_menu_open ? false : guard_passed(u.popover_dismissed_at, a.now());
                    u.reactions_popover_open = u.mic_popover_open = u.lock_popover_open = false;
                  });
                  notify_core(a, weak);
                }));
  (void)app;
  auto wrap = gui::div().relative().flex().flex_col().items_center().pb(call_room ? 16 : 26).child(std::move(bar));
  // Each popover stops the presses and clicks inside it (a row's click went on to the tile's
  // name under it, which opened that person's profile); the More and lock popovers close on a
  // press outside and record when, so the press that lands on their own button does not
  // reopen them.
  auto popover = [&](std::string id, float pull_left, gui::Div content, bool outside_close) {
    // Placed from the middle of the bar's wrapper and then pulled left by a fixed amount: with 170
    // the left edge lies 170 px left of the middle, which centres a box 340 px wide. A popover
    // whose width changes needs its pull changed too.
    auto box = gui::div().absolute().bottom(92).left(gui::pct(50)).ml(-pull_left).child(
        ui::slide_in(id + "-in", 200, gui::div().id(id).child(std::move(content))
                                          .on_mouse_down(gui::MouseButton::Left,
                                                         [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
                                                           w.stop_propagation();
                                                         })
                                          .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) {
                                            w.stop_propagation();
                                          }),
                     6));
    // The microphone and reactions popovers pass false: a press elsewhere leaves them open, and it
    // is the bar's own handlers that close them.
    if (outside_close)
      box.on_mouse_down_out([weak](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
        bool closed = with_voice_ui([&](VoiceUiState& u) {
          bool any = u.more_menu_open || u.lock_popover_open;
          u.more_menu_open = u.lock_popover_open = false;
          // Stamped only when this press really closed something. A press that finds both flags
          // already down neither moves the guard's start nor notifies Core.
          if (any) u.popover_dismissed_at = a.now();
          return any;
        });
        if (closed) notify_core(a, weak);
      });
    // The popovers open over the room's app stage: its view hides under them. The report is
    // made after each frame's paint, which a kept page does not run: only with a stage.
    return over_app ? webview::occluding(std::move(box)) : gui::AnyElement(std::move(box));
  };
  if (v.mic_popover_open) wrap.child(popover("vr-micpop", 170, mic_popover_content(s, core, weak_shell), false));
  if (v.reactions_popover_open) wrap.child(popover("vr-reactpop", 238, reactions_popover_content(s, core), false));
  if (v.more_menu_open)
    wrap.child(popover("vr-morepop", 125, more_menu_rows(shell, s, room, core, weak_shell), true));
  if (v.lock_popover_open) wrap.child(popover("vr-lockpop", 160, lock_popover_content(s, core), true));
  return wrap;
}

gui::AnyElement header_chips(const Core& k, const VoiceRoomProps& p, bool in_room, bool narrow, gui::App& app,
                             const gui::Entity<Core>& core) {
  // `in_room` may be true only with a voice session, which is dereferenced for its join time. The
  // focus chip further down does not depend on it, so people outside the room see the countdown
  // too.
  const Store& s = *k.store;
  bool en = s.english;
  auto row = gui::div().flex().flex_row().items_center().gap(6).flex_none();
  if (in_room) {
    gui::Instant now = app.now();
    bool ready = s.gateway_state == GatewayState::ready;
    auto since = s.voice_session->joined_at;
    // A gateway that is not ready counts at once, while media gets five seconds from joining to
    // connect. Three seconds after joining without media the chip still shows 00:03; after more
    // than five it says reconnecting.
    bool reconnecting = !ready || (!k.media.connected && now - since > std::chrono::seconds(5));
    std::optional<gui::Instant> slow_since;
    // The link counts as slow once round trips have stayed above 400 ms for more than five
    // seconds. The start is kept in the UI record because it must survive from render to render.
    // One reading of 400 or less, or none at all, clears it and the wait begins anew.
    bool slow = with_voice_ui([&](VoiceUiState& v) {
      if (k.media.rtt_ms && *k.media.rtt_ms > 400) {
        if (!v.slow_link_since) v.slow_link_since = now;
        slow_since = v.slow_link_since;
        return now - *v.slow_link_since > std::chrono::seconds(5);
      }
      v.slow_link_since.reset();
      return false;
    });
    // The notices come five seconds on: the ticker wakes then, not at its next second.
    constexpr auto kJustAfter = std::chrono::nanoseconds(1);
    // The tests above use a strict "more than five seconds", so at exactly five they are still
    // false. The extra nanosecond makes the wake land where the notice is due; without it the
    // chips could be drawn once too early and keep the old text.
    if (!reconnecting && !k.media.connected) clock_text_changes_at(app, since + std::chrono::seconds(5) + kJustAfter);
    if (!slow && slow_since) clock_text_changes_at(app, *slow_since + std::chrono::seconds(5) + kJustAfter);
    auto chip = room_chip("vr-chip");
    if (reconnecting) {
      // Its own view: its paint frames would render the chips and the room around them.
      chip.child(ui::spinner_view("vr-chip-spin", 11)).child(en ? "Reconnecting…" : "Reconectando…");
    } else if (slow) {
      chip.child(ui::icon("wifi-off", gui::rgb(0xFFC88A), 13)).child(en ? "Unstable connection" : "Conexão instável");
    }
    if (dev_switch() && k.media.rtt_ms)
      chip.child(gui::div().text_color(ui::white_a(0.58f)).child(std::to_string(*k.media.rtt_ms) + " ms"));
    if (!reconnecting) {
      // Whole seconds, rounded down, and never below zero even if the join time lies ahead of
      // `now`.
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
      chip.child(steady_time_text(call_time_text(std::max<int64_t>(0, secs)), 12.5f, 500).id("vr-time")
                     .text_color(ui::white_a(0.96f)));
      // The next change is counted from the join time and not from `now`, so late renders do not
      // add up. At 65.4 s the text is 01:05 and the wake is set for 66 s.
      clock_text_changes_at(app, since + std::chrono::seconds(std::max<int64_t>(0, secs) + 1));
    }
    row.child(std::move(chip));
    if (auto playing = radio_now_playing(s, p.id)) {
      auto weak = core.downgrade();
      const float max_w = narrow ? 130 : 220;
      // The "x" turns the room's radio and ambience off; the click stays on it.
      auto off = gui::div().id("vr-radio-off").size(gui::px(20)).flex_none().rounded_full().flex().items_center()
                     .justify_center().cursor_pointer().hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.14f)); })
                     .child(ui::icon("x", ui::white_a(0.86f), 12))
                     .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       // The button sits inside the radio chip, whose own click opens the side
                       // panel's radio tab; without this, turning the sound off would open that
                       // panel as well.
                       w.stop_propagation();
                       with_store(a, weak, [](Store& st) { turn_off_room_sound(st); });
                     });
      row.child(room_chip("vr-radio-chip").cursor_pointer()
                    .child(ui::icon("music-2", ui::white_a(0.86f), 13))
                    .child(gui::div().max_w(max_w).truncate().child(*playing))
                    .child(ui::tooltip(std::move(off), en ? "Turn off" : "Desligar"))
                    .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      if (auto c = weak.upgrade()) toggle_side_panel(a, *c, SidePanelTab::radio);
                    }));
    }
  }
  auto st = s.frames.rooms.find(p.id);
  if (auto focus = focus_timer(st == s.frames.rooms.end() ? nullptr : &st->second)) {
    // The start is in server time, so it is compared with the Store's estimate of the server's
    // clock and not the local one. A finished timer stays at zero and the chip shows 00:00.
    int64_t remaining = std::max<int64_t>(0, focus->started_at + focus->duration_ms - s.server_now_ms());
    char buf[32];
    // Minutes are not folded into hours: 3,725,000 ms left reads 62:05.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(remaining / 60000), (long long)(remaining % 60000 / 1000));
    // The text rounds down, so it changes just after the remainder passes a whole second. With
    // 65,300 ms left it reads 01:05, and 301 ms later 64,999 ms are left and it reads 01:04. At
    // zero no wake is asked for, as nothing changes any more.
    if (remaining > 0) clock_text_changes_at(app, app.now() + std::chrono::milliseconds(remaining % 1000 + 1));
    // The elapsed share of the bar's 96 px: with 375,000 of 1,500,000 ms left it is 0.75, so 72 px
    // are filled. The clamp keeps a timer that starts in the future at an empty bar.
    float done = std::clamp(1.f - float(remaining) / float(focus->duration_ms), 0.f, 1.f);
    row.child(gui::div().id("vr-focus").h(28).px(11).rounded_full().bg(ui::black_a(0.35f)).border_1()
                  .border_color(ui::white_a(0.14f)).flex().flex_row().items_center().gap(7).text_size(12.5f)
                  .font_weight(500).text_color(ui::white_a(0.78f))
                  .child(ui::clock_icon(hex(kLime), 12))
                  .child(gui::div().flex().flex_col().gap(2)
                             .child(gui::div().flex().flex_row().gap(4)
                                        .child(steady_time_text(std::string(buf), 12.5f, 600).font_weight(600).text_color(hex(kLime)))
                                        .child(en ? "left" : "restantes"))
                             .child(gui::div().w(96).h(2).rounded_full().bg(ui::white_a(0.12f))
                                        .child(gui::div().h_full().w(96 * done).rounded_full().bg(hex(kLime))))));
  }
  return row;
}

gui::AnyElement empty_room(const Store& s, const VoiceRoomProps& p, bool alone, const gui::Entity<Core>& core,
                           size_t people) {
  bool en = s.english;
  auto weak = core.downgrade();
  auto col = gui::div().id("vr-empty").flex().flex_col().items_center().gap(12).text_color(ui::white_a(0.86f));
  // Three cases follow: nobody in the room gives one line of text, people without the user being
  // alone give an empty column, and the user alone gets a way to bring others in.
  if (people == 0) {
    col.child(gui::div().text_size(15).child(std::string(texts::MainTexts::for_language(en).nobody_here_yet_jump)));
    return col;
  }
  if (!alone) return col;
  auto found = s.find_channel(p.id);
  // A channel that is not found counts as not hosted, so it takes the branch with the link and
  // never reaches the call-in.
  bool hosted = found && found->first->hosted;
  if (!hosted) {
    std::string link = ui::site_url(en) + "/fanu";
    col.child(gui::div().text_size(20).font_weight(700).child(en ? "Bring people in." : "Chame a galera."))
        .child(gui::div().text_size(14).text_color(ui::white_a(0.72f))
                   .child(en ? "Send the link to whoever you want here." : "Mande o link para quem você quer aqui."))
        .child(ui::icon_label_button("vr-copy-link", ui::ButtonKind::Light, "link", 14, en ? "Copy link" : "Copiar link")
                   .h(36).px(16)
                   .on_click([weak, link](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     // The link is captured by value because the local string is gone by the time
                     // of the click. The toast shows the same text that went to the clipboard.
                     a.write_clipboard(link);
                     with_store(a, weak, [&](Store& st) {
                       ui::ask_sfx(st, 3);
                       st.push_toast(st.english ? "Invite link copied" : "Link do convite copiado", link);
                     });
                   }));
    return col;
  }
  auto members = s.callable_members(p.id);
  auto faces = gui::div().flex().flex_row().items_center();
  if (members.empty())
    faces.child(gui::div().text_size(14).text_color(ui::white_a(0.72f))
                    .child(en ? "Nobody's online right now." : "Ninguém online agora."));
  // At most four faces are drawn, however many can be called. Those after the first overlap by 8
  // px, so four faces of 28 px take 28 + 3 × 20 = 88 px.
  for (size_t i = 0; i < members.size() && i < 4; ++i) {
    auto c = s.user(members[i]);
    ui::AvatarSpec face = ui::card_avatar(c, 28);
    face.ring_color = 0x141414;
    face.ring = true;
    faces.child(gui::div().ml(i ? -8.f : 0.f).child(ui::avatar(std::move(face))));
  }
  bool called = s.room_call_recent(p.id);
  auto call = ui::icon_label_button("vr-call-in", ui::ButtonKind::Light, called ? "check" : "phone", 15,
                                    called ? (en ? "Called" : "Chamados") : (en ? "Call them in" : "Chamar"))
                  .h(36).px(16);
  // After a recent call the button only reports it and has no click handler, so the room cannot be
  // called again from here until the Store no longer counts the call as recent. The id is copied
  // because `p` is a reference that ends with the render.
  if (!called)
    call.on_click([weak, room = p.id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      with_store(a, weak, [&](Store& st) { st.room_call(room); });
    });
  col.child(std::move(faces)).child(std::move(call));
  return col;
}

// `picture`: the preview's picture made by the caller (the room's own view); none: made here.
gui::AnyElement own_share_card(const Store& s, const gui::Entity<Core>& core, std::optional<gui::AnyElement> picture) {
  bool en = s.english;
  auto weak = core.downgrade();
  auto preview = gui::div().w(132).h(82.5f).rounded(10).bg(gui::black()).overflow_hidden();
  // A picture from the caller wins. Otherwise the engine's latest local screen frame is drawn, and
  // while there is none the box stays black at its fixed size, so the card does not jump when the
  // first frame arrives.
  if (picture) {
    preview.child(std::move(*picture));
  } else if (auto f = s.engine().shared()->video.local_frame(video::VideoSource::screen)) {
    preview.child(gui::img(video::video_tile(video::kSelfKey, video::VideoSource::screen, f, false)).size_full().contain());
  }
  std::string line;
  // The height comes from the first layer the sender reports, for example "1080p · " before the
  // viewer text. Without stats, or with a height of 0, the prefix is left out and the line holds
  // only the viewers.
  if (auto stats = s.engine().shared()->video.sender_stats(video::VideoSource::screen); stats && stats->layers[0].height)
    line = std::to_string(stats->layers[0].height) + "p · ";
  // Zero viewers has wording of its own; from one up, the text table forms the phrase for the
  // number and language.
  uint32_t viewers = uint32_t(s.screen_watchers.size());
  line += viewers == 0 ? (en ? "nobody watching right now" : "ninguém assistindo agora")
                       : texts::watching_count_text(viewers, texts::lang_of(en));
  return gui::div().id("ss-card").flex().flex_row().items_center().gap(14).p(12).rounded(16)
      .bg(hex(0x191918, 0.9f)).border_1().border_color(ui::white_a(0.10f))
      .child(std::move(preview))
      .child(gui::div().flex().flex_col().gap(4).text_color(hex(kText))
                 .child(gui::div().flex().flex_row().gap(8).items_center().child(live_badge(en))
                            .child(gui::div().text_size(14).font_weight(600)
                                       .child(en ? "You are sharing your screen" : "Você está mostrando a tela")))
                 .child(gui::div().text_size(12.5f).text_color(hex(0xA8A6A0)).child(line)))
      .child(ui::button("ss-stop", ui::ButtonKind::Outline, en ? "Stop sharing" : "Parar de compartilhar")
                 .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_store(a, weak, [](Store& st) { st.stop_screen_share(); });
                 }));
}

}  // namespace zuna::voice::room_page
