/*
 * Draws the apps modal: a side column of four tabs and the body of the chosen one, with the
 * directory and the user's own apps built here and the other two tabs called through a table.
 * Clicks write to the store or the Shell through on_store and on_shell, and the next draw shows
 * the result. directory_tab also starts loads from inside its render, so it first checks what has
 * changed, is present or is in flight. install_apps_modal has to run before the modal is used,
 * since it fills the tab table and registers the modal and its opening route.
 */
#include "zuna-app/src/apps/directory.hpp"

#include <QString>

#include "zuna-app/src/apps/bring.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/highlights.hpp"
#include "zuna-app/src/apps/images_section.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

gui::Div small_button(std::string id, ui::ButtonKind kind, std::string label) {
  return ui::button(std::move(id), kind, std::move(label)).h(px(32)).px(px(12)).text_size(13).rounded(10);
}

// Goes through QString so that spaces beyond ASCII are cut too, such as a no-break space pasted
// with a search.
std::string trim_unicode(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

// Lowercases by Unicode rather than by byte: "AÇÃO" gives "ação", where an ASCII version would
// leave Ç and Ã as they are. Accents are kept, so "acao" does not match it.
std::string lower(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

std::string loading_text(bool en) { return pick(en, "Carregando", "Loading"); }
std::string network_text(bool en) {
  return pick(en, "Não deu certo agora. Confira a internet e tente de novo.",
              "That did not work. Check your connection and try again.");
}
std::string busy_room_text(bool en) {
  return pick(en, "Já tem um app aberto nesta sala. Encerre o atual para abrir outro.",
              "There's already an app open in this room. End it to open another.");
}

gui::Div tooltip_if(gui::Div d, const std::optional<std::string>& tip) {
  return tip ? ui::tooltip_owned(std::move(d), *tip) : std::move(d);
}

}  // namespace

// Codes are matched exactly. An absent code becomes an empty string, matches none of the tests and
// falls through to the last label, as does a code not listed here.
std::string refusal_label(const std::optional<std::string>& code, bool en) {
  const std::string c = code.value_or("");
  if (c == "dados") return pick(en, "Pede dados pessoais", "Asks for personal data");
  if (c == "marca") return pick(en, "Usa marca ou personagem de terceiros", "Uses third party brands or characters");
  if (c == "idade") return pick(en, "Faixa de idade errada", "Wrong age rating");
  if (c == "conteudo") return pick(en, "Conteúdo fora das regras", "Content against the rules");
  if (c == "quebrado") return pick(en, "O app não funciona", "The app does not work");
  return pick(en, "Outro motivo", "Other reason");
}

// Matches on the name or the description, ignoring case: "QUIZ" finds an app named "Super quiz"
// and one that has "Quiz" just in its description. The result holds copies, in the order of the
// input list.
std::vector<records::MyApp> own_matches(const std::vector<records::MyApp>& mine, std::string_view query) {
  std::vector<records::MyApp> out;
  // Without this test an empty query would return the whole list, since find of an empty string
  // succeeds at position 0.
  if (query.empty()) return out;
  const std::string q = lower(query);
  for (const auto& m : mine)
    if (lower(m.nome).find(q) != std::string::npos || lower(m.descricao).find(q) != std::string::npos)
      out.push_back(m);
  return out;
}

// --- directory ---

gui::AnyElement AppsDirectory(Shell& sh, bool compact, gui::Window&, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  const auto& st = s.apps;
  const std::vector<records::DirApp>* list = nullptr;
  // The compact form lists the directory whatever the search says. The full form turns to the
  // search result as soon as last_search has text, and directory_tab sets that earlier in the same
  // render.
  if (!compact && !sh.apps_ui.last_search.empty()) {
    if (!st.search_result) return ui::notice_box(loading_text(en)).id("ds-notice");
    // The notice quotes the query stored beside the result, not the text in the box, so it names
    // the search that came back empty.
    if (st.search_result->second.empty())
      return ui::notice_box(en ? "Nothing found for “" + st.search_result->first + "”."
                               : "Nada encontrado para “" + st.search_result->first + "”.")
          .id("ds-notice");
    list = &st.search_result->second;
  } else {
    if (!st.directory) return ui::notice_box(loading_text(en)).id("ds-notice");
    if (st.directory->empty()) {
      // An empty directory has three causes, tested in this order: a failed load, a load still
      // running, and a load that found nothing. While a failure mark stands, it wins over a
      // request in flight.
      std::string text = st.failed_at.contains("dir") ? network_text(en)
                         : st.in_flight.contains("dir")
                             ? loading_text(en)
                             : pick(en, "Nenhum app publicado no diretório ainda.", "No apps published in the directory yet.");
      return ui::notice_box(std::move(text)).id("ds-notice");
    }
    list = &*st.directory;
  }
  const std::optional<std::string> room = s.voice_room();
  // A room holds one app at a time, so an entry for the user's room blocks a start, whichever app
  // is open there. Without a room this stays false.
  const bool room_busy = room && st.room_apps.contains(*room);
  const std::string band = age_band(s);
  auto container = gui::div().id(compact ? "ds-rows" : "ds-grid").w_full();
  if (compact) container.flex_col().gap(px(8));
  else container.grid_cols(2).gap(px(10));
  for (const auto& d : *list) {
    const bool allowed = age_allows(band, d.idade_minima);
    // The key holds the app id, so a start in progress disables this app's button and leaves the
    // others usable.
    const bool pending = st.in_flight.contains("start:" + d.id);
    auto title = gui::div().flex_row().items_center().gap(px(6)).min_w(px(0))
                     .child(gui::div().text_size(compact ? 14 : 14.5f).font_weight(600).text_color(ui::text_primary)
                                .truncate().child(d.nome));
    // A minimum age of 0 gets no chip; 12 shows as "12+".
    if (d.idade_minima > 0) title.child(ui::status_chip(std::to_string(d.idade_minima) + "+", ""));
    // A stored limit of 0 is shown as 1, so the capacity text is not asked to speak of zero
    // people.
    auto meta = gui::div().text_size(11.5f).text_color(ui::text_muted).truncate().min_w(px(0))
                    .child(d.autor_nome + " · " + capacity_text(std::max<uint32_t>(d.max_participantes, 1), en));
    gui::Div action = gui::div();
    // Age is weighed before the room: a user outside a room who is too young gets the disabled
    // button with the age reason, not advice to join a room that would not help.
    if (!room && allowed) {
      action = ui::hint_text(pick(en, "Entre numa sala para abrir", "Join a room to open")).flex_none();
    } else {
      // At most one reason is shown, with age ahead of a busy room. A start in flight disables the
      // button without adding a reason.
      std::optional<std::string> tip;
      if (!allowed) tip = std::string(texts::app_session_error("age", texts::lang_of(en)));
      else if (room_busy) tip = busy_room_text(en);
      // The id and the version are captured by value, since the list that d refers to may have
      // been replaced by the time of the click.
      auto b = small_button("ds-" + d.id, ui::ButtonKind::Primary, pick(en, "Abrir na sala", "Open in the room"))
                   .on_click(on_store(cx, [id = d.id, ver = d.versao.id](Store& st2) { st2.start_app_in_room(id, ver); }));
      action = ui::disabled_if(tooltip_if(std::move(b), tip), !room || !allowed || pending || room_busy);
    }
    const json::Framing icon_frame = d.media.frame("icone");
    if (compact) {
      container.child(gui::div().id("dr-" + d.id).flex_row().items_center().gap(px(10)).p(px(10)).rounded(12)
                          .bg(ui::white_a(0.03f)).border_1().border_color(ui::white_a(0.06f))
                          .child(app_tile(sh, d.id, d.media.icone_url, 34, icon_frame, cx))
                          .child(gui::div().flex_col().flex_1().min_w(px(0)).child(std::move(title)).child(std::move(meta)))
                          .child(std::move(action)));
    } else {
      // The icon box hangs 20 px below the cover: 2 px of padding round a 40 px tile makes 44 px,
      // with 24 over the cover and 20 over the body, whose 26 px top padding leaves 6 px before
      // the title. The clipping sits on the inner image layer, because on the outer one it would
      // cut the tile.
      auto cover = gui::div().relative().w_full().h(px(110)).flex_none()
                       .child(gui::div().absolute().inset(px(0)).overflow_hidden()
                                  .child(cover_image(sh, d.id, d.media.capa_url, 0, d.media.frame("capa"), cx)))
                       .child(gui::div().absolute().left(px(12)).bottom(px(-20)).p(px(2)).rounded(12)
                                  .bg(gui::hsla(0.1667f, 0.03f, 0.09f))
                                  .child(app_tile(sh, d.id, d.media.icone_url, 40, icon_frame, cx)));
      auto body = gui::div().flex_col().p(px(14)).pt(px(26)).gap(px(8)).child(std::move(title));
      if (!d.descricao.empty())
        body.child(gui::div().text_size(12.5f).line_height(18).text_color(ui::text_muted).line_clamp(2).child(d.descricao));
      body.child(gui::div().flex_row().items_center().justify_between().gap(px(8))
                     .child(std::move(meta).flex_1()).child(std::move(action)));
      container.child(gui::div().id("dc-" + d.id).group("dc-" + d.id).flex_col().rounded(14).overflow_hidden().bg(ui::white_a(0.03f))
                          .border_1().border_color(ui::white_a(0.06f))
                          .hover([](gui::StyleEdit& e) { e.border_color(ui::white_a(0.14f)); })
                          .child(std::move(cover)).child(std::move(body)));
    }
  }
  return container;
}

// --- my apps ---

gui::AnyElement MyAppsList(Shell& sh, const std::vector<records::MyApp>& list, bool compact, gui::Window* w, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = en ? texts::Lang::en : texts::Lang::pt;
  // Holds the reason this account may not publish, or nothing. It drives the disabled state and
  // the tip of the submit button as well as the hint under the actions.
  const std::optional<std::string> gate = texts::app_publish_error_text(s.apps.account, en);
  const std::optional<std::string> room = s.voice_room();
  const bool room_busy = room && s.apps.room_apps.contains(*room);
  auto column = gui::div().id(compact ? "mine-compact" : "mine-list").flex_col().gap(px(8)).w_full();
  for (const auto& m : list) {
    // The first version stands for the app's present state. The pointer is null for an app without
    // versions, so uses below test it directly or through draft_or_refused, which implies it is
    // set.
    const records::MyVersion* cur = m.versoes.empty() ? nullptr : &m.versoes.front();
    const bool draft_or_refused = cur && (cur->estado == "rascunho" || cur->estado == "rejeitada");
    const bool listed = m.versao_publicada_id.has_value();
    auto info = gui::div().flex_col().flex_1().min_w(px(0)).gap(px(6));
    auto title = gui::div().flex_row().items_center().gap(px(8))
                     .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary).truncate().child(m.nome));
    if (cur) title.child(ui::status_chip(std::string(texts::app_version_state(cur->estado, lang)), cur->estado).id("mc-" + m.id));
    // A published version may sit behind another one. With a draft first and an older published
    // version, the title shows the draft chip and this one; when the published version is first,
    // the chip above already says so.
    if (listed && (!cur || cur->estado != "publicada"))
      title.child(ui::status_chip(std::string(texts::app_version_state("publicada", lang)), "publicada").id("ml-" + m.id));
    info.child(std::move(title));
    if (!compact && cur && cur->estado == "rejeitada") {
      std::string line = refusal_label(cur->motivo_codigo, en);
      if (cur->motivo) line += ": " + *cur->motivo;
      info.child(gui::div().id("mj-" + m.id).text_size(12.5f).text_color(ui::danger).child(std::move(line)));
    }
    if (!compact && cur && cur->revisao && !cur->revisao->flags.empty()) {
      auto flags = gui::div().flex_row().flex_wrap().items_center().gap(px(6))
                       .child(ui::hint_text(pick(en, "O que a revisão automática apontou", "What the automatic review pointed out")));
      // The index keeps the ids distinct when two flags carry the same code.
      size_t i = 0;
      for (const auto& f : cur->revisao->flags) {
        auto chip = ui::status_chip(std::string(texts::app_flag_label(f.codigo, lang)), "")
                        .id("fl-" + m.id + "-" + std::to_string(i++));
        // The flag's nota is preferred and its trecho is the fallback; with neither, tooltip_if
        // returns the chip unchanged.
        const std::optional<std::string> tip = f.nota ? f.nota : f.trecho;
        flags.child(tooltip_if(std::move(chip), tip));
      }
      info.child(std::move(flags));
    }
    auto actions = gui::div().flex_row().flex_wrap().gap(px(6)).mt(px(2));
    if (cur) {
      const bool published = cur->estado == "publicada";
      std::optional<std::string> tip;
      if (!room) tip = pick(en, "Entre numa sala de voz para abrir um app com a turma.", "Join a voice room to open an app with everyone.");
      else if (room_busy) tip = busy_room_text(en);
      // Starts the first version even when another one is the published one, which is why a
      // version that is not published is offered as a trial, in the quieter outline style.
      auto b = small_button("ms-" + m.id, published ? ui::ButtonKind::Primary : ui::ButtonKind::Outline,
                            published ? pick(en, "Abrir na sala", "Open in the room") : pick(en, "Testar na sala", "Try in the room"))
                   .on_click(on_store(cx, [id = m.id, ver = cur->id](Store& st) { st.start_app_in_room(id, ver); }));
      actions.child(ui::disabled_if(tooltip_if(std::move(b), tip),
                                    !room || room_busy || s.apps.in_flight.contains("start:" + m.id)));
    }
    if (!compact && draft_or_refused) {
      auto b = small_button("sb-" + m.id, ui::ButtonKind::Primary, pick(en, "Enviar para revisão", "Send for review"))
                   .on_click(on_store(cx, [id = m.id, ver = cur->id](Store& st) { st.submit_app(id, ver); }));
      // The submit key is built from the version id, while the start key above uses the app id;
      // each must match what the store puts in in_flight.
      actions.child(ui::disabled_if(tooltip_if(std::move(b), gate), gate || s.apps.in_flight.contains("submit:" + cur->id)));
    }
    if (!compact) {
      actions.child(small_button("mm-" + m.id, ui::ButtonKind::Outline, pick(en, "Imagens do app", "App images"))
                        .child(ui::icon("image", ui::text_primary, 13))
                        .on_click(on_shell(cx, [id = m.id](Shell& sh2, gui::Window&, Cx& c) {
                          // A reference into the Shell, so the assignment below changes the open
                          // section itself. The editor has to be closed before that, while the id
                          // of its app is still held here.
                          auto& open = sh2.apps_ui.images_app;
                          // Left open, the section's editor came back open with it and kept
                          // the modal reading the Shell tracked.
                          if (open) close_app_framing(*open);
                          // The same button opens and closes: with "a" open, a click on "a" leaves
                          // no section open and a click on "b" moves it to "b".
                          open = open == id ? std::nullopt : std::optional<std::string>(id);
                          shell::with_store(c.app(), sh2.core(), [](Store& st) { st.play_sfx(3); });
                          c.notify();
                        })));
      if (listed)
        actions.child(small_button("wd-" + m.id, ui::ButtonKind::Outline, pick(en, "Tirar do diretório", "Remove from directory"))
                          .on_click(on_store(cx, [id = m.id](Store& st) { st.remove_from_directory(id); })));
    }
    info.child(std::move(actions));
    // The reason is also written out here, so it can be read without hovering over the disabled
    // button.
    if (!compact && draft_or_refused && gate) info.child(ui::hint_text(*gate).id("mg-" + m.id));
    auto card = gui::div().id("mi-" + m.id).flex_col().p(px(12)).rounded(14).border_1().border_color(ui::white_a(0.08f))
                    .child(gui::div().flex_row().items_start().gap(px(12))
                               .child(app_tile(sh, m.id, m.media.icone_url, compact ? 34 : 44, m.media.frame("icone"), cx))
                               .child(std::move(info)));
    // The images section needs a window, so a caller that passes null gets the card without it.
    if (!compact && w && sh.apps_ui.images_app == m.id) card.child(app_images_section(sh, m, *w, cx));
    column.child(std::move(card));
  }
  return column;
}

gui::AnyElement MyAppsSection(Shell& sh, bool compact, gui::Window* w, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  // An unset list means no result has arrived, while an empty one means the user has no apps; just
  // the second case offers the button that opens tab 2.
  if (!s.apps.mine) return ui::notice_box(loading_text(en)).id("mine-notice");
  if (!s.apps.mine->empty()) return MyAppsList(sh, *s.apps.mine, compact, w, cx);
  return gui::div().flex_col().items_center().gap(px(10)).w_full()
      .child(ui::notice_box(pick(en, "Você ainda não tem apps. Traga o primeiro do que você já criou na Tavro.",
                                 "You have no apps yet. Bring the first one from what you made on Tavro."))
                 .id("mine-notice").w_full())
      .child(small_button("mine-bring", ui::ButtonKind::Primary, pick(en, "Trazer da Tavro", "Bring from Tavro"))
                 .on_click(on_shell(cx, [](Shell& sh2, gui::Window& win, Cx& c) { open_apps_directory(sh2, 2, win, c); })));
}

// --- inputs ---

std::array<gui::Entity<gui::TextInput>, 4> AppFormInputs(Shell& sh, gui::Window&, Cx& cx) {
  const bool en = sh.core().read(cx.app()).store->english;
  const uint8_t lang = en ? 1 : 0;
  // The order is a contract for code that indexes the inputs: search, name, description, details.
  // directory_tab reads slot 0 as the search.
  const std::array<std::string, 4> placeholders{
      pick(en, "Buscar apps", "Search apps"),
      pick(en, "Nome do app", "App name"),
      std::string(texts::MainTexts::for_language(en).description),
      pick(en, "Detalhes (opcional)", "Details (optional)"),
  };
  auto& ui = sh.apps_ui;
  if (ui.inputs) {
    auto copy = *ui.inputs;
    // A language change sets just the placeholders, so the same inputs stay in use with the text
    // typed in them. A render in the same language returns the handles and updates nothing.
    if (ui.inputs_lang != lang) {
      ui.inputs_lang = lang;
      for (size_t i = 0; i < 4; ++i)
        copy[i].update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
          t.set_placeholder(placeholders[i], tc);
          tc.notify();
        });
    }
    return copy;
  }
  ui.inputs_lang = lang;
  std::array<gui::Entity<gui::TextInput>, 4> made;
  for (size_t i = 0; i < 4; ++i) {
    made[i] = cx.app().new_entity<gui::TextInput>();
    made[i].update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_placeholder(placeholders[i], tc);
    });
  }
  ui.input_listeners.clear();
  // An edit of the search or the name notifies the Shell, and the redraw is when directory_tab
  // notices a new query. The description and the details are not subscribed here, so typing in
  // them does not notify through this path.
  for (size_t i : {0u, 1u})
    ui.input_listeners.push_back(
        cx.subscribe(made[i], [](Shell&, const gui::TextInputChange&, Cx& c) { c.notify(); }));
  ui.inputs = made;
  return made;
}

// --- the modal ---

void open_apps_directory(Shell& sh, uint8_t tab, gui::Window& w, Cx& cx) {
  // The load is asked for the same tab the modal opens on; the side rows and the route without a
  // window pair the two in the same way.
  sh.open_modal(Modal::Apps{tab}, w, cx);
  shell::with_store(cx.app(), sh.core(), [tab](Store& s) { s.load_app_directory(tab); });
}

namespace {

gui::AnyElement directory_tab(Shell& sh, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  auto inputs = AppFormInputs(sh, w, cx);
  // Trimmed before the comparison, so a space typed after a word does not count as a new search.
  const std::string query = trim_unicode(inputs[0].read(app).text());
  if (query != sh.apps_ui.last_search) {
    // The query is recorded before the store is asked, so a redraw that follows finds both equal
    // and does not send it again. Clearing the box passes through here too, with an empty query.
    sh.apps_ui.last_search = query;
    sh.core().update(app, [&](Core& k, gui::Context<Core>&) { k.store->search_apps(query, false); });
  }
  {
    const Store& s = *sh.core().read(app).store;
    // The user's own apps are wanted for the matches below, even if the second tab was never
    // opened. The in-flight test keeps repeated renders from asking again while a request runs.
    if (signed_in(s) && !s.apps.mine && !s.apps.in_flight.contains("mine"))
      sh.core().update(app, [&](Core& k, gui::Context<Core>&) { k.store->fetch_my_apps(); });
  }
  // Read again after the updates above, which may have changed the store.
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  const bool focused = w.focused_id() == inputs[0].id();
  auto col = gui::div().flex_col().flex_none().w_full().gap(px(12));
  col.child(ui::panel_title(pick(en, "Diretório", "Directory")));
  col.child(gui::div().id("ah-search").flex_row().flex_none().items_center().h(px(42)).px(px(14)).rounded(12).gap(px(8))
                .bg(gui::hsla(0.167f, 0.020f, 0.096f)).border_1().border_color(ui::white_a(focused ? 0.28f : 0.10f))
                .child(ui::icon("search", gui::hsla(0.125f, 0.036f, 0.439f), 15))
                .child(gui::div().flex_1().min_w(px(0)).child(gui::AnyView(inputs[0]))));
  if (s.apps.mine) {
    // own_matches returns nothing for an empty query, so this block and its headings appear just
    // while the user searches and one of their own apps fits.
    auto matches = own_matches(*s.apps.mine, query);
    if (!matches.empty()) {
      col.child(ui::subheading(pick(en, "Seus apps", "Your apps")));
      col.child(MyAppsList(sh, matches, true, nullptr, cx));
      col.child(ui::subheading(pick(en, "Diretório", "Directory")));
    }
  }
  col.child(AppsDirectory(sh, false, w, cx));
  // Paging belongs to the plain directory: a search hides the button, and without a cursor there
  // is no further page to ask for. The true argument sets this call apart from the new search sent
  // above.
  if (query.empty() && s.apps.next_cursor)
    col.child(gui::div().flex_row().justify_center().mt(px(12))
                  .child(small_button("ah-more", ui::ButtonKind::Outline, pick(en, "Ver mais", "Show more"))
                             .on_click(on_store(cx, [](Store& st) { st.search_apps("", true); }))));
  return col;
}

gui::AnyElement mine_tab(Shell& sh, gui::Window& w, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  auto col = gui::div().flex_col().flex_none().w_full().gap(px(12)).child(ui::panel_title(pick(en, "Meus apps", "My apps")));
  // The account is tested before the list, so a signed-out user is told to sign in rather than
  // shown a loading notice.
  if (signed_in(s)) col.child(MyAppsSection(sh, false, &w, cx));
  else col.child(ui::notice_box(pick(en, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu.",
                                     "Sign in with your Tavro account to use AI and apps in Tavro Fanu."))
                     .id("mine-signin"));
  return col;
}

struct TabRow {
  std::string_view pt, en, icon;
};
// The position in this table is the tab number held by Modal::Apps and used by the switch in
// AppsHome and by load_app_directory, so a new order here would put labels on the wrong views. The
// icon names also build the row ids and must stay distinct.
constexpr TabRow kTabs[] = {{"Diretório", "Directory", "layout-grid"},
                            {"Meus apps", "My apps", "package"},
                            {"Trazer da Tavro", "Bring from Tavro", "download"},
                            {"Destaques", "Highlights", "star"}};

}  // namespace

gui::AnyElement AppsHome(Shell& sh, uint8_t tab, float budget, gui::Window& w, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  const gui::Hsla near_white{0.125f, 0.143f, 0.945f, 1}, grey{0.125f, 0.044f, 0.643f, 1};
  auto side = gui::div().flex_col().flex_none().w(px(210)).py(px(22)).px(px(10)).gap(px(2))
                  .bg(gui::hsla(0.167f, 0.020f, 0.096f)).rounded_tl(23).rounded_bl(23)
                  .child(ui::section_label("Apps"));
  for (uint8_t i = 0; i < 4; ++i) {
    const TabRow& t = kTabs[i];
    const bool sel = i == tab;
    const std::string icon(t.icon);
    // The hover group is named after the icon, so pointing anywhere on the row lights its own icon
    // and not those of the other rows.
    auto row = gui::div().id("ah-" + icon).group("ah-g-" + icon).flex_row().items_center().h(px(38)).px(px(10))
                   .gap(px(10)).rounded(10).cursor_pointer().text_size(14)
                   .text_color(sel ? near_white : grey)
                   .child(ui::icon(t.icon, sel ? near_white : grey, 16).group_hover("ah-g-" + icon, [near_white](gui::StyleEdit& e) {
                     e.text_color(near_white);
                   }))
                   .child(pick(en, t.pt, t.en))
                   .on_click(on_shell(cx, [i](Shell& sh2, gui::Window&, Cx& c) {
                     // A tab switch replaces the modal value in place instead of going through
                     // open_modal again, then asks for the new tab's data in the same click.
                     sh2.modal = Modal::Apps{i};
                     shell::with_store(c.app(), sh2.core(), [i](Store& st) {
                       st.play_sfx(3);
                       st.load_app_directory(i);
                     });
                     c.notify();
                   }));
    // The hover style is given to unselected rows alone, so the selected row keeps its background
    // under the pointer.
    if (sel) row.bg(gui::hsla(0.167f, 0.032f, 0.122f));
    else row.hover([near_white](gui::StyleEdit& e) {
      e.bg(ui::white_a(0.04f));
      e.text_color(near_white);
    });
    side.child(std::move(row));
  }
  gui::AnyElement content;
  switch (tab) {
    case 0:
      content = directory_tab(sh, w, cx);
      break;
    case 1:
      content = mine_tab(sh, w, cx);
      break;
    default:
      // Tab 2 takes entry 0 and tab 3 takes entry 1. An entry not yet filled draws the loading
      // notice, because calling an empty std::function would throw.
      if (const auto& f = apps_tab_views()[tab == 2 ? 0 : 1]) content = f(sh, w, cx);
      else content = ui::notice_box(loading_text(en));
      break;
  }
  // The zero minimum height lets the body shrink below the height of its content, so a long list
  // scrolls inside it instead of stretching the modal.
  auto body = gui::div().id("ah-body").flex_col().flex_1().min_h(px(0)).overflow_y_scroll().pt(px(26)).px(px(28))
                  .pb(px(28)).child(std::move(content));
  // The height follows the budget up to a cap: 600 stays 600 and 900 becomes 720.
  return gui::div().id("ah-home").flex_row().w_full().h(px(std::min(budget, 720.f))).child(std::move(side)).child(std::move(body));
}

std::array<std::function<gui::AnyElement(Shell&, gui::Window&, Cx&)>, 2>& apps_tab_views() {
  // One table for the whole process, created on the first call with both entries empty. It is
  // returned by reference so that install_apps_modal can fill it.
  static std::array<std::function<gui::AnyElement(Shell&, gui::Window&, Cx&)>, 2> views;
  return views;
}

void install_apps_modal(shell::Routes& r) {
  install_app_images();
  apps_tab_views()[0] = BringPanel;
  apps_tab_views()[1] = HighlightsPicker;
  // The entry is filed under the apps kind, so the modal it receives is taken to be Modal::Apps
  // and the cast result is used without a null test.
  modals::kind_table()[size_t(ModalKind::apps)] = [](Shell& sh, const Modal& m, gui::Window& w, Cx& cx, float budget) {
    return AppsHome(sh, m.as<Modal::Apps>()->tab, budget, w, cx);
  };
  r.open_apps_directory = [](Shell& sh, Cx& cx, uint8_t tab) {
    // The route's signature carries no window, so the active one is looked up at the time of the
    // call, and opening then goes through the same function as elsewhere.
    if (gui::Window* w = cx.app().active_window()) return open_apps_directory(sh, tab, *w, cx);
    // No active window (offscreen): the modal value alone, with the same load.
    sh.modal = Modal::Apps{tab};
    shell::with_store(cx.app(), sh.core(), [tab](Store& s) { s.load_app_directory(tab); });
    cx.notify();
  };
}

}  // namespace zuna::apps
