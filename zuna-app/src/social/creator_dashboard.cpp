/*
 * Draws the creator modal from the Store and turns its clicks into Store calls. CreatorDashboard
 * reads the creator's payout state, the communities and the events once per render and builds the
 * sections from top to bottom, ending with the figure from monthly_estimate. Clicks go through
 * on_store, which runs the operation inside a Core update and then notifies Core and the Shell.
 * Switching a subscription or picking a price sends a patch and then requests the dashboard again.
 * install_creator_modal puts the render function into the modal table.
 */
#include "zuna-app/src/social/creator_dashboard.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <array>
#include <limits>

#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/social/creator_digest.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::social {
namespace {

const gui::Hsla kLime = gui::hsla(0.203f, 1.f, 0.676f, 1.f);
const gui::Hsla kText = gui::rgb(0xf3f2ef);
const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
// Monthly prices offered as chips, in centavos: 1000 is R$ 10. A community may hold a price
// outside this list, which the chip row handles apart.
constexpr std::array<int64_t, 6> kPrices = {1000, 2000, 3000, 5000, 10000, 20000};

// Runs `op` on the store inside a Core update, from a click.
template <class F>
gui::ClickHandler on_store(gui::WeakEntity<Shell> weak, F op) {
  // The handler holds the Shell weakly, so an element that outlives a render does not keep the
  // Shell alive.
  return [weak, op = std::move(op)](const gui::ClickEvent&, gui::Window&, gui::App& app) mutable {
    weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      s.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        // The operation runs before the notify, so whatever redraws because of it reads the
        // changed Store.
        op(*k.store);
        kc.notify();
      });
      cx.notify();
    });
  };
}

gui::Div card() {
  return gui::div().flex_col().p(gui::px(14)).gap(gui::px(10)).rounded(14).border_1()
      .border_color(gui::white().alpha(0.06f)).bg(gui::white().alpha(0.03f));
}

// Works on unsigned magnitudes, because negating the smallest int64_t as a signed value would
// overflow. The zero test comes first since b is a divisor further down.
int64_t saturating_mul(int64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  const uint64_t mag = a < 0 ? uint64_t(0) - uint64_t(a) : uint64_t(a);
  // The negative side reaches one further than the positive one: 2^63 against 2^63 - 1.
  const uint64_t limit = a < 0 ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  // Dividing the limit tests for overflow before the product is formed. With a at the int64_t
  // maximum and b = 2, mag is above limit / 2 and the maximum is returned.
  if (mag > limit / b) return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  const uint64_t p = mag * b;
  // A product of exactly 2^63 has no positive int64_t to negate, so the minimum is returned
  // directly.
  if (a < 0) return p == limit ? std::numeric_limits<int64_t>::min() : -int64_t(p);
  return int64_t(p);
}

// A signed sum can overflow only when both operands have the same sign, so the sign of b alone
// tells which bound was passed.
int64_t saturating_add(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

}  // namespace

// Free communities are left out even if they still carry a price, and a paid one without a price
// adds 0. Three subscribers at 1000 and two at 2000 give 7000, shown as R$ 70.
int64_t monthly_estimate(const std::vector<records::PaidCommunity>& communities) {
  int64_t sum = 0;
  for (const records::PaidCommunity& c : communities)
    if (c.paid) sum = saturating_add(sum, saturating_mul(c.price_cents.value_or(0), c.subscribers));
  return sum;
}

gui::AnyElement CreatorDashboard(Shell& shell, float max_height, gui::Context<Shell>& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  const store::Creator& creator = st.account_io.market.creator;
  // `busy` holds the name of the market operation under way; only "creator" disables the payouts
  // button, and other operations leave it usable.
  const bool busy = st.account_io.market.busy == "creator";
  const auto& communities = st.creator_dashboard.communities;
  const auto& events = st.creator_dashboard.events;
  auto weak = cx.weak_entity();

  // The body scrolls inside the height it is given, so a long list of communities or events does
  // not stretch the modal.
  auto body = gui::div().id("pg-dash-body").flex_col().gap(gui::px(18)).w_full().max_h(gui::px(max_height))
                  .overflow_y_scroll().p(gui::px(24));
  body.child(ui::title(en ? "Creator dashboard" : "Painel do criador", 22));

  // Payouts.
  const std::string status = creator.payouts ? "ready" : creator.state;
  // Active payouts win over whatever `state` says. Any state other than "ready" or "pending" reads
  // as not set up.
  const char* line = status == "ready"     ? (en ? "Ready. You can start charging." : "Prontos. Você já pode cobrar.")
                     : status == "pending" ? (en ? "Sign-up under review or incomplete." : "Cadastro em análise ou incompleto.")
                                           : (en ? "Not set up yet." : "Ainda não configurados.");
  auto buttons = gui::div().flex_row().gap(gui::px(8)).flex_none();
  // Built once and moved into whichever of the two onboarding buttons is drawn; the branches
  // exclude each other, so it is moved only once.
  auto onboard_click = on_store(weak, [](Store& s) { store::start_creator_onboarding(s); });
  if (creator.payouts) {
    buttons.child(ui::disabled_if(ui::button("pg-onboard", ui::ButtonKind::Outline, en ? "Review payouts" : "Ver recebimentos")
                                      .on_click(std::move(onboard_click)),
                                  busy));
  } else {
    // Once a sign-up has left "none" but payouts are not active, this button asks for the
    // entitlements again, so the user can pick up a result reached elsewhere.
    if (creator.state != "none")
      buttons.child(ui::button("pg-check", ui::ButtonKind::Outline, en ? "Check again" : "Conferir de novo")
                        .on_click(on_store(weak, [](Store& s) { store::refresh_entitlements(s); })));
    buttons.child(ui::disabled_if(ui::button("pg-onboard", ui::ButtonKind::Primary, en ? "Set up payouts" : "Configurar recebimentos")
                                      .on_click(std::move(onboard_click)),
                                  busy));
  }
  body.child(gui::div().id("pg-payouts").flex_row().items_center().gap(gui::px(12)).p(gui::px(14)).rounded(14).border_1()
                 .border_color(creator.payouts ? kLime.alpha(0.35f) : gui::white().alpha(0.14f))
                 .child(creator.payouts ? ui::icon("circle-check", kLime, 18) : ui::icon("shield", kGrey, 18))
                 .child(gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(gui::px(2))
                            .child(gui::div().text_size(14.5f).font_weight(600).text_color(kText)
                                       .child(std::string(en ? "Payouts" : "Recebimentos")))
                            .child(gui::div().id("pg-status").text_size(13).text_color(kGrey).child(std::string(line))))
                 .child(std::move(buttons)));

  // Communities.
  auto section = gui::div().flex_col().gap(gui::px(10)).child(ui::field_label(std::string(texts::MainTexts::for_language(en).communities_2)));
  if (communities.empty())
    section.child(ui::hint_text(en ? "You don't have a community yet. Create one to start."
                                   : "Você ainda não tem comunidade. Crie uma para começar."));
  for (const records::PaidCommunity& c : communities) {
    // The line grows by parts: members, then either subscribers and the monthly price, or the word
    // for free. A paid community without a price just lacks the last part.
    std::string meta = texts::members_count(c.members, lang);
    if (c.paid) {
      meta += " · " + texts::subscribers_count(c.subscribers, lang);
      if (c.price_cents) meta += " · " + texts::per_month(*c.price_cents, lang);
    } else {
      meta += en ? " · Free" : " · Gratuita";
    }
    // The id, access and price are copied as they were drawn, so the click does not depend on a
    // record that a newer dashboard may have replaced. It asks for the opposite of the state the
    // user saw.
    auto toggle = on_store(weak, [id = c.id, paid = c.paid, price = c.price_cents](Store& s) {
      boost::json::object patch;
      if (paid) {
        // Opening the community sends no price field; charging again later starts from the price
        // in the record, if it still has one.
        patch["access"] = "open";
      } else {
        patch["access"] = "paid";
        // Charging needs an amount, so a community that has none starts at 2000 (R$ 20), which is
        // also one of the chips.
        patch["price_cents"] = price.value_or(2000);
      }
      s.update_community(id, patch);
      store::request_creator_dashboard(s);
    });
    // The switch is disabled only for a free community while payouts are off. One that already
    // charges can still be turned back to free after payouts stop.
    auto row = gui::div().flex_row().items_center().gap(gui::px(12))
                   .child(ui::art_source(store::cover_art_for(c.id, c.photo), ui::ArtKind::Crop).size(gui::px(44))
                              .cover().rounded(12).flex_none())
                   .child(gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(gui::px(2))
                              .child(gui::div().text_size(14).font_weight(600).text_color(kText).truncate().child(c.name))
                              .child(gui::div().id("pg-meta-" + c.id).text_size(12.5f).text_color(kGrey).child(meta)))
                   .child(gui::div().text_size(12.5f).text_color(kGrey)
                              .child(std::string(en ? "Charge a subscription" : "Cobrar assinatura")))
                   .child(ui::disabled_if(ui::toggle_switch("pg-paid-" + c.id, c.paid).on_click(std::move(toggle)),
                                          !creator.payouts && !c.paid));
    auto box = card().id("pg-c-" + c.id).border_color(c.paid ? kLime.alpha(0.30f) : gui::white().alpha(0.06f))
                   .child(std::move(row));
    if (c.paid) {
      auto chips = gui::div().flex_row().flex_wrap().gap(gui::px(6));
      bool matched = false;
      for (int64_t amount : kPrices) {
        // A missing price equals no amount, so then no chip is selected.
        const bool selected = c.price_cents == amount;
        matched = matched || selected;
        auto chip = ui::chip(fmt::format("pg-cp-{}-{}", c.id, amount), texts::format_brl(amount, lang), selected).h(gui::px(30));
        // The selected chip gets no click handler, so pressing the current price sends nothing.
        if (!selected)
          chip.on_click(on_store(weak, [id = c.id, amount](Store& s) {
            boost::json::object patch;
            patch["price_cents"] = amount;
            s.update_community(id, patch);
            store::request_creator_dashboard(s);
          }));
        chips.child(std::move(chip));
      }
      // A price outside kPrices gets an extra filled chip, so the current value is still visible:
      // 2500 matches none of the six and is added after them. It has no handler, as it only shows
      // what is set.
      if (c.price_cents && !matched)
        chips.child(gui::div().h(gui::px(30)).px(gui::px(12)).rounded_full().flex_row().items_center().flex_none()
                        .border_1().bg(kText).border_color(kText).text_color(gui::rgb(0x151514)).text_size(12.5f)
                        .font_weight(500).child(texts::format_brl(*c.price_cents, lang)));
      box.child(gui::div().text_size(12.5f).text_color(kGrey).child(std::string(en ? "Price per month" : "Preço por mês")))
          .child(std::move(chips));
    }
    section.child(std::move(box));
  }
  // Explains the disabled switches above, and shows even when the list of communities is empty.
  if (!creator.payouts)
    section.child(ui::hint_text(en ? "To charge, turn on Creator mode and set up payouts in the creator dashboard."
                                   : "Para cobrar, ligue o Modo Criador e configure os recebimentos no painel do criador.")
                      .id("pg-charge-hint"));
  body.child(std::move(section));

  // Events.
  auto ev = gui::div().flex_col().gap(gui::px(10)).child(ui::field_label(en ? "Ticketed events" : "Eventos com ingresso"));
  if (events.empty()) {
    ev.child(ui::hint_text(en ? "None coming up. Schedule an event and pick a paid ticket."
                              : "Nenhum por vir. Marque um evento e escolha ingresso pago."));
  } else {
    auto list = card();
    // One reading of the server's clock serves the midnight wake and every row, so all the date
    // labels of a render are relative to the same instant.
    const int64_t now = st.server_now_ms();
    // "Today" and "Tomorrow" move at midnight and the modal is kept between the notifies it
    // reads: a notify then (a few ms past it), where the digest's day moves.
    ui::wake_at_local_midnight(cx, "creator-event-dates", now, st.clock_handle());
    for (const records::TicketEvent& e : events) {
      auto row = gui::div().id("pg-ev-" + e.id).flex_row().items_center().gap(gui::px(10))
                     .child(ui::icon("calendar", kGrey, 15))
                     .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                                .child(gui::div().text_size(14).text_color(kText).truncate().child(e.title))
                                .child(gui::div().text_size(12.5f).text_color(kGrey)
                                           .child(texts::date_time(e.startAt, now, lang))));
      // An event without a price shows no amount, but its ticket count is still drawn, zero
      // included.
      if (e.price_cents)
        row.child(gui::div().text_size(13).text_color(kText).child(texts::format_brl(*e.price_cents, lang)));
      row.child(gui::div().text_size(13).text_color(kGrey).child(texts::tickets_count(e.holders, lang)));
      list.child(std::move(row));
    }
    ev.child(std::move(list));
  }
  body.child(std::move(ev));

  // Estimate.
  body.child(card().id("pg-estimate")
                 .child(gui::div().text_size(13).text_color(kGrey).child(std::string(en ? "Monthly estimate" : "Estimativa por mês")))
                 .child(ui::stat_number(texts::format_brl(monthly_estimate(communities), lang), std::nullopt, 26).id("pg-estimate-figure"))
                 .child(ui::hint_text(en ? "Worked out here, before fees, from today's subscribers and each community's price. "
                                           "It isn't money paid or owed to you."
                                         : "Conta feita aqui, antes de taxas, com quem assina hoje e o preço de cada comunidade. "
                                           "Não é valor pago nem a receber.")));
  return body;
}

// Run this before the creator modal is first drawn, since the table entry is what leads to
// CreatorDashboard. The layer's height budget becomes max_height. Running it again just stores the
// same function.
void install_creator_modal() {
  modals::kind_table()[static_cast<size_t>(ModalKind::creator)] =
      [](Shell& s, const Modal&, gui::Window&, gui::Context<Shell>& cx, float budget) -> gui::AnyElement {
    return CreatorDashboard(s, budget, cx);
  };
}

}  // namespace zuna::social
