/*
 * Draws the highlights picker and turns its ticks into one save. Each draw reads the store's sites
 * and apps, marks a row as picked if its id is in the matching list in apps_ui, and gives the row
 * a handler that remembers that drawn state. A click edits the list and asks for a redraw, which
 * builds fresh handlers; nothing reaches save_highlights until the save button is pressed.
 */
#include "zuna-app/src/apps/highlights.hpp"

#include <algorithm>

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

std::string site_host(std::string_view url) {
  std::string_view rest = url;
  if (const size_t at = url.find("://"); at != std::string_view::npos) {
    rest = url.substr(at + 3);
    if (const size_t again = rest.find("://"); again != std::string_view::npos) rest = rest.substr(0, again);
  }
  return std::string(rest.substr(0, rest.find('/')));
}

// The caller passes the state the row was drawn with; the list itself is not searched to decide.
// Adding at the end keeps the ids in the order they were ticked.
void toggle_pick(std::vector<std::string>& list, const std::string& id, bool was_picked) {
  if (was_picked) std::erase(list, id);
  else list.push_back(id);
}

// Returns the row without a click handler, so the caller must attach one. The id has to be unique
// among the rows drawn together.
gui::Div pick_row(std::string id, bool picked, std::string title, std::string subtitle) {
  const gui::Hsla lime{0.203f, 1, 0.676f, 1};
  auto check = gui::div().flex_none().w(px(18)).h(px(18)).rounded(6).border_1().flex().items_center().justify_center();
  if (picked) check.bg(lime).border_color(lime).child(ui::icon("check", {0.242f, 1, 0.039f, 1}, 12));
  else check.border_color(ui::white_a(0.10f));
  // The zero minimum width lets the text column shrink below its content's width, so a long title
  // does not push the row wider.
  auto row = gui::div().id(std::move(id)).flex_row().items_center().gap(px(10)).p(px(12)).rounded(14).border_1()
                 .cursor_pointer().child(std::move(check))
                 .child(gui::div().flex_col().flex_1().min_w(px(0))
                            .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary).child(std::move(title)))
                            .child(gui::div().text_size(12).text_color({0.125f, 0.036f, 0.439f, 1}).child(std::move(subtitle))));
  if (picked) row.bg(lime.alpha(0.06f)).border_color(lime.alpha(0.4f));
  else row.bg(gui::hsla(0.167f, 0.020f, 0.096f)).border_color(ui::white_a(0.06f));
  return row;
}

namespace {

// A list that does not exist yet counts as nothing picked.
bool contains(const std::optional<std::vector<std::string>>& list, const std::string& id) {
  return list && std::find(list->begin(), list->end(), id) != list->end();
}

// Captures the id by value and the Shell weakly, because the click comes after the draw that made
// the handler, when the store's list may have been replaced.
gui::ClickHandler on_toggle(Cx& cx, std::string id, bool picked, bool site) {
  return [weak = cx.weak_entity(), id = std::move(id), picked, site](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, Cx& c) {
      auto& list = site ? sh.apps_ui.picked_sites : sh.apps_ui.picked_apps;
      if (!list) list.emplace();
      toggle_pick(*list, id, picked);
      shell::with_store(c.app(), sh.core(), [](Store& s) { s.play_sfx(3); });
      // Without this redraw the row would keep its old look and its old picked value, and a second
      // click would repeat the first action instead of undoing it.
      c.notify();
    });
  };
}

}  // namespace

gui::AnyElement HighlightsPicker(Shell& sh, gui::Window&, Cx& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  auto col = gui::div().id("hl-picker").flex_col().flex_none().w_full().gap(px(10))
                 .child(ui::panel_title(pick(en, "Destaques do perfil", "Profile highlights")));
  // Signed-out users get the notice alone; returning here leaves out the lists and the save
  // button.
  if (!signed_in(s)) {
    col.child(ui::notice_box(pick(en, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu.",
                                  "Sign in with your Tavro account to use AI and apps in Tavro Fanu.")));
    return col;
  }
  std::string note = pick(en, "Escolha sites e apps que você fez na Tavro para aparecerem no seu perfil.",
                          "Pick sites and apps you made on Tavro to show on your profile.");
  if (s.account.account && s.account.account->minor)
    note += " " + pick(en, "Para quem é menor de idade, os destaques aparecem só para amigos.",
                       "For people under 18, highlights only show to friends.");
  col.child(ui::hint_text(std::move(note)));
  col.child(ui::subheading(pick(en, "Sites publicados", "Published sites")));
  const auto& ui_state = sh.apps_ui;
  // An absent list means it has not loaded, while an empty one means the account has no published
  // sites, so the two cases need different messages.
  if (!s.apps.sites) {
    col.child(ui::notice_box(pick(en, "Carregando", "Loading")));
  } else if (s.apps.sites->empty()) {
    col.child(ui::notice_box(pick(en, "Nenhum site publicado na sua conta Tavro.", "No published sites on your Tavro account.")));
  } else {
    auto rows = gui::div().flex_col().gap(px(6));
    for (const auto& site : *s.apps.sites) {
      const bool picked = contains(ui_state.picked_sites, site.build_id);
      // The prefixes "hs-" here and "ha-" for apps keep element ids apart even if a site and an
      // app share an id.
      rows.child(pick_row("hs-" + site.build_id, picked, site.titulo, site_host(site.url))
                     .on_click(on_toggle(cx, site.build_id, picked, true)));
    }
    col.child(std::move(rows));
  }
  if (s.apps.mine) {
    auto rows = gui::div().flex_col().gap(px(6));
    bool any = false;
    for (const auto& m : *s.apps.mine) {
      // Apps without a published version are skipped. The flag beside it records whether a row was
      // made, so three unpublished apps produce neither rows nor a heading.
      if (!m.versao_publicada_id) continue;
      any = true;
      const bool picked = contains(ui_state.picked_apps, m.id);
      rows.child(pick_row("ha-" + m.id, picked, m.nome, m.descricao).on_click(on_toggle(cx, m.id, picked, false)));
    }
    if (any) {
      col.child(ui::subheading(pick(en, "Apps no diretório", "Apps in the directory")));
      col.child(std::move(rows));
    }
  }
  auto save = ui::button("hl-save", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).save))
                  .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    // Picks are read from the Shell at click time, not captured at draw time, so
                    // the save carries the latest ticks. Both lists go in the same call, and one
                    // that was never created is sent as empty.
                    weak.update(app, [&](Shell& sh2, Cx& c) {
                      const auto sites = sh2.apps_ui.picked_sites.value_or(std::vector<std::string>{});
                      const auto apps_list = sh2.apps_ui.picked_apps.value_or(std::vector<std::string>{});
                      shell::with_store(c.app(), sh2.core(), [&](Store& st) { st.save_highlights(sites, apps_list); });
                    });
                  });
  col.child(gui::div().flex_row().justify_end().mt(px(18))
                .child(ui::disabled_if(std::move(save), s.apps.in_flight.contains("highlights"))));
  return col;
}

}  // namespace zuna::apps
