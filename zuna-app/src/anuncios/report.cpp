/*
 * Builds the scrollable report of one campaign from what the Store holds: the campaign record
 * gives the name, state and order, and a report looked up by the same id gives the counts and
 * sums. Either can be missing, and the page is then drawn with the parts it has. Counts arrive as
 * optionals, and an empty one becomes a text naming the report's threshold, the same way in the
 * cards and in both tables. The money part forks on whether the campaign is paid. The back button
 * reaches the Shell through a weak handle and asks for the campaign list again.
 */
#include "zuna-app/src/anuncios/report.hpp"

#include <algorithm>

#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/ads.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::anuncios {

namespace {

std::string under(uint64_t min, bool en) { return (en ? "under " : "menos de ") + std::to_string(min); }

// An empty `n` is a withheld count, which is not the same as zero: with `min` 20, an empty value
// reads "under 20", while a present 0 goes through `group_digits` like other numbers.
std::string count(std::optional<uint64_t> n, uint64_t min, bool en) {
  return n ? texts::group_digits(*n, texts::lang_of(en)) : under(min, en);
}

// Carries its own bottom margin because the money column that uses it sets no gap;
// `section_heading` has none, since the report's main column spaces its children by 14 px.
gui::Div heading(std::string text) {
  return gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).mb(gui::px(8)).child(std::move(text));
}

}  // namespace

gui::Div section_heading(std::string text) {
  return gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).child(std::move(text));
}

// `flex_1` with a zero minimum width lets the cards of one row share its width evenly, even when a
// label is longer than its share.
gui::Div metric_card(std::string label, std::string value) {
  return gui::div().flex_col().gap(gui::px(4)).flex_1().min_w(gui::px(0)).p(gui::px(14)).rounded(14)
      .bg(ui::white_a(0.03f)).border_1().border_color(ui::white_a(0.06f))
      .child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(std::move(label)))
      .child(gui::div().text_size(22).font_weight(700).text_color(ui::text_primary).child(std::move(value)));
}

gui::Div value_row(std::string label, std::string value) {
  return gui::div().flex_row().justify_between().py(gui::px(6)).w_full().text_size(13.5f)
      .child(gui::div().text_color(ui::text_muted).child(std::move(label)))
      .child(gui::div().font_weight(500).text_color(ui::text_primary).child(std::move(value)));
}

// The header and the rows are separate flex rows, so the columns line up only because both use the
// same cell widths, 140 and 110, and the same side padding. Change a width in both places.
gui::Div numbers_table(bool en, const std::vector<NumbersRow>& rows, uint64_t min) {
  auto cell = [](std::string text, float w) {
    return gui::div().w(gui::px(w)).flex_shrink_0().flex().justify_end().child(std::move(text));
  };
  auto table = gui::div().flex_col().flex_shrink_0().w_full().rounded(12).border_1().border_color(ui::white_a(0.08f))
                   .overflow_hidden();
  table.child(gui::div().flex_row().py(gui::px(8)).px(gui::px(14)).text_size(12).text_color(ui::text_muted)
                  .child(gui::div().flex_1())
                  .child(cell(en ? "Impressions" : "Impressões", 140))
                  .child(cell(en ? "Clicks" : "Cliques", 110)));
  for (const auto& r : rows) {
    table.child(gui::div().flex_row().py(gui::px(9)).px(gui::px(14)).text_size(13.5f).text_color(ui::text_primary)
                    .border_t(1).border_color(ui::white_a(0.06f))
                    .child(gui::div().flex_1().min_w(gui::px(0)).child(r.label))
                    .child(cell(count(r.impressions, min, en), 140))
                    .child(cell(count(r.clicks, min, en), 110)));
  }
  return table;
}

// Walks the list backwards without sorting it, so newest first holds only if `days` comes in
// oldest first. With 45 stored days, the last 30 are kept and the 15 oldest are left out.
std::vector<NumbersRow> day_rows(const std::vector<records::AdStatRow>& days, bool en) {
  std::vector<NumbersRow> out;
  for (auto it = days.rbegin(); it != days.rend() && out.size() < 30; ++it) {
    // Noon UTC: the same calendar date on either side of Greenwich.
    out.push_back({date_label(it->day + 43'200'000, en), it->impressions, it->clicks});
  }
  return out;
}

gui::AnyElement AdsCampaignReport(Shell& shell, const std::string& id, float max_height, gui::Context<Shell>& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  // Points into the Store's own list, so it is good for this render only and must not be captured
  // by a click handler. It stays null when the id is not in the list: the title is then empty, the
  // state pill is left out and the money part takes the branch without payment.
  const store::AdCampaign* c = nullptr;
  for (const auto& x : st.ad_campaigns) {
    if (x.id == id) {
      c = &x;
      break;
    }
  }
  auto weak = cx.weak_entity();
  // `flex_none` keeps the column at its natural height inside the height-limited container
  // returned at the end, which is what gives that container something to scroll.
  auto col = gui::div().flex_col().gap(gui::px(14)).w_full().px(gui::px(28)).py(gui::px(26)).flex_none();
  auto header = gui::div().flex_row().items_center().gap(gui::px(10))
                    .child(ui::icon_button("ads-rback", "arrow-left", ui::text_muted, 18)
                               .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                 // Resets the view and the campaign id together, so the editor
                                 // state does not keep an id for a report that is no longer shown,
                                 // then requests a new list.
                                 weak.update(app, [](Shell& sh, gui::Context<Shell>& c2) {
                                   sh.ads_editor.view = 0;
                                   sh.ads_editor.campaign_id.reset();
                                   c2.notify();
                                   shell::with_store(c2.app(), sh.core(), [](Store& s) { s.list_ads(); });
                                 });
                               }))
                    .child(ui::title(c ? c->name : std::string(), 22));
  if (c) header.child(ui::pill(std::string(texts::ad_status_label(c->state, lang)), c->state == "running"));
  col.child(std::move(header));
  auto it = st.ad_reports.find(id);
  // Rendering only reads `ad_reports` and sends no request for it. The loading hint therefore
  // stays until an entry for this id is in the Store and the modal is drawn again.
  if (it == st.ad_reports.end()) {
    col.child(ui::hint_text(en ? "Loading" : "Carregando"));
  } else {
    const store::AdReport& r = it->second;
    const uint64_t min = r.min;
    col.child(section_heading(en ? "Measured" : "Medido"));
    // The click rate is withheld on its own optional, not worked out here from clicks and
    // impressions, so it can't reveal a count that another card hides.
    col.child(gui::div().id("ads-metrics").flex_row().gap(gui::px(10)).w_full()
                  .child(metric_card(en ? "Impressions" : "Impressões", count(r.impressions, min, en)))
                  .child(metric_card(en ? "Unique reach" : "Alcance único", count(r.reach, min, en)))
                  .child(metric_card(en ? "Clicks" : "Cliques", count(r.clicks, min, en)))
                  .child(metric_card(en ? "Click rate" : "Taxa de cliques",
                                     r.ctr ? texts::format_percent(*r.ctr, lang) : under(min, en))));
    const std::string m = std::to_string(min);
    col.child(ui::hint_text(en ? "Counted on the server. Numbers under " + m + " stay hidden so nobody can be singled out."
                               : "Contado no servidor. Número abaixo de " + m + " não aparece, para não apontar ninguém."));
    col.child(section_heading(en ? "By placement" : "Por lugar"));
    std::vector<NumbersRow> places;
    for (const auto& p : r.placements) {
      // Only "feed" is told apart; a placement with another key is shown under the explore label.
      places.push_back({p.placement == "feed" ? (en ? "Public community feed" : "Mural de comunidade pública")
                                              : std::string(texts::MainTexts::for_language(en).explore),
                        p.impressions, p.clicks});
    }
    col.child(numbers_table(en, places, min).id("ads-places"));
    col.child(section_heading(en ? "By day" : "Por dia"));
    if (r.days.empty()) {
      col.child(ui::hint_text(en ? "No numbers yet." : "Ainda sem números."));
    } else {
      col.child(numbers_table(en, day_rows(r.days, en), min).id("ads-days"));
    }
    auto money = gui::div().flex_col().w_full();
    if (c && c->paid) {
      money.child(heading(en ? "Money" : "Dinheiro"));
      // The order is optional even on a paid campaign. Without one, or with a daily price below
      // one cent, the price row is skipped and the charged row still appears.
      if (c->order && c->order->centsPerDay >= 1) {
        money.child(value_row(en ? "Price" : "Preço", texts::ad_budget_summary(c->order->centsPerDay, c->order->days, lang)));
      }
      money.child(value_row(en ? "Charged" : "Cobrado", texts::format_brl_signed(r.charged, lang)));
      const std::string pay = payment_state(*c);
      if (auto label = texts::ad_payment_label(pay, lang); !label.empty()) {
        money.child(gui::div().mt(gui::px(4)).text_size(13).text_color(ui::text_muted).child(std::string(label)));
      }
      // The promise that charging waits for approval is shown only with nothing charged and the
      // payment in one of these early states. In another state the hint is left out even when the
      // sum is zero.
      if (r.charged == 0 && (pay.empty() || pay == "checkout" || pay == "authorized")) {
        money.child(ui::hint_text(en ? "Nothing has been charged yet. You're only charged once the team approves it."
                                     : "Nada foi cobrado ainda. A cobrança só acontece quando a equipe aprovar."));
      }
      // Both conditions are needed: the order must be marked refundable and its payment already
      // captured.
      if (c->order && c->order->refundable && c->order->state == "captured") {
        money.child(ui::hint_text(en ? "It hasn't started yet: you can ask for a full refund."
                                     : "Ainda não começou: dá para pedir o reembolso inteiro."));
      }
      auto buttons = AdsPaymentButtons(*c, en, weak, st.ad_paying.value_or(""));
      // An empty list adds no row, which would otherwise leave its 10 px margin behind.
      if (!buttons.empty()) {
        auto row = gui::div().flex_row().gap(gui::px(8)).mt(gui::px(10));
        for (auto& b : buttons) row.child(std::move(b));
        money.child(std::move(row));
      }
    } else {
      money.child(heading(en ? "Estimate" : "Estimativa"));
      // `daysLive` is signed, so it is raised to zero before the cast; -1 cast directly would
      // print as 18,446,744,073,709,551,615.
      money.child(value_row(en ? "Days live" : "Dias no ar",
                            texts::group_digits(static_cast<uint64_t>(std::max<int64_t>(r.daysLive, 0)), lang)));
      money.child(value_row(en ? "Stated daily budget" : "Orçamento informado por dia",
                            texts::format_brl_signed(r.budgetDaily, lang)));
      // The sum comes ready in the report; it is not multiplied here from the two rows above.
      money.child(value_row(en ? "Value if it were charged" : "Valor se fosse cobrado",
                            texts::format_brl_signed(r.notional, lang)));
      money.child(ui::hint_text(en ? "Just math with the stated budget. Not a charge."
                                   : "É só uma conta com o orçamento informado. Não é cobrança."));
      money.child(heading(en ? "Money" : "Dinheiro").mt(gui::px(14)));
      money.child(value_row(en ? "Charged" : "Cobrado", texts::format_brl_signed(r.charged, lang)));
      // The no-charge note only when nothing was charged.
      if (r.charged == 0) {
        money.child(ui::hint_text(en ? "Nothing was charged. Billing is off." : "Nada foi cobrado. A cobrança está desligada."));
      }
    }
    col.child(std::move(money));
  }
  return gui::AnyElement(gui::div().id("ads-report").flex_col().w_full().max_h(gui::px(max_height)).overflow_y_scroll()
                             .child(std::move(col)));
}

}  // namespace zuna::anuncios
