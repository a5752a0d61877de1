/*
 * Builds two settings pages, the app page and the profile visibility block, and holds the helpers
 * for copying an invite link. Pages are redrawn from the Store and from app globals, and their
 * controls capture the value that was drawn and ask for its opposite on a click. Store changes go
 * through with_store; desktop switches and the credits row live outside the Store, so their
 * handlers notify the Shell themselves. app_page_digest condenses those outside values, and must
 * be kept in step with what AppSettings draws. install_app_page puts both builders into the
 * settings slots.
 */
#include "zuna-app/src/modals/app_page.hpp"

#include <cstdlib>

#include "gui/src/window.hpp"
#include "zuna-app/src/system/portal.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/copied.hpp"
#include "zuna-app/src/ui/redraw_after.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/updater_port.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::modals {

namespace {

using shell::with_store;

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

gui::Div key_cap(std::string text) {
  return gui::div().px(gui::px(10)).py(gui::px(5)).rounded(8).bg(ui::white_a(0.04f)).border_1()
      .border_color(ui::white_a(0.14f)).font_family("Geist Mono").text_size(12.5f).text_color(ui::text_primary)
      .child(std::move(text));
}

gui::Div label_above(std::string text) {
  return ui::section_label(std::move(text)).mt(gui::px(22)).mb(gui::px(4));
}

// Stands where the switch would be when the preference cannot be changed.
gui::Div lock_note(bool en) {
  return gui::div().flex_row().items_center().gap(gui::px(6)).child(ui::icon("lock", gui::rgb(0x74726c), 13))
      .child(gui::div().text_size(13.5f).text_color(ui::text_muted).child(std::string(texts::AccountTexts::for_language(en).off)));
}

// The left column takes the spare width and may shrink (min_w 0), while the control keeps its
// size; without a description the title stands alone. The caller supplies the id, so it has to
// differ from row to row.
gui::Div visibility_row(std::string id, std::string title, std::optional<std::string> desc, gui::AnyElement control) {
  auto left = gui::div().flex_1().min_w(gui::px(0)).flex_col().gap(gui::px(2)).child(
      gui::div().text_size(14).font_weight(500).text_color(ui::text_primary).child(std::move(title)));
  if (desc) left.child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(std::move(*desc)));
  return gui::div().id(std::move(id)).w_full().flex_row().items_center().gap(gui::px(14)).py(gui::px(14)).border_b(1)
      .border_color(ui::white_a(0.06f)).child(std::move(left)).child(gui::div().flex_none().child(std::move(control)));
}

// Whether the self-updater takes care of new versions, and its status for the Updates row.
std::pair<bool, std::optional<texts::UpdateStatus>> updater_status(gui::App& app) {
  // No updater registered counts as not active and has no status. Otherwise both results come from
  // one snapshot, so they cannot disagree; a Disabled updater is reported as not active but still
  // passes its status on.
  const auto* g = app.try_global<UpdaterGlobal>();
  if (!g || !g->updater) return {false, std::nullopt};
  const UpdateState s = g->updater->snapshot();
  return {!std::holds_alternative<update::Disabled>(s), atualizar::status_of(s)};
}

}  // namespace

// Kept outside the Store and the page, so the credits stay open when the page is rebuilt. It is
// thread_local: a call from another thread would see a separate flag, so use it on the UI thread
// only.
bool& credits_open() {
  thread_local bool open = false;
  return open;
}

std::atomic<uint8_t>& portal_shortcuts_state() { return system::portal_shortcuts_state(); }

// The result selects the hint under the global shortcuts: 7 says they work in the background, 8
// says only with the window focused, and 0 shows no hint. On Wayland only the portal state counts,
// and any value but 1 gives 8; elsewhere only the presence of DISPLAY counts.
int shortcut_hint(bool wayland, uint8_t portal_state, bool display_set) {
  if (wayland) return portal_state == 1 ? 7 : 8;
  return display_set ? 0 : 8;
}

// Gives a text only when there is a version notice; AppSettings relies on this when it reads the
// notice's address after getting one. With a notice, a PackageManaged or NotWritable status
// supplies its own text even if the updater is active. Otherwise an active updater hides the row,
// and an inactive one yields the "version available" text.
std::optional<std::string> updates_row_text(const std::optional<texts::UpdateStatus>& status, bool has_notice,
                                            std::string_view notice_version, bool self_update_active, bool en) {
  std::string text;
  if (status && (status->kind == texts::UpdateStatus::Kind::PackageManaged ||
                 status->kind == texts::UpdateStatus::Kind::NotWritable)) {
    text = texts::update_status_text(*status, texts::lang_of(en), store::download_page()).value_or("");
  }
  // Tested after the status text is built, so even a PackageManaged status shows no row while no
  // new version is known.
  if (!has_notice) return std::nullopt;
  if (text.empty() && self_update_active) return std::nullopt;
  if (text.empty()) text = texts::version_available(notice_version, texts::lang_of(en));
  return text;
}

// The index follows the order of the labels in legal_links_row, so the two lists must change
// together. Index 1 in Portuguese gives the site, "/pt-br" and the terms path; English has no
// language part, and an index of 4 or more falls back to the privacy page.
std::string legal_address(size_t index, bool en) {
  static constexpr std::string_view kPaths[] = {"/fanu/privacy", "/fanu/terms", "/fanu/community-guidelines",
                                                "/fanu/safety"};
  return product_site() + (en ? "" : "/pt-br") + std::string(kPaths[index < 4 ? index : 0]);
}

// The prefix goes into each link's id ("set" gives "set-legal-0" to "set-legal-3"), so rows with
// different prefixes have distinct ids.
gui::Div legal_links_row(bool en, std::string_view prefix) {
  const std::string_view labels[] = {texts::AccountTexts::for_language(en).privacy,
                                     en ? "Terms of use" : "Termos de uso",
                                     en ? "Community guidelines" : "Diretrizes da comunidade",
                                     en ? "Safety" : "Segurança"};
  auto row = gui::div().flex_row().flex_wrap().items_center().gap_x(gui::px(14)).gap_y(gui::px(6)).text_size(12.5f);
  for (size_t i = 0; i < 4; ++i) {
    const std::string address = legal_address(i, en);
    row.child(gui::div().id(std::string(prefix) + "-legal-" + std::to_string(i)).cursor_pointer()
                  .hover([](gui::StyleEdit& s) { s.text_color(ui::lime); })
                  .child(std::string(labels[i]))
                  .on_click([address](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                    w.stop_propagation();
                    // The address is checked at the moment of the click, and one that is refused
                    // opens nothing.
                    if (account::secure_page_allowed(address)) app.open_url(address);
                  }));
  }
  return row;
}

gui::AnyElement AppSettings(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(app).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  auto page = gui::div().id("pg-app").w_full().flex_col();
  page.child(ui::title(pick(en, "Aplicativo", "App"), 22).mb(gui::px(10)));

  // The segment order carries the meaning: index 1 is English, both for the selected segment and
  // in the handler. Reordering the labels would swap the languages.
  auto lang = segmented_choice("lang", {"Português", "English"}, en ? 1 : 0, [core](size_t i, gui::Window&, gui::App& a) {
    with_store(a, core, [i](Store& s) { s.set_language(i == 1); });
  });
  page.child(ui::setting_row(std::string(t.language), std::nullopt, std::move(lang)).w_full());

  const bool motion = st.prefs.reduce_motion;
  page.child(ui::setting_row(pick(en, "Reduzir animações", "Reduce motion"),
                             pick(en, "Reações e efeitos da sala aparecem sem movimento. Se o sistema pedir menos movimento, o Tavro Fanu segue.",
                                  "Room reactions and effects show without motion. If your system asks for less motion, Fanu follows it."),
                             ui::toggle_switch("sw-reduce-motion", motion)
                                 .on_click([core, motion](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                   w.stop_propagation();
                                   with_store(a, core, [&](Store& s) {
                                     // Writes the opposite of the value that was drawn, not of the
                                     // current one, so the two agree only if the page is redrawn
                                     // after each change. The field is set directly, hence the
                                     // separate mark_prefs_changed that follows.
                                     s.prefs.reduce_motion = !motion;
                                     s.mark_prefs_changed();
                                   });
                                 }))
                 .w_full());

  // Without the desktop global neither switch is drawn; the tray switch also needs a tray to be
  // present.
  if (const Sistema* sys = app.try_global<Sistema>()) {
    // A state not yet known is drawn as off, so the first click then asks for autostart to be
    // turned on.
    const bool autostart = sys->autostart.value_or(false);
    page.child(ui::setting_row(pick(en, "Abrir ao ligar o computador", "Open when your computer starts"), std::nullopt,
                               ui::toggle_switch("sw-autostart", autostart)
                                   .on_click([weak = cx.weak_entity(), autostart](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                     w.stop_propagation();
                                     // Looked up again at click time instead of capturing the
                                     // pointer used for drawing, which may no longer be valid by
                                     // then.
                                     if (auto* s = a.try_global<Sistema>()) s->set_autostart(!autostart);
                                     // The switch is the desktop's, not the Store's: the Shell's digest takes it.
                                     weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                                   }))
                   .w_full());
    if (sys->tray_present) {
      const bool tray = sys->close_to_tray;
      page.child(ui::setting_row(pick(en, "Fechar para a bandeja", "Close to tray"), std::nullopt,
                                 ui::toggle_switch("sw-tray", tray)
                                     .on_click([weak = cx.weak_entity(), tray](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                       w.stop_propagation();
                                       if (auto* s = a.try_global<Sistema>()) s->set_close_to_tray(!tray);
                                       // The switch is the desktop's, not the Store's: the Shell's digest takes it.
                                       weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                                     }))
                     .w_full());
    }
  }

  page.child(label_above(pick(en, "Atalhos globais", "Global shortcuts")));
  const char* display = std::getenv("DISPLAY");
  // The digest calls this with the same inputs; a new input here has to be added there too, or a
  // change of it would not redraw the page.
  const int hint = shortcut_hint(system::is_wayland_session(), portal_shortcuts_state(), display != nullptr);
  if (hint == 7) {
    page.child(ui::hint_text(pick(en, "Valem com a janela atrás, só durante a sala. Para trocar as teclas, use os atalhos do sistema.",
                                  "They work with the window in the background, only during a room. To change the keys, use your system shortcuts."))
                   .id("app-hint-portal"));
  } else if (hint == 8) {
    page.child(ui::hint_text(pick(en, "Neste sistema os atalhos valem só com a janela do Tavro Fanu em foco.",
                                  "On this system the shortcuts only work while the Tavro Fanu window is focused."))
                   .id("app-hint-focus"));
  }
  page.child(ui::setting_row(pick(en, "Silenciar ou ativar o microfone", "Mute or unmute the microphone"), std::nullopt,
                             key_cap("Ctrl+Shift+M")).w_full());
  page.child(ui::setting_row(pick(en, "Desligar ou ligar o áudio", "Deafen or undeafen"), std::nullopt,
                             key_cap("Ctrl+Shift+D")).w_full());

  page.child(label_above(std::string(t.about_tavro_fanu)));
  page.child(ui::setting_row(pick(en, "Versão", "Version"), std::nullopt,
                             gui::div().id("app-version").text_size(14.5f).text_color(ui::text_muted).child(std::string(kAppVersion)))
                 .w_full());
  const auto [self_update, status] = updater_status(app);
  const auto& notice = st.version_notice;
  if (auto text = updates_row_text(status, notice.has_value(), notice ? notice->version : "", self_update, en)) {
    // Reading the notice is valid here because updates_row_text returns a text only when
    // has_notice is true. The address is copied, as the click handler outlives this reading of the
    // Store.
    const std::string address = notice->address;
    page.child(ui::setting_row(pick(en, "Atualização", "Updates"), std::move(*text),
                               ui::button("update-cta", ui::ButtonKind::Primary, std::string(t.download_2))
                                   .h(gui::px(34))
                                   .px(gui::px(14))
                                   .on_click([address](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                     w.stop_propagation();
                                     if (account::secure_page_allowed(address)) a.open_url(address);
                                   }))
                   .w_full());
  }
  page.child(legal_links_row(en, "set").mt(gui::px(14)).mb(gui::px(6)));
  const bool open = credits_open();
  page.child(gui::div().id("credits-row").w_full().min_h(gui::px(52)).flex_row().items_center().cursor_pointer()
                 .child(gui::div().flex_1().font_weight(500).text_color(ui::text_primary).child(pick(en, "Créditos", "Credits")))
                 .child(ui::icon(open ? "chevron-down" : "chevron-right", ui::text_muted, 16))
                 .on_click([weak = cx.weak_entity(), open](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                   w.stop_propagation();
                   // The flag is changed before the Shell is notified, so the redraw already sees
                   // the new value.
                   credits_open() = !open;
                   weak.update(a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                 }));
  if (open) {
    page.child(ui::hint_text(std::string(t.photos_music_ambiences_made))
                   .id("credits-text"));
  }
  return page;
}

// Hashes what the app page shows beyond plain Store fields: desktop switches, shortcut hint,
// updater row and credits flag. A view comparing two digests can skip a redraw when they match, so
// any such value added to the page must be added here.
uint64_t app_page_digest(gui::App& app, const Store& st) {
  ui::Digest d;
  if (const Sistema* sys = app.try_global<Sistema>()) {
    // Keeps three autostart states apart: unknown gives 0, known off gives 2 and known on gives 3.
    // The leading 1 marks that the desktop global exists.
    d.add(1).add(int(sys->autostart.value_or(false)) + 2 * sys->autostart.has_value());
    d.add(sys->tray_present).add(sys->close_to_tray);
  }
  d.add(shortcut_hint(system::is_wayland_session(), portal_shortcuts_state(), std::getenv("DISPLAY") != nullptr));
  const auto [self_update, status] = updater_status(app);
  const auto& notice = st.version_notice;
  // The finished row text is hashed, so a new version, status or language counts only when it
  // changes what is read; "-" stands for no row.
  d.add(updates_row_text(status, notice.has_value(), notice ? notice->version : "", self_update, st.english).value_or("-"));
  d.add(credits_open());
  return d.h;
}

// Draws one row per preference, as a lock note when nothing may be changed and as a switch
// otherwise. Under the ranking switch, while it is on, come the choices for the name and photo
// shown there.
gui::AnyElement ProfileVisibilitySettings(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  const auto& pref = st.ranking_state.pref;
  const bool adult = st.account.account && st.account.account->is_adult();
  // An account that is missing or not adult locks every row, whatever the preferences say. For an
  // adult, preferences that have not arrived do not lock; only a received pode_mudar of false
  // does.
  const bool locked = (pref && !pref->pode_mudar) || !adult;
  const bool busy = st.ranking_state.prefs_busy;
  auto block = gui::div().id("pv-visibility").w_full().flex_col();

  struct Row {
    std::string_view id, key, pt, en, pt_desc, en_desc;
  };
  // The second member is the preference key: it is compared below to find the current value and is
  // passed on to ranking::set_pref, so it must match in all three places. The last branch of that
  // comparison takes any other key as mostrar_github.
  static constexpr Row kRows[] = {
      {"pv-rank", "aparecer_nos_rankings", "Aparecer nos rankings", "Show me on leaderboards",
       "Seu nome, foto e projetos publicados podem aparecer no Ranking do Tavro Fanu.",
       "Your name, photo and published projects can show up on Tavro Fanu's leaderboard."},
      {"pv-creations", "mostrar_criacoes", "Mostrar minhas criações no perfil", "Show my creations on my profile",
       "Sites e apps que você publicou na Tavro aparecem no seu perfil para quem abrir.",
       "Sites and apps you published on Tavro show on your profile for anyone who opens it."},
      {"pv-github", "mostrar_github", "Mostrar meu GitHub", "Show my GitHub",
       "Os repositórios que você escolheu aparecem no seu cartão para quem abre pelo ranking.",
       "The repositories you picked show on your card for people who open it from the leaderboard."},
  };
  for (const Row& r : kRows) {
    const std::string id(r.id), key(r.key);
    if (locked) {
      block.child(visibility_row(id + "-row", pick(en, r.pt, r.en), std::nullopt, lock_note(en)));
      continue;
    }
    // Switches are drawn on while no preferences have arrived, and a missing mostrar_github counts
    // as on too.
    bool on = true;
    if (pref) {
      if (key == "aparecer_nos_rankings") on = pref->aparecer_nos_rankings;
      else if (key == "mostrar_criacoes") on = pref->mostrar_criacoes;
      else on = pref->mostrar_github.value_or(true);
    }
    // While a preference change is under way (prefs_busy) the switch is drawn disabled, as are the
    // choices further down.
    auto control = ui::disabled_if(ui::toggle_switch(id, on), busy)
                       .on_click([core, key, on](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                         w.stop_propagation();
                         with_store(a, core, [&](Store& s) { ranking::set_pref(s, key, !on); });
                       });
    block.child(visibility_row(id + "-row", pick(en, r.pt, r.en), pick(en, r.pt_desc, r.en_desc), std::move(control)));
    // Only the ranking row goes on to the appearance choices, and only when it is on. As it is the
    // first row of the table, they stand between it and the second switch.
    if (key != "aparecer_nos_rankings" || !on) continue;

    block.child(gui::div().id("pv-appearance").mt(gui::px(16)).mb(gui::px(4)).text_size(12).font_weight(600)
                    .text_color(ui::text_muted)
                    .child(ui::to_upper(pick(en, "Como você aparece no ranking", "How you appear on leaderboards"))));
    // Values and labels are parallel lists: the segment index picks the label on screen and the
    // value sent to set_visibility, so both need the same order and length. With the current value
    // "github", the photo choice selects index 2; a value not in the list leaves no segment
    // selected.
    auto choice = [&](std::string cid, std::string ckey, std::string label, std::vector<std::string_view> values,
                      std::vector<std::string> labels, std::string_view current) {
      std::optional<size_t> selected;
      for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == current) selected = i;
      }
      // The handler runs long after this function has returned, so it gets its own strings and
      // captures no reference to the locals.
      std::vector<std::string> vals(values.begin(), values.end());
      auto seg = segmented_choice(cid, labels, selected, [core, ckey, vals](size_t i, gui::Window&, gui::App& a) {
        with_store(a, core, [&](Store& s) { ranking::set_visibility(s, ckey, vals[i]); });
      });
      block.child(gui::div().id(cid + "-row").w_full().flex_row().items_center().gap(gui::px(14)).py(gui::px(12))
                      .border_b(1).border_color(ui::white_a(0.06f))
                      .child(gui::div().flex_1().font_weight(500).text_color(ui::text_primary).child(std::move(label)))
                      .child(ui::disabled_if(std::move(seg), busy)));
    };
    // "nome" is the selection when the preferences or this field are absent; "padrao" plays that
    // part for the photo.
    choice("pv-name", "nome_no_ranking", std::string(t.name_2), {"nome", "usuario"},
           {pick(en, "Primeiro nome", "First name"), pick(en, "@usuário", "@username")},
           pref && pref->nome_no_ranking ? *pref->nome_no_ranking : "nome");
    choice("pv-photo", "foto_no_ranking", std::string(t.photo), {"padrao", "fanu", "github"},
           {pick(en, "Padrão", "Default"), pick(en, "Do Fanu", "From Fanu"), pick(en, "Do GitHub", "From GitHub")},
           pref && pref->foto_no_ranking ? *pref->foto_no_ranking : "padrao");
  }
  return block;
}

// Takes the time as a parameter instead of reading a clock; copy_invite_link stamps with
// app.now(), so callers should pass a time from the same clock.
bool copied_label_shown(const std::optional<Instant>& copied_at, Instant now) {
  return ui::copied_within(copied_at, now, kCopiedLabelFor);
}

// The label depends on elapsed time alone, and nothing changes when it runs out, so a later redraw
// is scheduled to remove it.
void copied_label_expiry(gui::WeakEntity<Shell> shell, gui::App& app) {
  ui::redraw_after(std::move(shell), app, kCopiedLabelExpiry);
}

// Does everything inside the Shell's update: clipboard, time stamp, sound, notify, and last the
// redraw that takes the label away again. The stamp is set before the notify, so the next drawing
// already finds it.
void copy_invite_link(gui::WeakEntity<Shell> shell, gui::App& app, const std::string& link) {
  shell.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
    app.write_clipboard(link);
    sh.community_ui.invite_link_copied_at = app.now();
    shell::with_store(app, sh.core(), [](Store& s) { s.play_sfx(18); });
    // The stamp is the shell's own state: views that follow a digest of the Store skip Core's
    // notice, so the shell notifies itself for "Copied" to show at once.
    cx.notify();
    copied_label_expiry(cx.weak_entity(), app);
  });
}

// The settings reach both builders only through these slots, so this has to run before they are
// read; running it again just assigns the same functions.
void install_app_page() {
  settings_slots().app = AppSettings;
  settings_slots().visibility = ProfileVisibilitySettings;
}

}  // namespace zuna::modals
