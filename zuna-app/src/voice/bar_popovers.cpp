/*
 * Builds what the room bar's popovers show from the store as it stands at render time, and wires
 * each button to the change it makes. Handlers outlive the render, so they carry weak handles and
 * copied values instead of references into the store. Store changes go through with_store or a
 * Core update, while the open/closed flags sit in the per-thread VoiceUiState and are set in their
 * own short step before the Shell or Core is entered. The small rule functions (cheers_ready,
 * poll_menu_row, apps_panel_shown) decide what is dimmed, listed or marked, and apps_panel_shown
 * also writes as it reads.
 */
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/voice/bar_popovers.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/shell/modal.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

using shell::with_store;

namespace {

constexpr uint32_t kLime = 0xDBFF5A;

// The strings are what react_voice receives on a click, and the index is only the button's id
// suffix (vr-re-0 for the first). Some entries are more than one code point, so they are kept as
// strings and not as single characters.
constexpr std::array<std::string_view, 8> kQuickEmojis{"👏", "🔥", "😂", "😮", "❤️", "🚀", "🎉", "🇧🇷"};

gui::Svg row_icon(std::string_view name) { return ui::icon(name, ui::white_a(0.86f), 18); }

}  // namespace

// A row keeps its height: the popovers hang from an inset that leaves no room under them, and a
// column laid out in no room shrinks its rows to their text.
gui::Div menu_item(std::string id, gui::AnyElement icon, std::string label, bool dot) {
  // The icon is centred in a fixed 20 px box whatever its own size, so labels line up from row to
  // row: 10 padding + 20 box + 12 gap puts the text at 42 px.
  auto row = gui::div().id(std::move(id)).w_full().h(40).flex_none().rounded(10).px(10).flex().flex_row().items_center().gap(12)
      .text_size(14).font_weight(500).text_color(ui::white_a(0.96f)).cursor_pointer()
      .hover([](gui::StyleEdit& st) { st.bg(ui::white_a(0.08f)); })
      .child(gui::div().size(20).flex_none().flex().items_center().justify_center().child(std::move(icon)))
      .child(gui::div().flex_grow().child(std::move(label)));
  // The label's flex_grow takes the free width, which pushes the dot to the right end of the row.
  if (dot) row.child(gui::div().size(6).flex_none().rounded_full().bg(gui::rgb(kLime)));
  return row;
}

// Works out the budget for this moment without writing it back: the tokens stored at the last
// refill plus what the time since then has earned. The answer is only as fresh as the call, so a
// dimmed row brightens on a later render.
bool cheers_ready(const store::Live& live, Instant now) {
  if (!live.reaction_refill_at) return true;
  // A clock reading at or before the recorded refill counts as no time passed, so the elapsed part
  // can't take tokens away.
  double secs = now > *live.reaction_refill_at
                    ? std::chrono::duration<double>(now - *live.reaction_refill_at).count()
                    : 0.0;
  // Two tokens come back every three seconds. From 0 tokens, 1 s gives 0.67 (not ready) and 2 s
  // gives 1.33 (ready). The min keeps a long pause from counting for more than a full bucket.
  return std::min(live.reaction_tokens + secs * 2.0 / 3.0, store::kReactionBucket) >= 1.0;
}

// A host with no poll or a closed one gets "new poll"; a host with an open poll gets the plain
// row. Others get the plain row whenever the room has a poll, open or closed, and no row when it
// has none.
PollMenuRow poll_menu_row(const Store& s, const std::string& room) {
  auto host = s.live.poll_hosts.find(room);
  // A room missing from the map and a room mapped to false both mean the user may not start a
  // poll.
  bool may_start = host != s.live.poll_hosts.end() && host->second;
  const store::LivePoll* current = s.room_poll(room);
  PollMenuRow r;
  r.new_poll = may_start && (!current || !current->open);
  r.shown = r.new_poll || current != nullptr;
  return r;
}

// Inputs are cleared first and the store's open flag is set last, so the composer doesn't appear
// with the previous poll's text in it.
void open_poll_composer(Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  bool en = shell.core().read(app).store->english;
  auto& pc = shell.poll_composer;
  // Only two options show at first, but the loop below resets every option input, so text typed in
  // a third one earlier doesn't come back when that option is shown again.
  pc.shown_options = 2;
  auto reset = [&](const gui::Entity<gui::TextInput>& in, std::string placeholder) {
    // An input handle may still be empty; it is skipped and the others are reset all the same.
    if (!in) return;
    in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
      // Replacing the whole range, from 0 to the text's size, with nothing is how the field is
      // emptied.
      t.replace_range(0, t.text().size(), "", tcx);
      t.set_placeholder(std::move(placeholder), tcx);
    });
  };
  reset(pc.question_input, en ? "What does the room want to know?" : "O que a sala quer saber?");
  // Indexes start at 0 and the labels at 1, so option_inputs[0] reads "Option 1".
  for (size_t i = 0; i < pc.option_inputs.size(); ++i)
    reset(pc.option_inputs[i], (en ? "Option " : "Opção ") + std::to_string(i + 1));
  shell.core().update(app, [](Core& k, gui::Context<Core>& kcx) {
    k.store->live.poll_composer_open = true;
    // An error left by an earlier attempt would otherwise show up in the fresh composer.
    k.store->live.poll_error.reset();
    kcx.notify();
  });
}

// This is a read that also repairs: the AND of both flags is written back to both. If the side
// panel cleared the voice views' mirror while the Shell's flag was still true, the result is false
// and the Shell's flag drops too. It can close the panel but can't open it, so opening has to set
// both flags.
bool apps_panel_shown(Shell& shell) {
  bool open = shell.apps_ui.panel_open && apps_ui().apps_panel_open;
  shell.apps_ui.panel_open = apps_ui().apps_panel_open = open;
  return open;
}

// Content of the microphone popover: the noise switch, the two input modes and a link to the voice
// settings page. The switch and the modes write the preference and the engine's shared state in
// the same step, so what is saved and what the audio side reads stay equal.
gui::Div mic_popover_content(const Store& s, const gui::Entity<Core>& core, gui::WeakEntity<Shell> shell) {
  bool en = s.english;
  auto weak = core.downgrade();
  // The numeric value matters: 2 is treated as Noise::Off here, and the same number is what goes
  // to the engine's noise_mode. Reordering the enum would break both.
  uint8_t noise = static_cast<uint8_t>(s.prefs.noise);
  bool ptt = s.prefs.push_to_talk;
  auto noise_switch = ui::toggle_switch("vr-noise", noise != 2)
      .on_click([weak, noise](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        // From light suppression the switch goes off; back on it is always the full one.
        with_store(a, weak, [noise](Store& st) {
          // The choice depends on the mode captured at render. Any mode other than 2 goes to Off,
          // and 2 goes to Strong, so a lighter mode is not restored by switching off and on again.
          st.prefs.noise = noise != 2 ? Noise::Off : Noise::Strong;
          st.engine().shared()->noise_mode.store(static_cast<uint8_t>(st.prefs.noise));
          st.mark_prefs_changed();
          ui::ask_sfx(st, 18);
        });
      });
  auto modes = gui::div().flex().flex_row().gap(2).p(4).rounded(12).bg(gui::rgb(0x191918)).border_1()
      .border_color(ui::white_a(0.06f));
  for (int i = 0; i < 2; ++i) {
    // Segment 0 stands for voice activity and segment 1 for push to talk. Comparing with the
    // current preference lights exactly one of them.
    bool value = i == 1, on = value == ptt;
    auto seg = gui::div().id("vr-mode-" + std::to_string(i)).h(32).px(14).rounded(9).flex().items_center()
        .text_size(14).font_weight(500).cursor_pointer()
        .text_color(on ? gui::rgb(0x0D0D0C) : gui::rgb(0xA8A6A0))
        .child(std::string(value ? texts::MainTexts::for_language(en).push_talk : texts::MainTexts::for_language(en).voice_activity))
        .on_click([weak, value](const gui::ClickEvent&, gui::Window&, gui::App& a) {
          with_store(a, weak, [value](Store& st) {
            // The saved preference and the engine's ptt_state must change together; with only the
            // first, the segment would light up while the engine kept its old value.
            st.prefs.push_to_talk = value;
            st.engine().shared()->ptt_state.store(value ? 1 : 0);
            st.mark_prefs_changed();
            ui::ask_sfx(st, 18);
          });
        });
    if (on) seg.bg(gui::rgb(0xF4F4F5));
    modes.child(std::move(seg));
  }
  auto vv = gui::div().id("vr-vv").mt(10).w_full().flex().flex_row().items_center().gap(8).py(8).px(10).rounded(10)
      .text_size(13).text_color(gui::rgb(0xA8A6A0)).cursor_pointer()
      .hover([](gui::StyleEdit& st) { st.text_color(gui::rgb(0xF3F2EF)); })
      .child(ui::icon("settings-2", gui::rgb(0xA8A6A0), 15)).child(std::string(texts::MainTexts::for_language(en).voice_video))
      .on_click([shell](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        // The popover is closed in a separate step, so the voice state is no longer borrowed when
        // the Shell opens the modal and whatever runs there can use it.
        with_voice_ui([](VoiceUiState& v) { v.mic_popover_open = false; });
        shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
          sh.open_modal(Modal::Settings{kSettingsVoicePage}, w, c);
        });
      });
  return gui::div().w(330).p(14).rounded(18).bg(gui::rgb(0x282826)).border_1().border_color(ui::white_a(0.10f))
      .shadow({ui::black_a(0.55f), {0, 24}, 60, 0}).flex().flex_col()
      .child(gui::div().flex().flex_row().items_center().justify_between().gap(12)
                 .child(gui::div().text_size(13.5f).text_color(gui::rgb(0xF3F2EF))
                            .child(en ? "Remove background noise" : "Remover ruído de fundo"))
                 .child(std::move(noise_switch)))
      .child(gui::div().mt(14).mb(8).child(ui::section_label(std::string(texts::MainTexts::for_language(en).input_mode))))
      .child(std::move(modes))
      .child(std::move(vv));
}

// Content of the reactions popover: a row of cheers above a row of quick emojis. Neither kind of
// click clears the popover's open flag here, so the user can send several in a row.
gui::Div reactions_popover_content(const Store& s, const gui::Entity<Core>& core) {
  bool en = s.english;
  auto weak = core.downgrade();
  // Readiness is worked out once for the whole row, because the cheers share one budget.
  bool ready = cheers_ready(s.live, s.clock().now());
  auto lang = texts::lang_of(en);
  auto cheers = gui::div().flex().flex_row().gap(2);
  const auto cheers_table = store::room_keys();
  for (size_t i = 0; i < cheers_table.size(); ++i) {
    const auto& c = cheers_table[i];
    auto button = gui::div().id("vr-mascot-" + std::to_string(i)).size(44).rounded(12).flex().items_center()
        .justify_center().cursor_pointer().hover([](gui::StyleEdit& st) { st.bg(gui::rgb(0x32322F)); })
        .child(gui::img(ui::art_crop_path(c.art)).size(34).rounded_full())
        .on_click([weak, key = std::string(c.id)](const gui::ClickEvent&, gui::Window&, gui::App& a) {
          with_store(a, weak, [&](Store& st) { st.room_key_action(key); });
        });
    // Not ready changes only the opacity and the tooltip; the click handler is attached in both
    // cases.
    if (!ready) button.opacity(0.4f);
    cheers.child(ui::tooltip(std::move(button), ready ? std::string(texts::cheer_label(c.id, lang))
                                                       : std::string(en ? "Wait a moment" : "Espere um instante")));
  }
  auto emojis = gui::div().flex().flex_row().gap(2);
  for (size_t i = 0; i < kQuickEmojis.size(); ++i)
    emojis.child(gui::div().id("vr-re-" + std::to_string(i)).size(44).rounded(12).flex().items_center()
                     .justify_center().cursor_pointer().text_size(24)
                     .hover([](gui::StyleEdit& st) { st.bg(gui::rgb(0x32322F)); })
                     .child(std::string(kQuickEmojis[i]))
                     .on_click([weak, e = std::string(kQuickEmojis[i])](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                       with_store(a, weak, [&](Store& st) { st.react_voice(e); });
                     }));
  return gui::div().p(8).rounded(18).bg(gui::rgb(0x282826)).border_1().border_color(ui::white_a(0.10f))
      .shadow({ui::black_a(0.55f), {0, 24}, 60, 0}).flex().flex_col().gap(6)
      .child(std::move(cheers))
      .child(gui::div().h(1).mx(4).bg(ui::white_a(0.08f)))
      .child(std::move(emojis));
}

// Builds the More menu from top to bottom: reactions, poll, the side panel's three tabs, the apps
// panel and, for an account in a room that is not a call, the report row. The poll and report rows
// appear only when their conditions hold.
gui::Div more_menu_rows(Shell& shell, const Store& s, const std::string& room, const gui::Entity<Core>& core,
                        gui::WeakEntity<Shell> weak_shell) {
  bool en = s.english;
  auto weak = core.downgrade();
  // Both values are copied out at once so the voice state is not held while the rows are built,
  // since later steps read per-thread voice state again.
  auto v = with_voice_ui([](VoiceUiState& u) { return std::pair{u.side_panel_open, u.side_panel_tab}; });
  auto rows = gui::div().w_full().flex().flex_col();
  rows.child(menu_item("mm-react", ui::add_reaction_icon(ui::white_a(0.86f), 18), std::string(texts::MainTexts::for_language(en).reactions), false)
                 .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   // One popover replaces the other: the menu's flag drops in the same step that
                   // raises the reactions flag, so they aren't both open.
                   with_voice_ui([](VoiceUiState& u) {
                     u.more_menu_open = false;
                     u.reactions_popover_open = true;
                   });
                   // Nothing in the store changes. The flags above belong to no entity and notify
                   // nobody, so this empty update is what gets the views to draw again.
                   with_store(a, weak, [](Store&) {});
                 }));
  PollMenuRow poll = poll_menu_row(s, room);
  if (poll.shown)
    rows.child(menu_item("mm-poll", row_icon("message-circle-question"),
                         poll.new_poll ? (en ? "New poll" : "Nova enquete") : (en ? "Poll" : "Enquete"), false)
                   .on_click([weak_shell, room, fresh = poll.new_poll](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     with_voice_ui([](VoiceUiState& u) { u.more_menu_open = false; });
                     weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
                       // Whether this is a new poll was decided at render, so the click does what
                       // the row's label said.
                       if (fresh) return open_poll_composer(sh, c);
                       // The poll is looked up again at the click, since it may be gone by then.
                       // Its id is taken out of `keyed`, and then both the Shell and the Core are
                       // notified so that views following either one draw again.
                       if (const auto* p = sh.core().read(a).store->room_poll(room)) sh.poll_composer.keyed.erase(p->id);
                       c.notify();
                       sh.core().update(a, [](Core&, gui::Context<Core>& kc) { kc.notify(); });
                     });
                   }));
  // The three side panel rows differ only in icon, label, tab and dot. Their clicks go through
  // toggle_side_panel, which needs a live Core, so nothing happens once the Core is gone.
  auto tab_row = [&](std::string id, std::string_view icon, std::string label, SidePanelTab tab, bool dot) {
    rows.child(menu_item(std::move(id), row_icon(icon), std::move(label), dot)
                   .on_click([weak, tab](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     if (auto c = weak.upgrade()) toggle_side_panel(a, *c, tab);
                   }));
  };
  auto [panel_open, tab] = v;
  tab_row("mm-board", "audio-lines", en ? "Soundboard" : "Sons da Fanu", SidePanelTab::soundboard,
          panel_open && tab == SidePanelTab::soundboard);
  // With the panel open, the dot means "this tab is selected"; with it closed, it means "a radio
  // is playing in this room". With a radio playing and the panel open on Focus, the dot is on
  // Focus and not on Radio.
  bool radio_dot = panel_open ? tab == SidePanelTab::radio : radio_now_playing(s, room).has_value();
  tab_row("mm-radio", "music-2", en ? "Radio" : "Rádio", SidePanelTab::radio, radio_dot);
  tab_row("mm-focus", "clock-3", en ? "Focus" : "Foco", SidePanelTab::focus, panel_open && tab == SidePanelTab::focus);
  rows.child(menu_item("mm-apps", row_icon("layout-grid"), en ? "Apps in the room" : "Apps na sala",
                       apps_panel_shown(shell))
                 .on_click([weak_shell](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
                     // The state is read again at the click and not captured at render, so a panel
                     // closed in the meantime by another toggle is opened and not closed a second
                     // time.
                     bool opening = !apps_panel_shown(sh);
                     // Both records are written together; if only one were true, the next
                     // apps_panel_shown call would close the panel again.
                     sh.apps_ui.panel_open = apps_ui().apps_panel_open = opening;
                     with_voice_ui([&](VoiceUiState& u) {
                       u.more_menu_open = false;
                       // The side panel and the room chat give way only when the apps panel opens.
                       // Closing it leaves them as they are and does not bring them back.
                       if (opening) u.side_panel_open = u.room_chat_open = false;
                     });
                     c.notify();
                     sh.core().update(a, [&](Core& k, gui::Context<Core>& kc) {
                       ui::ask_sfx(*k.store, opening ? 15 : 16);
                       kc.notify();
                     });
                   });
                 }));
  const auto& acc = s.account;
  // Reporting needs a signed-in account with its info loaded, and a room whose id doesn't start
  // with "call:".
  if (acc.account_info && acc.account && !room.starts_with("call:")) {
    const std::string report_room(texts::AccountTexts::for_language(en).report_room);
    // The generic label is a fallback for a room that find_channel can't resolve. Otherwise it is
    // replaced below by the channel and community names joined with " · ".
    account::ReportTarget target{"room", room, std::nullopt, report_room};
    if (auto found = s.find_channel(room)) {
      const auto* community = found->first;
      const auto* channel = found->second;
      std::string name(store::official_channel_name(channel->id, en).value_or(channel->name));
      target.label = name + " · " + store::builders_display_name(community->id, community->name, en);
    }
    rows.child(gui::div().h(1).flex_none().mx(8).my(4).bg(ui::white_a(0.08f)));
    rows.child(menu_item("mm-report", row_icon("flag"), report_room, false)
                   .on_click([weak, target](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     with_voice_ui([](VoiceUiState& u) { u.more_menu_open = false; });
                     with_store(a, weak, [&](Store& st) {
                       store::with_account(st, [&](account::AccountState& as, account::AccountHost& h) {
                         account::begin_report(as, h, target);
                       });
                     });
                   }));
  }
  return gui::div().w(250).p(6).rounded(16).bg(gui::rgb(0x151413).alpha(0.86f)).border_1()
      .border_color(ui::white_a(0.14f)).shadow({ui::black_a(0.38f), {0, 24}, 64, 0})
      .shadow({ui::black_a(0.20f), {0, 2}, 6, 0}).shadow({ui::white_a(0.08f), {0, 1}, 0, 0, true})
      .child(std::move(rows));
}

// Explains why camera and screen are locked. Without an account the popover is the text alone,
// with no button.
gui::Div lock_popover_content(const Store& s, const gui::Entity<Core>& core) {
  bool en = s.english;
  auto weak = core.downgrade();
  auto col = gui::div().w(320).p(16).rounded(16).bg(gui::rgb(0x151413).alpha(0.86f)).border_1()
      .border_color(ui::white_a(0.14f)).shadow({ui::black_a(0.38f), {0, 24}, 64, 0})
      .shadow({ui::white_a(0.08f), {0, 1}, 0, 0, true}).flex().flex_col().gap(12)
      .child(gui::div().text_size(14).line_height(20).text_color(ui::white_a(0.86f))
                 .child(en ? "In protected mode, camera and screen are for invite rooms with up to 10 people."
                           : "No modo protegido, câmera e tela ficam para salas de convite com até 10 pessoas."));
  // Only an account can be verified.
  if (s.account.account)
    col.child(gui::div().flex().flex_row().child(
        ui::button("vr-verify", ui::ButtonKind::Light, en ? "Verify age" : "Verificar idade").h(36).px(14)
            .text_size(13.5f)
            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
              // The popover closes before the verification starts, so the two are not shown on top
              // of each other.
              with_voice_ui([](VoiceUiState& u) { u.lock_popover_open = false; });
              with_store(a, weak, [](Store& st) { modals::start_age_verification(st); });
            })));
  return col;
}

}  // namespace zuna::voice
