/*
 * Builds the column from one reading of the Store, with no state of its own. Three flags steer it:
 * whether the ads data has arrived, whether the account is staff, and whether self-service is
 * open. They pick the introduction, then either a notice or the create button, and last the cards
 * or the empty state. The button's click goes back through a weak Shell handle to the ad editor.
 */
#include "zuna-app/src/modals/ads_list.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/ads.hpp"

namespace zuna::modals {

namespace {
std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }
}  // namespace

// The text may shrink to zero width (min_w 0) and so wraps beside the icon, which keeps its own
// size (flex_none).
gui::Div ads_notice(std::string_view icon, std::string text) {
  return gui::div().flex_row().items_start().gap(gui::px(10)).py(gui::px(12)).px(gui::px(14)).rounded(14).w_full()
      .bg(ui::white_a(0.04f)).border_1().border_color(ui::white_a(0.14f))
      .child(gui::div().flex_none().mt(gui::px(2)).child(ui::icon(icon, gui::rgb(0x74726c), 15)))
      .child(ui::hint_text(std::move(text)).flex_1().min_w(gui::px(0)));
}

gui::Div ads_list_body(Shell& shell, gui::Context<Shell>& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const bool received = st.ads_loaded;
  const bool staff = st.ads_staff;
  auto col = gui::div().id("ads-list-body").flex_col().gap(gui::px(14)).w_full().pt(gui::px(26)).px(gui::px(28)).pb(gui::px(28))
                 .flex_none();
  col.child(gui::div().pr(gui::px(36)).child(ui::title(pick(en, "Anúncios", "Ads"), 26)));
  // Until the data arrives ads_staff cannot be relied on, so the staff wording stands in; an
  // account that turns out not to be staff sees the text change once loading ends.
  const bool staff_intro = !received || staff;
  col.child(ui::hint_text(staff_intro ? pick(en, "Campanhas da Tavro no Explorar e nos murais de comunidades públicas. Por enquanto só a equipe cria, e nada é cobrado.",
                                             "Tavro campaigns in Explore and in public community feeds. For now only the team creates them, and nothing is charged.")
                                      : pick(en, "Destaque no Explorar: o card da sua comunidade aparece para quem procura onde entrar, com a marca Patrocinado. A equipe revisa antes de ir ao ar.",
                                             "Explore boost: your community's card shows to people looking for a place to join, labeled Sponsored. The team reviews it before it goes live."))
                .id("ads-intro").max_w(gui::px(620)).mt(gui::px(6)));
  const auto loading = [en] { return ui::hint_text(pick(en, "Carregando", "Loading")).id("ads-loading"); };
  // An account that may not create ads gets no button. "Closed" is shown only once the data has
  // arrived, since before that both flags may simply not be filled in yet; until then the loading
  // line takes its place.
  if (!staff && !st.ads_self_serve) {
    if (received) {
      col.child(ads_notice("clock-3", std::string(texts::ad_error("closed", texts::lang_of(en))))
                    .id("ads-not-on-sale"));
    } else {
      col.child(loading());
    }
  } else {
    auto button = ui::button("ads-new", ui::ButtonKind::Primary, staff ? pick(en, "Nova campanha", "New campaign") : pick(en, "Novo Destaque", "New boost"));
    button.child(ui::icon("plus", gui::rgb(0x0b1400), 15));
    // The handler holds the Shell weakly, so a drawn button does not keep it alive; a click after
    // the Shell is gone does nothing.
    button.on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      w.stop_propagation();
      if (!weak.upgrade()) return;
      weak.update(app, [](Shell& s, gui::Context<Shell>& c) {
        anuncios::open_ad_editor(s, c, std::nullopt);
        c.notify();
      });
    });
    col.child(gui::div().flex_row().items_center().gap(gui::px(10)).child(std::move(button)));
    if (!received) {
      col.child(loading());
    } else if (staff) {
      // The serving and audience notices are independent of each other, and only staff see them: a
      // self-service account gets just the button above its cards.
      if (!st.ads_serving) {
        col.child(ads_notice("eye-off", pick(en, "A exibição está desligada. Campanhas aprovadas só aparecem quando a equipe ligar.",
                                             "Serving is off. Approved campaigns only show once the team turns it on."))
                      .id("ads-serving-off"));
      }
      if (st.ads_weekly) {
        col.child(ads_notice("users", texts::explore_views_label(st.ads_weekly->first, st.ads_weekly->second,
                                                                 en ? texts::Lang::en : texts::Lang::pt))
                      .id("ads-audience"));
      }
    }
  }
  // An empty list means "no campaigns" only after loading. Before that the other branch runs,
  // where an empty list draws nothing below the loading line and campaigns already in the Store
  // are still shown.
  if (received && st.ad_campaigns.empty()) {
    col.child(gui::div().id("ads-empty").flex_col().items_center().gap(gui::px(8)).py(gui::px(30)).w_full()
                  .child(ui::icon("megaphone", gui::rgb(0x74726c), 28))
                  .child(gui::div().text_size(16).font_weight(600).text_color(ui::text_primary)
                             .child(pick(en, "Nenhuma campanha ainda", "No campaigns yet")))
                  .child(ui::hint_text(pick(en, "Crie a primeira e mande para revisão. A equipe aprova antes de ir ao ar.",
                                            "Create the first one and send it for review. The team approves it before it goes live."))));
  } else {
    // Every card gets the same value, so each can compare it with its own campaign.
    const std::string paying = st.ad_paying.value_or("");
    for (const auto& c : st.ad_campaigns) col.child(anuncios::AdsCampaignCard(c, en, cx.weak_entity(), paying));
  }
  return col;
}

}  // namespace zuna::modals
