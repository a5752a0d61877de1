/*
 * Renders the panel where a user picks one of their published creations and turns it into an app
 * submission. BringPanel first starts a load of the sites if one is due, then shows the sign-in
 * notice, the list or the chosen creation, depending on the account and on bring_ref in the store.
 * The row buttons and the back button do no drawing: they write bring_ref through on_store, and
 * the redraw that follows picks the other body. A chosen creation that can run gets a live preview
 * when its address yields an origin, with the submission form below it.
 */
#include "zuna-app/src/apps/bring.hpp"

#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/highlights.hpp"
#include "zuna-app/src/apps/submit_form.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

gui::Div panel_button(std::string id, ui::ButtonKind kind, std::string label, bool external = false) {
  auto b = ui::button(std::move(id), kind, std::move(label)).h(px(32)).px(px(12)).text_size(13).rounded(10);
  if (external) b.gap(px(6)).child(ui::icon("external-link", kind == ui::ButtonKind::Primary ? ui::on_lime : ui::text_primary, 12));
  return b;
}

gui::Div link_row(std::string id, std::string label, std::string url) {
  return gui::div().id(std::move(id)).flex_row().items_center().gap(px(5)).cursor_pointer().text_size(12.5f)
      .text_color(ui::lime).child(std::move(label)).child(ui::icon("external-link", ui::lime, 12))
      .on_click(ui::open_link(std::move(url)));
}

std::string failure_text(bool en) {
  return pick(en, "Não consegui buscar suas criações na Tavro agora. Tente de novo em instantes.",
              "Could not load your Tavro creations right now. Try again in a moment.");
}

gui::Div opens_in_browser(bool en) {
  return gui::div().text_size(12).line_height(17).text_color(ui::text_muted)
      .child(pick(en, "Abre no navegador", "Opens in the browser"));
}

// A bordered card with the creation's thumb, title and host, and `action` at its end.
gui::Div site_card(Shell& sh, const Site& site, gui::AnyElement action, Cx& cx) {
  return gui::div().id("bs-" + site.build_id).flex_row().items_center().gap(px(12)).p(px(12)).rounded(14).border_1()
      .border_color(ui::white_a(0.08f))
      .child(creation_card_thumb(sh, site.build_id, cx))
      .child(gui::div().flex_col().flex_1().min_w(px(0)).gap(px(2))
                 .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary).truncate().child(site.titulo))
                 .child(gui::div().text_size(12).text_color(ui::text_muted).truncate().child(site_host(site.url))))
      .child(gui::div().flex_none().flex_col().items_end().gap(px(4)).child(std::move(action)));
}

// A site marked rodavel can be brought into the form; another one gets a link out, with a line
// that says where it opens.
gui::AnyElement row_action(const Site& site, bool en, Cx& cx) {
  if (site.rodavel)
    return panel_button("br-" + site.build_id, ui::ButtonKind::Primary, pick(en, "Trazer", "Bring"))
        .on_click(on_store(cx, [id = site.build_id](Store& s) {
          // Setting bring_ref is what moves BringPanel from the list to selected_body. The draft
          // is cleared in the same update, so no draft of an earlier creation is held when the
          // form for this one is drawn.
          s.apps.bring_ref = id;
          s.apps.last_draft.reset();
        }));
  return gui::div().flex_col().items_end().gap(px(4)).child(opens_in_browser(en))
      .child(panel_button("bo-" + site.build_id, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).open), true)
                 .on_click(ui::open_link(site.url)));
}

gui::Div back_button(bool en, Cx& cx) {
  return panel_button("br-back", ui::ButtonKind::Outline, pick(en, "Escolher outra", "Pick another"))
      .on_click(on_store(cx, [](Store& s) {
        // Undoes the choice made in row_action, which returns the panel to the list.
        s.apps.bring_ref.reset();
        s.apps.last_draft.reset();
      }));
}

gui::AnyElement preview_area(gui::Window& w, const Site& site, const std::string& origin, bool en, gui::App& app) {
  // The fixed height keeps the card the same size whether it holds a notice, the spinner or the
  // page.
  auto area = gui::div().id("pv-area").relative().w_full().h(px(320)).flex_col().items_center().justify_center();
  const webview::WebviewSupport support = webview::availability();
  // Support is checked before any attempt to open, so a machine that cannot host the view gets the
  // notice for its own case rather than the general failure text below.
  if (support != webview::WebviewSupport::Available)
    return std::move(area).px(px(16)).child(ui::hint_text(webview::unavailable_notice(support, en)).id("pv-notice"));
  const webview::Target target = webview::PreviewTarget{site.url, origin};
  // Runs on each render of the preview, not just the first, so the same slot, address and target
  // are asked for again while the creation stays chosen.
  if (!webview::open_app_webview(w, webview::kPreviewSlot, site.url, target, webview_event_sender(app)))
    return std::move(area).px(px(16)).child(ui::hint_text(pick(en, "Não deu para abrir o app aqui. Feche e abra de novo.",
                                                    "Could not open the app here. Close it and open it again."))
                                     .id("pv-notice"));
  // The slot element fills the area by absolute position, so it takes no room in the column and
  // the spinner stays centred while the page loads.
  area.child(gui::div().absolute().inset(px(0)).child(webview::preview_slot_element()));
  if (webview::slot_loading(webview::kPreviewSlot)) area.child(ui::spinner(18));
  return area;
}

gui::AnyElement selected_body(Shell& sh, const Store& s, const std::string& build, gui::Window& w, Cx& cx) {
  const bool en = s.english;
  const auto& st = s.apps;
  auto col = gui::div().flex_col().w_full();
  // Unset sites mean that no load has given a result yet. An id that is not in a list that did
  // arrive is a different case, handled after the search.
  if (!st.sites) return ui::notice_box(pick(en, "Carregando", "Loading")).id("br-notice");
  const Site* site = nullptr;
  for (const auto& x : *st.sites)
    if (x.build_id == build) {
      site = &x;
      break;
    }
  if (!site) {
    // With the id absent, a running request comes first, since its answer may still bring the
    // creation; then a recorded failure. The text that says the creation is not published is left
    // for when neither explains the gap.
    if (st.in_flight.contains("sites")) return ui::notice_box(pick(en, "Carregando", "Loading")).id("br-notice");
    std::string text = st.failed_at.contains("sites")
                           ? failure_text(en)
                           : pick(en, "Essa criação não está entre as suas páginas publicadas na Tavro.",
                                  "That creation is not among your published pages on Tavro.");
    return std::move(col).child(ui::notice_box(std::move(text)).id("br-notice"))
        .child(gui::div().flex_row().justify_end().mt(px(12)).child(back_button(en, cx)));
  }
  col.child(site_card(sh, *site, back_button(en, cx), cx));
  // A creation that cannot run ends here with its link, so neither the preview nor the form is
  // built for it.
  if (!site->rodavel) {
    return std::move(col).child(ui::hint_text(pick(en, "Abre no navegador", "Opens in the browser")).mt(px(12)))
        .child(gui::div().flex_row().justify_end().mt(px(10))
                   .child(panel_button("br-open", ui::ButtonKind::Outline, pick(en, "Abrir no navegador", "Open in browser"), true)
                              .on_click(ui::open_link(site->url))));
  }
  // Without an origin the preview card is left out, but the form below is still added, so the
  // submission does not depend on the preview.
  if (const auto origin = preview_origin(site->url)) {
    col.child(gui::div().id("pv-card").flex_col().mt(px(14)).rounded(14).border_1().border_color(ui::white_a(0.08f))
                  .overflow_hidden()
                  .child(gui::div().flex_row().items_center().justify_between().h(px(36)).px(px(12)).border_b(1)
                             .border_color(ui::white_a(0.08f))
                             .child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(pick(en, "Prévia", "Preview")))
                             .child(link_row("pv-open", pick(en, "Abrir no navegador", "Open in browser"), site->url)))
                  .child(preview_area(w, *site, *origin, en, cx.app())));
  }
  // Copies: the form may redraw the store it was read from.
  const std::string id = site->build_id, title = site->titulo;
  col.child(AppSubmitForm(sh, id, title, w, cx));
  return col;
}

gui::AnyElement list_body(Shell& sh, const Store& s, Cx& cx) {
  const bool en = s.english;
  const auto& st = s.apps;
  if (!st.sites) return ui::notice_box(pick(en, "Carregando", "Loading")).id("br-notice");
  // An empty list has two readings, told apart by failed_at: with a failure recorded for "sites"
  // the user gets a retry button, disabled while a request runs; without one they have published
  // nothing and are pointed to the studio.
  if (st.sites->empty()) {
    if (st.failed_at.contains("sites"))
      return gui::div().flex_col().w_full()
          .child(ui::notice_box(failure_text(en)).id("br-notice"))
          .child(gui::div().flex_row().justify_center().mt(px(12))
                     .child(ui::disabled_if(panel_button("br-retry", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).try_again))
                                                .on_click(on_store(cx, [](Store& s2) { s2.fetch_sites(); })),
                                            st.in_flight.contains("sites"))));
    return gui::div().flex_col().items_center().gap(px(10)).w_full()
        .child(ui::notice_box(pick(en, "Você ainda não publicou nada na Tavro. Crie e publique no estúdio, depois volte aqui para trazer para o Tavro Fanu.",
                                   "You have not published anything on Tavro yet. Make and publish it in the studio, then come back here to bring it to Tavro Fanu."))
                   .id("br-notice").w_full())
        .child(panel_button("br-tavro", ui::ButtonKind::Primary, pick(en, "Abrir a Tavro", "Open Tavro"), true)
                   .on_click(ui::open_link(studio_url())));
  }
  auto rows = gui::div().id("br-rows").flex_col().gap(px(8)).w_full();
  for (const auto& site : *st.sites) rows.child(site_card(sh, site, row_action(site, en, cx), cx));
  return rows;
}

// A null token holder counts as no token, just like a holder whose value is empty; the pointer is
// tested first because get() is called through it.
bool has_token(const Store& s) { return s.account_io.token && s.account_io.token->get().has_value(); }

}  // namespace

std::string studio_url() { return endpoints::base_url() + "/build"; }

gui::AnyElement BringPanel(Shell& sh, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  {
    // This reference ends with the block. fetch_sites runs inside an update of Core, so the
    // drawing below reads the store again and sees whatever that call changed.
    const Store& s = *sh.core().read(app).store;
    const auto& st = s.apps;
    const bool in = has_token(s) || s.account.account.has_value();
    // One request at a time, none after a success; a failed load again once it is 10 s old.
    if (in && has_token(s) && !st.in_flight.contains("sites") &&
        (!st.sites || is_stale(st, "sites", s.clock().now())))
      shell::with_store(app, sh.core(), [](Store& s2) { s2.fetch_sites(); });
  }
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  auto col = gui::div().id("br-panel").flex_col().flex_none().w_full()
                 .child(ui::panel_title(pick(en, "Trazer da Tavro", "Bring from Tavro")).mb(px(8)));
  // The notice needs both to be absent: a token whose account has not arrived yet passes, and the
  // panel can go on to the list's loading notice.
  if (!has_token(s) && !s.account.account)
    return std::move(col).child(ui::notice_box(pick(en, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu.",
                                         "Sign in with your Tavro account to use AI and apps in Tavro Fanu."))
                         .id("br-signin"));
  col.child(gui::div().flex_row().mb(px(16))
                .child(link_row("br-new", pick(en, "Criar algo novo na Tavro", "Make something new on Tavro"), studio_url())));
  if (s.apps.bring_ref) {
    // A copy, because selected_body uses the id while it draws, and the form it adds at the end
    // may redraw the store that owns the string.
    const std::string build = *s.apps.bring_ref;
    col.child(selected_body(sh, s, build, w, cx));
  } else {
    col.child(list_body(sh, s, cx));
  }
  return col;
}

}  // namespace zuna::apps
