/*
 * Builds the settings modal, a menu beside a scrolling body chosen by page number, along with the
 * Sounds, Connection and Privacy pages. The Profile, Account and App pages and the visibility part
 * of Privacy are called through settings_slots(), so those slots must be filled before they are
 * drawn. Pages read the store through the core entity while drawing and change it from click
 * handlers inside with_store. Sound and notification switches write the prefs and then mark them
 * changed, whereas privacy controls go through the account setting calls, which may refuse.
 */
#include "zuna-app/src/modals/settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "gui/src/window.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/privacy.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/slider.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/store/sounds.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-media/src/sfx/play.hpp"

namespace zuna::modals {

namespace {

using shell::with_store;
constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};  // #08EC63

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

gui::Div divider() { return gui::div().w_full().h(gui::px(1)).mt(gui::px(14)).mb(gui::px(10)).bg(ui::white_a(0.06f)); }

// Thousands grouped with "." in Portuguese and "," in English.
std::string grouped(uint64_t n, bool en) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before digit i when the digits left are a multiple of three. 1234567 has
    // seven digits, so it gets one at i = 1 (six left) and one at i = 4 (three left): 1.234.567.
    // The i > 0 test keeps a number such as 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(en ? ',' : '.');
    out.push_back(digits[i]);
  }
  return out;
}

// `shown` marks the row of the page being drawn: it gets a fixed fill, and just the other rows
// react to hovering.
gui::Div menu_row(const MenuItem& item, bool shown, bool en, gui::WeakEntity<Shell> weak) {
  const std::string icon(item.icon);
  const gui::Hsla tint = shown ? ui::text_primary : ui::text_muted;
  auto row = gui::div()
                 .id("st-" + icon)
                 .w_full()
                 .h(gui::px(38))
                 .px(gui::px(10))
                 .rounded(10)
                 .flex_row()
                 .items_center()
                 .gap(gui::px(10))
                 .cursor_pointer()
                 .text_size(14)
                 .text_color(tint)
                 .child(ui::icon(icon, tint, 16))
                 .child(std::string(en ? item.en : item.pt));
  if (shown) {
    row.bg(ui::white_a(0.08f));
  } else {
    row.hover([](gui::StyleEdit& s) { s.bg(ui::white_a(0.04f)).text_color(ui::text_primary); });
  }
  // Copied for the handler, because `item` belongs to a list that lives only while the menu is
  // being built.
  const uint8_t page = item.page;
  return std::move(row).on_click([weak, page](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    weak.update(app, [page](Shell& s, gui::Context<Shell>& c) { select_settings_page(s, page, c); });
  });
}

gui::Div page_title(std::string text, float below) { return ui::title(std::move(text), 22).mb(gui::px(below)); }

// Passes `act` the value the switch was drawn with, not the wanted one, and the callbacks negate
// it themselves. Two clicks before the next render therefore write the same value twice instead of
// flipping it back.
gui::Div switch_control(std::string id, bool on, const gui::Entity<Core>& core, std::function<void(Store&, bool)> act) {
  return ui::toggle_switch(id, on).on_click([core, on, act = std::move(act)](const gui::ClickEvent&, gui::Window& w,
                                                                                 gui::App& app) {
    w.stop_propagation();
    with_store(app, core, [&](Store& s) { act(s, on); });
  });
}

}  // namespace

// --- developer switch and menu ---

std::optional<bool>& developer_switch_override() {
  // One value per thread: an override set on one thread does not change what developer_switch
  // answers on another.
  thread_local std::optional<bool> v;
  return v;
}

bool developer_switch() {
  // Tests whether an override is present, not what it holds: a stored false returns false here
  // without asking dev_switch().
  if (auto v = developer_switch_override()) return *v;
  return dev_switch();
}

// Both parts must hold before the menu lists Account and Privacy. PrivacyPage makes its own,
// narrower test of the account record, since it can be drawn without its menu row.
bool account_loaded(const Store& s) {
  return s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

namespace {

// An item named by a field of one of the texts tables, in both languages.
template <class Texts>
MenuItem menu_item(std::string_view Texts::* name, uint8_t page, std::string_view icon) {
  // The member pointer selects the same field in the Portuguese and the English table, so one
  // argument gives both labels and they cannot name different texts.
  return {Texts::for_language(false).*name, Texts::for_language(true).*name, page, icon};
}

}  // namespace

std::vector<MenuItem> settings_menu(bool loaded, bool developer) {
  using texts::AccountTexts;
  using texts::MainTexts;
  std::vector<MenuItem> items{menu_item(&MainTexts::profile, 0, "user"),
                              menu_item(&MainTexts::voice_2, 1, "mic"),
                              menu_item(&MainTexts::sounds, 2, "volume-2"),
                              {"Aplicativo", "App", 6, "settings-2"}};
  if (developer) items.push_back(menu_item(&MainTexts::connection, 3, "radio"));
  if (loaded) {
    // Inserting at 1 and then at 2 puts Account and Privacy right behind Profile. A loaded account
    // without the developer switch gives the pages 0, 4, 5, 1, 2, 6; with the switch, 3 follows at
    // the end. The position in the list is thus not the page number, which is why each item
    // carries its own.
    items.insert(items.begin() + 1, menu_item(&AccountTexts::account, 4, "key-round"));
    items.insert(items.begin() + 2, menu_item(&AccountTexts::privacy, 5, "lock"));
  }
  return items;
}

// Connection has no menu row without the developer switch, so a stored page 3 is drawn as 6, the
// App page. Other numbers pass unchanged, and the page stored in the modal is not rewritten.
uint8_t shown_page(uint8_t page, bool developer) { return page == 3 && !developer ? uint8_t{6} : page; }

// An open device picker and a running ptt_capture are ended before the shell changes page, so
// neither carries over to the next one. Calling the shell's own select_settings_page directly
// would skip both steps.
void select_settings_page(Shell& shell, uint8_t page, gui::Context<Shell>& cx) {
  close_device_picker();
  shell.ptt_capture = false;
  shell.select_settings_page(page, cx);
}

// Brings the views' records back to their starting values. device_source() gets device_readers()
// again and not an empty value, so device lists can be read afterwards.
void reset_settings_views() {
  developer_switch_override().reset();
  picker_state() = {};
  device_lists() = {};
  device_source() = device_readers();
}

SettingsSlots& settings_slots() {
  // Shared by the whole process, unlike the developer override, which each thread has for itself.
  static SettingsSlots s;
  return s;
}

gui::AnyElement SettingsContent(Shell& shell, const Modal& modal, gui::Window& w, gui::Context<Shell>& cx,
                                float height) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  const bool dev = developer_switch();
  const auto* m = modal.as<Modal::Settings>();
  // A modal that is not Settings counts as page 0. The menu highlight and the body both use this
  // resolved number, so a stored page 3 without the developer switch lights the App row and also
  // draws the App page.
  const uint8_t page = shown_page(m ? m->page : 0, dev);

  auto menu = gui::div()
                  .id("st-menu")
                  .flex_none()
                  .w(gui::px(200))
                  .h_full()
                  .pt(gui::px(22))
                  .pb(gui::px(22))
                  .px(gui::px(10))
                  .flex_col()
                  .gap(gui::px(2))
                  .bg(ui::black_a(0.18f))
                  .border_r(1)
                  .border_color(ui::white_a(0.14f))
                  .rounded_tl(23)
                  .rounded_bl(23)
                  .child(gui::div().px(gui::px(10)).pb(gui::px(10)).child(ui::section_label(std::string(t.settings))));
  for (const MenuItem& item : settings_menu(account_loaded(st), dev)) {
    menu.child(menu_row(item, item.page == page, en, cx.weak_entity()));
  }

  gui::AnyElement body;
  const SettingsSlots& slots = settings_slots();
  // The account pages are not tested for a loaded account here: a page 4 or 5 chosen earlier is
  // still drawn after its menu row has gone. The default case takes 6 and any number without a
  // case of its own.
  switch (page) {
    case 0: body = slots.profile(shell, w, cx); break;
    case 1: body = VoiceInputSettings(shell, w, cx); break;
    case 2: body = SoundsPage(shell, cx); break;
    case 3: body = ConnectionPage(shell, cx); break;
    case 4: body = slots.account(shell, w, cx); break;
    case 5: body = PrivacyPage(shell, cx); break;
    default: body = slots.app(shell, w, cx); break;
  }

  // The inner flex_none column keeps its natural height, which makes st-body scroll instead of
  // squeezing the page. min_w(0) lets the body become narrower than its content, so long rows do
  // not push it past the modal's edge.
  return gui::div()
      .id("st-content")
      .flex_row()
      .w_full()
      .h(gui::px(settings_height(height)))
      .child(std::move(menu))
      .child(gui::div()
                 .id("st-body")
                 .flex_1()
                 .min_w(gui::px(0))
                 .h_full()
                 .overflow_y_scroll()
                 .flex_col()
                 .pt(gui::px(26))
                 .px(gui::px(28))
                 .pb(gui::px(28))
                 .child(gui::div().flex_none().flex_col().w_full().child(std::move(body))));
}

// --- shared controls ---

gui::Div segmented_choice(std::string id, const std::vector<std::string>& labels, std::optional<size_t> selected,
                          SegmentClick on_click) {
  // Each segment's handler needs the callback, but it can be moved only once, so the handlers
  // share it through one pointer that lives as long as the last of them.
  auto click = std::make_shared<SegmentClick>(std::move(on_click));
  auto box = gui::div()
                 .id(id)
                 .flex_row()
                 .gap(gui::px(2))
                 .p(gui::px(4))
                 .rounded(12)
                 .bg(ui::field_fill)
                 .border_1()
                 .border_color(ui::white_a(0.06f));
  for (size_t i = 0; i < labels.size(); ++i) {
    // With no selection no segment is lit. A click only reports its index; the highlight moves
    // when the owner renders again with a new `selected`.
    const bool on = selected && *selected == i;
    auto seg = gui::div()
                   .id(id + "-" + std::to_string(i))
                   .h(gui::px(32))
                   .px(gui::px(14))
                   .rounded(9)
                   .flex_row()
                   .items_center()
                   .text_size(14)
                   .font_weight(500)
                   .cursor_pointer()
                   .text_color(on ? ui::on_paper : ui::text_muted)
                   .child(labels[i]);
    if (on) seg.bg(ui::paper);
    box.child(std::move(seg).on_click([click, i](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      w.stop_propagation();
      (*click)(i, w, app);
    }));
  }
  return box;
}

// Limits the value first, so 1.2 reads "100%" and a negative one "0%". Rounding comes before the
// cast, which only cuts: 0.426 gives 42.6 and then "43%", where the cast alone would give 42.
std::string percent_text(float value) {
  const float v = std::clamp(value, 0.f, 1.f);
  return std::to_string(static_cast<int>(std::round(v * 100))) + "%";
}

// The position is limited to 0..1 both for drawing and for what on_change receives, so callers
// need not check the range. The slider keeps no value of its own; it shows what it was built with
// until the next render.
gui::Div volume_slider(std::string id, bool enabled, float value, std::function<void(float, gui::App&)> on_change) {
  const float f = std::clamp(value, 0.f, 1.f);
  // The offsets centre the parts in the 20 px track: the 4 px fill sits at (20 - 4) / 2 = 8 and
  // the 16 px knob at (20 - 16) / 2 = 2. The knob's left margin of -8 is half its width, so its
  // middle marks the value; at 0 and 1 it reaches 8 px past the ends.
  auto track = ui::slider_track(id,
                                [on_change = std::move(on_change)](float v, gui::Window&, gui::App& app) {
                                  on_change(std::clamp(v, 0.f, 1.f), app);
                                })
                   .relative()
                   .flex_1()
                   .h(gui::px(20))
                   .flex_col()
                   .justify_center()
                   .cursor_pointer()
                   .child(gui::div().w_full().h(gui::px(4)).rounded_full().bg(ui::switch_track_off))
                   .child(gui::div()
                              .absolute()
                              .left(gui::px(0))
                              .top(gui::px(8))
                              .h(gui::px(4))
                              .w(gui::relative(f))
                              .rounded_full()
                              .bg(ui::lime))
                   .child(gui::div()
                              .absolute()
                              .top(gui::px(2))
                              .left(gui::relative(f))
                              .ml(gui::px(-8))
                              .size(gui::px(16))
                              .rounded_full()
                              .bg(ui::paper)
                              .shadow(gui::BoxShadow{ui::black_a(0.5f), {0, 2}, 8, 0, false}));
  auto row = gui::div()
                 .id(id + "-row")
                 .w_full()
                 .flex_row()
                 .items_center()
                 .gap(gui::px(14))
                 .child(std::move(track))
                 .child(gui::div()
                            .id(id + "-pct")
                            .min_w(gui::px(40))
                            .text_right()
                            .text_size(13)
                            .text_color(ui::text_muted)
                            .child(percent_text(value)));
  // Only dims the row. The track keeps its handler, so a volume can still be set while its switch
  // is off.
  if (!enabled) row.opacity(0.4f);
  return row;
}

// --- Sounds ---

void toggle_sounds(Store& s, bool shown, gui::App&) {
  // `shown` is the state the switch was drawn with, as in the other toggles here, so the new value
  // is its opposite.
  s.prefs.sounds = !shown;
  s.mark_prefs_changed();
  // Turning sounds on is confirmed by a sound, turning them off stays silent.
  if (!shown) {
    sfx::play(s.engine(), 18);  // the store's trigger never plays 18: its confirmation goes past it
  }
}

// Goes straight to the engine, as the confirmation in toggle_sounds does. This function does not
// look at prefs.sounds, so the sample button makes its call with the switch off as well.
void play_sound_sample(Store& s) { sfx::play(s.engine(), 5); }

void toggle_send_sound(Store& s, bool shown) {
  s.prefs.send_sound = !shown;
  s.mark_prefs_changed();
}

void toggle_lobby_music(Store& s, bool shown) {
  s.prefs.lobby_music = !shown;
  // Asked after the pref is written, so lobby_wanted sees the new value. It gets the whole store,
  // so the pref need not be its only condition. Without a lobby object just the pref is kept.
  if (s.lobby) s.lobby->set_enabled(store::lobby_wanted(s));
  s.mark_prefs_changed();
}

void toggle_notify(Store& s, bool shown) {
  s.prefs.notify = !shown;
  s.mark_prefs_changed();
  s.play_sfx(18);
}

gui::AnyElement SoundsPage(Shell& shell, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  const Prefs& p = st.prefs;
  // `act` is a plain function pointer, so the handler can keep it by value. Each position the
  // track reports becomes one store update.
  auto slider = [&](std::string id, bool enabled, float value, void (*act)(Store&, float)) {
    return volume_slider(std::move(id), enabled, value, [core, act](float v, gui::App& app) {
      with_store(app, core, [&](Store& s) { act(s, v); });
    });
  };
  auto sample = ui::button("snd-sample", ui::ButtonKind::Outline, pick(en, "Ouvir exemplo", "Play sample"))
                    .h(gui::px(32))
                    .px(gui::px(14))
                    .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      w.stop_propagation();
                      with_store(app, core, [](Store& s) { play_sound_sample(s); });
                    });
  // The sound effects switch is wired by hand because toggle_sounds also takes the App, which the
  // callback type of switch_control has no place for. Each slider is enabled by the pref of the
  // switch it belongs to: effects by `sounds`, music by `lobby_music`.
  return gui::div()
      .id("pg-sounds")
      .flex_col()
      .w_full()
      .child(page_title(std::string(t.sounds), 10))
      .child(ui::setting_row(std::string(t.sound_effects),
                             std::string(t.sounds_new_messages_mentions),
                             ui::toggle_switch("sw-sounds", p.sounds)
                                 .on_click([core, on = p.sounds](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                   w.stop_propagation();
                                   with_store(app, core, [&](Store& s) { toggle_sounds(s, on, app); });
                                 }))
                 .w_full())
      .child(slider("sfx-vol", p.sounds, p.sfx_volume, settings::set_effects_volume))
      .child(gui::div().flex_row().mt(gui::px(8)).mb(gui::px(6)).child(std::move(sample)))
      .child(ui::setting_row(pick(en, "Som ao enviar", "Sound when sending"),
                             pick(en, "Um toque curto quando sua mensagem sai.", "A short tick when your message goes out."),
                             switch_control("sw-send", p.send_sound, core, toggle_send_sound))
                 .w_full())
      .child(divider())
      .child(ui::setting_row(pick(en, "Música no saguão", "Lobby music"),
                             pick(en, "Uma trilha baixinha na tela inicial.", "A quiet track on the home screen."),
                             switch_control("sw-lobby", p.lobby_music, core, toggle_lobby_music))
                 .w_full())
      .child(slider("music-vol", p.lobby_music, p.music_volume, settings::set_music_volume))
      .child(divider())
      .child(ui::setting_row(std::string(t.notifications),
                             std::string(t.alert_sound_when_someone),
                             switch_control("sw-notify", p.notify, core, toggle_notify))
                 .w_full());
}

// --- Connection ---

void reconnect_gateway(Store& s) {
  const auto state = s.account.session_state;
  // Just these two session states may reconnect; in any other the click changes nothing, not even
  // the shown state.
  if (state != account::SessionState::signed_in && state != account::SessionState::identity_only) return;
  // Set before connect(), so the page can show the attempt at once and a state that connect()
  // itself writes is not overwritten.
  s.gateway_state = GatewayState::connecting;
  s.connect();
}

std::string product_site() {
  std::string page = store::download_page();
  // "/fanu" is five characters long, so a page of the form "x/fanu" becomes "x". A page with
  // another ending is returned whole.
  if (page.ends_with("/fanu")) page.resize(page.size() - 5);
  return page;
}

gui::AnyElement ConnectionPage(Shell& shell, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  auto dot = gui::div().id("conn-state-dot").size(gui::px(6)).rounded_full();
  // Filled only while connecting, when it takes the place of the plain dot. One of the two is
  // placed in the page, so the id conn-state-dot they share appears once.
  std::optional<gui::AnyElement> fading;
  std::string label;
  switch (st.gateway_state) {
    case GatewayState::connecting: {
      // A paint-only fade in a view of its own: its steps render neither the page nor the modal.
      fading = ui::pulse_view("conn-state-pulse", 0, [] {
        return gui::AnyElement(gui::div().id("conn-state-dot").size(gui::px(6)).rounded_full().bg(ui::lime));
      }, {std::chrono::milliseconds(1200), [](float p) { return ui::cosine_fade(p, 0.65f); }});
      label = std::string(t.connecting);
      break;
    }
    case GatewayState::ready:
      dot.bg(kGreen).shadow(gui::BoxShadow{kGreen.alpha(0.6f), {0, 0}, 10, 0, false});
      label = std::string(t.connected);
      break;
    case GatewayState::offline:
      dot.bg(ui::text_faint);
      label = std::string(t.offline_2);
      break;
  }
  auto page = gui::div()
                  .id("pg-connection")
                  .flex_col()
                  .w_full()
                  .gap(gui::px(14))
                  .child(page_title(std::string(t.connection), 4))
                  .child(gui::div()
                             .flex_row()
                             .items_center()
                             .gap(gui::px(10))
                             .child(fading ? std::move(*fading) : gui::AnyElement(std::move(dot)))
                             .child(gui::div().id("conn-state").font_weight(600).text_color(ui::text_primary).child(label))
                             .child(gui::div()
                                        .id("conn-online")
                                        .text_size(13)
                                        .text_color(ui::text_faint)
                                        .child(grouped(st.frames.online, en) + " " + std::string(t.online))))
                  .child(ui::readonly_field(std::string(t.server), st.gateway_url))
                  .child(ui::readonly_field(std::string(t.id), st.me ? st.me->id : std::string()));
  if (st.version_notice) {
    // Copied for the click handler, since the notice in the store may have changed or gone by the
    // time of the click.
    const std::string address = st.version_notice->address;
    // The hint names the site from product_site(), while the button opens the notice's own
    // address. When secure_page_allowed refuses that address, the click does nothing.
    page.child(ui::setting_row_hint(
                   texts::version_available(st.version_notice->version, texts::lang_of(en)),
                   std::string(t.get_new_version_at) + product_site() + ".",
                   ui::button("update-cta", ui::ButtonKind::Primary, std::string(t.download_2))
                       .h(gui::px(34))
                       .px(gui::px(14))
                       .on_click([address](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                         w.stop_propagation();
                         // Only a secure page is handed to the browser.
                         if (account::secure_page_allowed(address)) app.open_url(address);
                       }))
                   .w_full());
  }
  page.child(gui::div().flex_row().child(
      ui::button("reconnect", ui::ButtonKind::Outline, std::string(t.reconnect))
          .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            w.stop_propagation();
            with_store(app, core, [](Store& s) { reconnect_gateway(s); });
          })));
  return page;
}

// --- Privacy ---

std::string_view dm_from_label(std::string_view value, bool en) { return privacy_choice_label(value, en); }

std::string_view calls_from_label(std::string_view value, bool en) {
  return privacy_choice_label(value == "comunidades" ? value : "amigos", en);
}

void start_age_verification(Store& s) {
  s.account.verify_prompt_requested = true;
  // Drops the state left by an earlier attempt, so the newly requested prompt does not start from
  // an old result.
  s.account.verification_state.reset();
  // The dialog follows the status while it is open.
  s.account.verification_watch = true;
  store::with_account(s, [](account::AccountState& st, account::AccountHost& h) {
    // A poll is scheduled only when a verification already has an id and no poll is waiting. The
    // flag is raised before the 8 second timer is requested, so clicking again while it stands
    // adds no second timer. Without an id, this function schedules nothing.
    if (st.verification_id && !st.verification_poll_scheduled) {
      st.verification_poll_scheduled = true;
      account::schedule_event(st, h, std::chrono::seconds(8), account::timer::VerificationPollDue{});
    }
  });
}

namespace {

// min_w(0) on the text column lets long words give way, while the control's flex_none box keeps
// its size. Without a description the row has just its title.
gui::Div privacy_row(std::string id, std::string title, std::optional<std::string> description, gui::AnyElement control) {
  auto left = gui::div().flex_1().min_w(gui::px(0)).flex_col().gap(gui::px(2)).child(
      gui::div().font_weight(500).text_color(ui::text_primary).child(std::move(title)));
  if (description) left.child(gui::div().text_size(12.5f).text_color(ui::text_faint).child(std::move(*description)));
  return gui::div()
      .id(std::move(id))
      .w_full()
      .flex_row()
      .items_center()
      .gap(gui::px(14))
      .py(gui::px(14))
      .border_b(1)
      .border_color(ui::white_a(0.06f))
      .child(std::move(left))
      .child(gui::div().flex_none().child(std::move(control)));
}

// Stands where the control would be and has no click handler, so the page offers no way to change
// a locked key.
gui::Div locked_value(std::string label) {
  return gui::div()
      .flex_row()
      .items_center()
      .gap(gui::px(6))
      .child(ui::icon("lock", ui::text_faint, 13))
      .child(gui::div().text_size(13.5f).text_color(ui::text_muted).child(std::move(label)));
}

// The same test as in the setting calls of privacy.cpp. Here it decides how a row looks; there it
// decides whether anything is sent, which still matters when a key becomes locked between the
// render and the click.
bool is_locked(const records::Account& a, std::string_view key) {
  return std::find(a.locked.begin(), a.locked.end(), key) != a.locked.end();
}

}  // namespace

gui::AnyElement PrivacyPage(Shell& shell, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const auto& at = texts::AccountTexts::for_language(en);
  auto page = gui::div().id("pg-privacy").flex_col().w_full().child(page_title(std::string(at.privacy), 18));
  // Without an account record the page is just its title. This guard is needed because the menu
  // only hides the Privacy row and does not move a modal already on page 5.
  if (!st.account.account) return page;
  const records::Account acc = *st.account.account;
  // Any mode other than "completo", an unknown one included, is presented as protected.
  const bool full = acc.mode == "completo";

  auto pill = gui::div()
                  .id(full ? "pv-mode-full" : "pv-mode-protected")
                  .flex_row()
                  .items_center()
                  .gap(gui::px(6))
                  .px(gui::px(10))
                  .py(gui::px(4))
                  .rounded_full()
                  .bg(full ? kGreen.alpha(0.14f) : ui::icon_hover_fill)
                  .text_size(12.5f)
                  .font_weight(600)
                  .text_color(full ? kGreen : ui::text_primary)
                  .child(ui::icon(full ? "shield-check" : "lock", full ? kGreen : ui::text_primary, 13))
                  .child(full ? std::string(at.full_mode) : std::string(at.protected_mode_2));
  // The order matters: an account of a minor gets the under-18 text whatever its mode, and the
  // mode decides only for the others.
  std::string description =
      acc.minor ? std::string(at.accounts_under_18_keep)
      : !full   ? std::string(at.some_options_stay_fixed_2)
                : pick(en, "Todas as opções estão liberadas na sua conta.", "Every option is open on your account.");
  auto header = gui::div()
                    .w_full()
                    .flex_row()
                    .items_center()
                    .gap(gui::px(12))
                    .pb(gui::px(14))
                    .border_b(1)
                    .border_color(ui::white_a(0.06f))
                    .child(gui::div()
                               .flex_1()
                               .min_w(gui::px(0))
                               .flex_col()
                               .items_start()
                               .gap(gui::px(6))
                               .child(std::move(pill))
                               .child(gui::div()
                                          .id("pv-mode-text")
                                          .text_size(12.5f)
                                          .text_color(ui::text_muted)
                                          .child(std::move(description))));
  // The button depends on the verification state alone, not on the mode or on `minor`.
  if (acc.verify.state == "requested") {
    header.child(ui::button("pv-verify", ui::ButtonKind::Primary, std::string(at.verify_now))
                     .h(gui::px(32))
                     .px(gui::px(12))
                     .text_size(13)
                     .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                       w.stop_propagation();
                       with_store(app, core, [](Store& s) { start_age_verification(s); });
                     }));
  }
  page.child(std::move(header));

  // The two choices: a segmented control, or the stored value read-only when locked.
  auto choice = [&](std::string id, std::string key, std::string title, std::vector<std::string_view> values,
                    std::string_view (*label)(std::string_view, bool)) {
    // Empty when the key is absent. An open row then lights no segment, while a locked row still
    // gets words, because both label functions turn an empty value into "Friends only".
    const std::string current = account_choice(st, key);
    if (is_locked(acc, key)) {
      page.child(privacy_row(id + "-row", std::move(title), std::nullopt, locked_value(std::string(label(current, en)))));
      return;
    }
    std::vector<std::string> labels;
    std::optional<size_t> selected;
    for (size_t i = 0; i < values.size(); ++i) {
      labels.emplace_back(privacy_choice_label(values[i], en));
      // A stored value outside the offered list leaves `selected` empty. "confiaveis", for
      // example, has a label of its own but is not among kDmFromChoices, so the row shows no lit
      // segment until the user picks one.
      if (values[i] == current) selected = i;
    }
    // The handler keeps its own copy of `values`, the list the labels were made from, so index i
    // leads back to the value shown on that segment. The views inside point at constants and stay
    // valid after this function returns.
    auto control = segmented_choice(id, labels, selected, [core, key, values](size_t i, gui::Window&, gui::App& app) {
      with_store(app, core, [&](Store& s) { choose_account_setting(s, key, values[i]); });
    });
    page.child(gui::div()
                   .id(id + "-row")
                   .w_full()
                   .flex_col()
                   .gap(gui::px(10))
                   .py(gui::px(14))
                   .border_b(1)
                   .border_color(ui::white_a(0.06f))
                   .child(gui::div().font_weight(500).text_color(ui::text_primary).child(std::move(title)))
                   .child(gui::div().flex_row().child(std::move(control))));
  };
  choice("pv-dm", "dm_from", std::string(at.who_can_send_direct),
         {kDmFromChoices.begin(), kDmFromChoices.end()}, dm_from_label);
  choice("pv-calls", "calls_from", std::string(at.who_can_call),
         {kCallsFromChoices.begin(), kCallsFromChoices.end()}, calls_from_label);

  // A row's words come from the account table where it holds them, else from the pairs here.
  using Field = std::string_view texts::AccountTexts::*;
  // A row carries either the two table fields or the four literal texts. Null fields mean the
  // literals are used, and empty literals mean the fields are.
  struct Row {
    std::string_view id, key;
    Field title, desc;
    std::string_view pt, en, pt_desc, en_desc;
    // Keeps the description on a locked row too. Rows without it drop the description once the key
    // is locked and show just the title with on or off.
    bool always;
  };
  // The same five id and key pairs as kPrivacySwitches but in another order, and the page follows
  // this one: activity and call come before hours. A switch added to one list has to be added to
  // the other for them to agree.
  static constexpr Row kRows[] = {
      {"pv-disc", "discoverable", &texts::AccountTexts::findable_by_username,
       &texts::AccountTexts::anyone_who_knows_username, {}, {}, {}, {}, false},
      {"pv-blur", "blur_strangers", &texts::AccountTexts::blur_media_from_people,
       &texts::AccountTexts::photos_videos_from_people, {}, {}, {}, {}, false},
      {"pv-act", "show_activity", nullptr, nullptr, "Mostrar minha atividade para amigos", "Show my activity to friends",
       "Tempo em salas públicas, comunidades criadas e marcos aparecem no Início deles.",
       "Time in public rooms, communities you create and milestones show on their Home.", true},
      {"pv-call", "show_call", nullptr, nullptr, "Mostrar minha call para amigos", "Show my call to friends",
       "Amigos que podem entrar nela veem onde você está e entram com um clique.",
       "Friends who can join it see where you are and join in one click.", true},
      {"pv-hours", "show_hours", nullptr, nullptr, "Mostrar minhas horas no perfil", "Show my hours on my profile",
       "Amigos sempre veem. Desligado, quem não é amigo não vê.",
       "Friends always see them. Off, people who are not friends do not.", false},
  };
  // A null member pointer tests false, and reading through one would be undefined behaviour, so
  // the test has to come before `at.*f`.
  auto words = [&](Field f, std::string_view pt, std::string_view e) { return f ? std::string(at.*f) : pick(en, pt, e); };
  for (const Row& r : kRows) {
    const std::string key(r.key);
    // An absent key is drawn as off, whether the row is open or locked.
    const bool on = account_setting_on(st, key);
    const bool locked = is_locked(acc, key);
    gui::AnyElement control;
    if (locked) {
      control = locked_value(on ? std::string(at.on) : std::string(at.off));
    } else {
      control = ui::toggle_switch(std::string(r.id), on)
                    .on_click([core, key](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      w.stop_propagation();
                      // Only the key goes into the handler and not `on`, because
                      // toggle_account_setting reads the stored value itself at the click. The
                      // sound switches differ: they work from the value they were drawn with.
                      with_store(app, core, [&](Store& s) { toggle_account_setting(s, key); });
                    });
    }
    std::optional<std::string> desc;
    if (r.always || !locked) desc = words(r.desc, r.pt_desc, r.en_desc);
    page.child(privacy_row(std::string(r.id) + "-row", words(r.title, r.pt, r.en), std::move(desc), std::move(control)));
  }

  // This page receives no window, so it takes the shell's for the slot. The pointer is
  // dereferenced without a test, so the page may be drawn only while the shell has a window.
  page.child(settings_slots().visibility(shell, *shell.window(), cx));

  auto blocked = gui::div().id("pv-blocked").w_full().flex_col().mt(gui::px(18)).child(
      ui::field_label(std::string(at.blocked)));
  if (st.frames.blocked.empty()) {
    blocked.child(ui::hint_text(std::string(at.nobody_blocked)));
  }
  // The list holds ids alone, so the name and the picture come from a user lookup for each row.
  // With nobody blocked the loop adds nothing and the hint above stands alone.
  for (const std::string& id : st.frames.blocked) {
    const store::UserCard card = st.user(id);
    blocked.child(gui::div()
                      .id("blk-" + id)
                      .w_full()
                      .flex_row()
                      .items_center()
                      .gap(gui::px(12))
                      .py(gui::px(10))
                      .border_b(1)
                      .border_color(ui::white_a(0.06f))
                      .child(ui::avatar(ui::card_avatar(card, 32)))
                      .child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_color(ui::text_primary).child(card.name))
                      .child(ui::button("unb-" + id, ui::ButtonKind::Outline, std::string(at.unblock))
                                 .h(gui::px(32))
                                 .px(gui::px(12))
                                 .text_size(13)
                                 .on_click([core, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                   w.stop_propagation();
                                   with_store(app, core, [&](Store& s) {
                                     // The block list is not a key of the account settings, so
                                     // unblocking does not pass through the gate of the setting
                                     // calls. The id was copied into the handler, as the list it
                                     // came from may change before the click.
                                     store::with_account(s, [&](auto& st2, auto& h) { account::unblock_user(st2, h, id); });
                                   });
                                 })));
  }
  page.child(std::move(blocked));
  return page;
}


}  // namespace zuna::modals
