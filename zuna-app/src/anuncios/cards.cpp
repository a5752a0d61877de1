/*
 * Builds the campaign cards of the ads modal and routes the modal between its list, editor and
 * report. Cards are drawn from a store campaign, and their click handlers go back through a weak
 * Shell handle, then into the store for payments, receipts and reports. Which page shows is
 * decided by `ads_editor.view` together with `campaign_id`: handlers set them, and the renderer
 * registered at the bottom reads them on its next run. Payment actions pass a connection check
 * first; receipts and reports do not.
 */
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/anuncios/report.hpp"

#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/modals/ads_list.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/pending.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/ads.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::anuncios {

namespace {

using Cx = gui::Context<Shell>;

// Sends through `f` only while the gateway is ready; otherwise the notice, and nothing changes.
template <class F>
void online_or_notice(Shell& sh, gui::App& app, F f) {
  // The check and the action share one store update, so `f` works on the same store state that
  // passed `can_send`.
  shell::with_store(app, sh.core(), [&](Store& s) {
    if (!comunidade::can_send(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    f(s);
  });
}

// Adapts a Shell callback to a click handler. The handler holds the Shell weakly, so a card does
// not keep it alive, and `f` is moved in because it outlives this call.
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, std::function<void(Shell&, Cx&)> f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, Cx& cx) { f(sh, cx); });
  };
}

// Stands in for a count the campaign does not carry: a minimum of 10 reads "under 10".
std::string under(uint64_t min, bool en) {
  return (en ? "under " : "menos de ") + std::to_string(min);
}

}  // namespace

std::string date_label(int64_t ts_ms, bool english) {
  // Rounds down, not toward zero, so instants before 1970 keep their own second: -1 ms gives 0 - 1
  // = -1, while -1000 ms has no remainder and stays -1.
  const int64_t secs = ts_ms / 1000 - (ts_ms % 1000 < 0);
  // Years -262,144 to 262,143 in seconds around the epoch.
  constexpr int64_t kLimit = int64_t{262'143} * 31'556'952;
  // Bounds the value before the C library sees it; 31,556,952 is the mean Gregorian year in
  // seconds.
  if (secs < -kLimit - int64_t{1970} * 31'556'952 || secs > kLimit) return {};
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return {};
  // `tm_year` counts from 1900 and is widened before the addition, so a far year cannot overflow
  // int; `tm_mon` counts from 0, hence the + 1 below.
  const std::string day = std::to_string(tm.tm_mday), year = std::to_string(int64_t{tm.tm_year} + 1900);
  const std::string month(texts::month_abbrev(tm.tm_mon + 1, texts::lang_of(english)));
  if (english) return month + " " + day + ", " + year;
  return day + " de " + month + " de " + year;
}

std::string payment_state(const store::AdCampaign& c) { return c.order ? c.order->state : c.billing; }

// An ended campaign is closed to edits whether paid or not. Otherwise the lock needs both a
// settled state and `paid`: a running campaign with `paid` false can still be edited, and so can a
// paid one in "payment" or "rejected".
bool editable(const store::AdCampaign& c) {
  if (c.state == "ended") return false;
  const bool settled = c.state == "approved" || c.state == "running" || c.state == "review" || c.state == "paused";
  return !(settled && c.paid);
}

// Gives up to three buttons, in the order pay, receipt, refund, and none when `paid` is false.
// Handlers capture the id or address by value, because `c` is a reference that may be gone by the
// time of the click.
std::vector<gui::Div> AdsPaymentButtons(const store::AdCampaign& c, bool en, gui::WeakEntity<Shell> shell,
                                        const std::string& paying) {
  std::vector<gui::Div> out;
  if (!c.paid) return out;
  const std::string pay = payment_state(c);
  if (c.state == "payment") {
    // `paying` names the campaign whose checkout is being opened, so one card at most changes its
    // label when ids are distinct. A canceled, expired or already started checkout offers another
    // try instead of a first payment.
    const bool opening = paying == c.id;
    const char* label = opening ? (en ? "Opening" : "Abrindo")
                        : (pay == "canceled" || pay == "expired" || pay == "checkout") ? (en ? "Pay again" : "Pagar de novo")
                                                                                     : (en ? "Pay" : "Pagar");
    out.push_back(ui::button("ads-pay-" + c.id, ui::ButtonKind::Primary, label)
                      .h(gui::px(34))
                      .on_click(on_shell(shell, [id = c.id](Shell& sh, Cx& cx) {
                        online_or_notice(sh, cx.app(), [&](Store& s) { s.pay_ad(id); });
                      })));
  }
  // Independent of the campaign's state: a receipt stays reachable after the campaign has ended.
  if (c.order && c.order->receipt) {
    out.push_back(ui::button("ads-rcpt-" + c.id, ui::ButtonKind::Outline, en ? "Receipt" : "Recibo")
                      .h(gui::px(34))
                      .on_click(on_shell(shell, [url = *c.order->receipt](Shell& sh, Cx& cx) {
                        // The state pump hands the store's address to the browser after this update.
                        shell::with_store(cx.app(), sh.core(), [&](Store& s) { s.account_io.open_urls.push_back(url); });
                      })));
  }
  const char* refund = nullptr;
  // An authorized payment is canceled, a captured one is refunded, and the latter also needs the
  // order to be marked refundable. Both labels lead to the same `refund_ad` call; other payment
  // states get no button.
  if (pay == "authorized") {
    refund = en ? "Cancel payment" : "Cancelar pagamento";
  } else if (c.order && c.order->refundable && c.order->state == "captured") {
    refund = en ? "Request refund" : "Pedir reembolso";
  }
  if (refund) {
    out.push_back(ui::button("ads-refund-" + c.id, ui::ButtonKind::Outline, refund)
                      .h(gui::px(34))
                      .on_click(on_shell(shell, [id = c.id](Shell& sh, Cx& cx) {
                        online_or_notice(sh, cx.app(), [&](Store& s) { s.refund_ad(id); });
                      })));
  }
  return out;
}

gui::Div AdsCampaignCard(const store::AdCampaign& c, bool en, gui::WeakEntity<Shell> shell, const std::string& paying) {
  const texts::Lang lang = texts::lang_of(en);
  gui::Div thumb = gui::div().w(gui::px(112)).h(gui::px(63)).rounded(10).overflow_hidden().flex_shrink_0()
                       .bg(ui::field_fill).flex().items_center().justify_center();
  // The first creative alone supplies the thumbnail; without its image the card shows the icon,
  // even if a later creative has one.
  if (!c.creatives.empty() && !c.creatives[0].image.empty()) {
    auto pic = ui::art_source(c.creatives[0].image, ui::ArtKind::Thumb);
    pic.size_full().cover();
    thumb.child(std::move(pic));
  } else {
    thumb.child(ui::icon("image", ui::text_faint, 18));
  }
  // The zero minimum width lets this column shrink below its text's natural width; otherwise a
  // long name would push the buttons out instead of being truncated.
  auto col = gui::div().flex_col().gap(gui::px(4)).flex_1().min_w(gui::px(0));
  col.child(gui::div().flex_row().items_center().gap(gui::px(8))
                .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).truncate()
                           .child(c.name.empty() ? std::string(en ? "New campaign" : "Nova campanha") : c.name))
                .child(ui::pill(std::string(texts::ad_status_label(c.state, lang)), c.state == "running")));
  // Any destination kind other than the three tested here is labelled as a community.
  std::string kind = c.destKind == "url"       ? (en ? "Website" : "Site")
                     : c.destKind == "project" ? (en ? "Project" : "Projeto")
                     : c.destKind == "event"   ? (en ? "Event" : "Evento")
                                               : (en ? "Community" : "Comunidade");
  std::string detail = kind;
  if (c.destName && !c.destName->empty()) detail += " · " + *c.destName;
  detail += " · " + date_label(c.startAt, en) + " · " + date_label(c.endAt, en);
  auto line = [](std::string text, gui::Hsla color) {
    return gui::div().text_size(12.5f).text_color(color).child(std::move(text));
  };
  col.child(line(detail, ui::text_muted));
  // A rejection shows its own reason in the danger colour. A campaign waiting for payment shows
  // the payment text, muted, when that is its stored reason.
  if (c.state == "rejected" && !c.reason.empty()) {
    col.child(line(std::string(texts::ad_rejection_reason(c.reason, lang)), ui::danger.alpha(0.85f)));
  } else if (c.state == "payment" && c.paid && c.reason == "payment") {
    col.child(line(std::string(texts::ad_rejection_reason("payment", lang)), ui::text_muted));
  }
  if (c.paid) {
    std::string label(texts::ad_payment_label(payment_state(c), lang));
    // An unknown payment state with no label drops the whole line, amount included.
    if (!label.empty()) {
      // Shows what remains after refunds: 5000 with 2000 refunded is formatted from 3000. The test
      // is on the original amount, so a fully refunded order still shows its zero.
      if (c.order && c.order->amount > 0) label += " · " + texts::format_brl_signed(c.order->amount - c.order->refunded, lang);
      col.child(line(label, ui::text_muted).id("ads-paid-" + c.id));
    }
  }
  // Drafts and campaigns in review get no counts line unless impressions are already present.
  if (c.impressions || (c.state != "draft" && c.state != "review")) {
    // Each count falls back on its own: with 1200 impressions, no clicks and a minimum of 10, the
    // line gives the real impressions and "Clicks under 10".
    const std::string imp = c.impressions ? texts::impressions_count(*c.impressions, lang)
                                          : std::string(en ? "Impressions " : "Impressões ") + under(c.min, en);
    const std::string clk = c.clicks ? texts::clicks_count(*c.clicks, lang)
                                     : std::string(en ? "Clicks " : "Cliques ") + under(c.min, en);
    col.child(line(imp + " · " + clk, ui::text_muted).id("ads-counts-" + c.id));
  }
  auto buttons = gui::div().flex_row().items_center().gap(gui::px(8)).flex_shrink_0();
  for (auto& b : AdsPaymentButtons(c, en, shell, paying)) buttons.child(std::move(b));
  buttons.child(ui::button("ads-rep-" + c.id, ui::ButtonKind::Outline, en ? "Report" : "Relatório")
                    .h(gui::px(34))
                    .on_click(on_shell(shell, [id = c.id](Shell& sh, Cx& cx) {
                      // The page and its campaign are set together, since the renderer shows the
                      // report only when both are present; the request to the store follows.
                      sh.ads_editor.view = 2;
                      sh.ads_editor.campaign_id = id;
                      cx.notify();
                      shell::with_store(cx.app(), sh.core(), [&](Store& s) { s.report_ad(id); });
                    })));
  if (editable(c)) {
    buttons.child(ui::button("ads-edit-" + c.id, ui::ButtonKind::Light, std::string(texts::MainTexts::for_language(en).edit))
                      .h(gui::px(34))
                      .on_click(on_shell(shell, [c](Shell& sh, Cx& cx) { open_ad_editor(sh, cx, c); })));
  }
  return gui::div().id("ads-card-" + c.id).flex_row().items_center().gap(gui::px(14)).w_full().p(gui::px(14))
      .rounded(16).bg(ui::white_a(0.03f)).border_1().border_color(ui::white_a(0.06f))
      .child(std::move(thumb)).child(std::move(col)).child(std::move(buttons));
}

gui::AnyElement AdsListPage(Shell& shell, float max_height, Cx& cx) {
  return gui::AnyElement(gui::div().id("ads-list").flex_col().w_full().max_h(gui::px(max_height)).overflow_y_scroll()
                             .child(modals::ads_list_body(shell, cx)));
}

void install_ads_views(shell::Routes& r) {
  // Entering the modal starts from the list: the old campaign id is dropped so that an earlier
  // report or edit does not carry over, and the campaigns are requested again.
  r.start_ads_view = [](Shell& s, Cx& cx) {
    s.ads_editor.view = 0;
    s.ads_editor.campaign_id.reset();
    shell::with_store(cx.app(), s.core(), [](Store& st) { st.list_ads(); });
  };
  // The layer finds this renderer by the numeric value of the modal kind.
  modals::kind_table()[static_cast<size_t>(ModalKind::ads)] =
      [](Shell& s, const Modal&, gui::Window& w, Cx& cx, float budget) -> gui::AnyElement {
    // Runs before `view` is read, so a page change made by the sync takes effect in this same
    // render.
    sync_ads_modal(s, cx);
    // A report without a campaign id falls through to the list; the editor accepts a missing id.
    if (s.ads_editor.view == 2 && s.ads_editor.campaign_id) {
      return AdsCampaignReport(s, *s.ads_editor.campaign_id, budget, cx);
    }
    if (s.ads_editor.view == 1) return AdsCampaignEditor::render(s, s.ads_editor.campaign_id, w, cx, budget);
    return AdsListPage(s, budget, cx);
  };
}

}  // namespace zuna::anuncios
