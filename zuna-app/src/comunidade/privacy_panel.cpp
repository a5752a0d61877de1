/*
 * Builds the settings for how people join a community, its monthly price, topic and country, and
 * whether it gets a page for search engines. CommunityPrivacyPanel draws from the Store and the
 * community it is given and keeps no state of its own. Clicks on cards, chips and the switch go
 * through send, which passes a small JSON patch to explorar::save_community_field, while the
 * country chip toggles a picker recorded in `shell.pages`. A card or chip that is already selected
 * gets no handler, so clicking it again sends nothing.
 */
#include "zuna-app/src/comunidade/privacy_panel.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/explorar/country_picker.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::comunidade {

namespace {

using Cx = gui::Context<Shell>;

// Amounts in cents, as `price_cents` expects: 1000 is 10 reais a month.
constexpr uint64_t kPrices[] = {1000, 2000, 3000, 5000, 10000, 20000};
// These are the stored keys, not the wording, which comes from community_category_label. Renaming
// one would leave a community saved under the old key with no topic chip selected.
constexpr std::string_view kTopics[] = {"games", "study", "languages", "work",    "tech",    "creators",
                                        "art",   "music", "food",      "sports", "friends", "other"};

// `key` is both the value sent as `access` and the one compared with join_mode, so the two uses
// have to stay the same text.
struct Mode {
  std::string_view key, icon;
};
constexpr Mode kModes[] = {
    {"open", "door-open"}, {"request", "user-plus"}, {"invite", "lock"}, {"paid", "key-round"}};

const gui::Hsla kField = ui::packed_rgb(0x191918);

// The Portuguese text comes first and the English second, although the flag is true for English.
std::string pick(bool en, std::string_view pt, std::string_view eng) { return std::string(en ? eng : pt); }

// One patch through the one-field saver (the settings gate, no sound).
gui::ClickHandler send(gui::WeakEntity<Shell> weak, std::string community, boost::json::object patch) {
  // The patch is fixed when the panel is drawn and kept by the handler, so repeated clicks send
  // the same values. The Shell is held weakly, so a handler does not keep it alive.
  return [weak, community = std::move(community), patch = boost::json::value(std::move(patch))](
             const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    // Keeps the click from also reaching the elements around the control.
    w.stop_propagation();
    weak.update(app, [&](Shell& sh, Cx& cx) { explorar::save_community_field(sh, cx, community, patch); });
  };
}

// Sets only the look. The caller attaches a handler, and leaves it off when the chip is selected.
gui::Div chip(std::string id, std::string label, bool selected) {
  auto c = gui::div().id(std::move(id)).h(gui::px(30)).px(gui::px(11)).rounded_full().flex().items_center()
               .text_size(12.5f).cursor_pointer();
  if (selected) {
    c.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
  } else {
    c.bg(kField).border_1().border_color(ui::white_a(0.06f)).text_color(ui::text_muted)
        .hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); });
  }
  return std::move(c).child(std::move(label));
}

gui::Div title(std::string text) {
  return gui::div().text_size(14).font_weight(500).text_color(ui::text_primary).child(std::move(text));
}

}  // namespace

// All three flags are needed: the market, Creator mode and the payouts. With any of them off, the
// paid mode cannot be newly chosen.
bool payouts_ready(const Store& s) {
  const auto& m = s.account_io.market;
  return m.on && m.creator.on && m.creator.payouts;
}

// A community without a stored access value counts as open. The result may point into `c.access`,
// so it must not outlive `c`.
std::string_view join_mode(const store::Community& c) { return c.access.empty() ? std::string_view("open") : c.access; }

gui::Div CommunityPrivacyPanel(Shell& shell, const store::Community& c, gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const auto weak = cx.weak_entity();
  const std::string_view mode = join_mode(c);
  // The rank is tested for equality, so an admin is not offered the paid mode or its prices, even
  // while the market is on.
  const bool paid_offered = s.account_io.market.on && c.role_of(s.my_id()) == store::RoleLevel::owner;
  const bool ready = payouts_ready(s);
  // Wraps one value under one key, the shape of nearly every patch here; the paid card adds a
  // second field to it.
  auto one = [](std::string key, boost::json::value v) {
    boost::json::object o;
    o[key] = std::move(v);
    return o;
  };

  auto col = gui::div().id("cs-join").flex_col().gap(gui::px(10)).w_full().mt(gui::px(8));
  col.child(ui::section_label(pick(en, "No Explorar", "In Explore")));
  col.child(title(pick(en, "Como se entra", "How people join")));
  for (const Mode& m : kModes) {
    if (m.key == "paid" && !paid_offered) continue;
    const bool selected = mode == m.key;
    // Paid stays visible but dimmed and without a handler until payouts are ready. If it is
    // already the current mode it is drawn as selected instead, so the panel keeps showing the
    // true state.
    const bool disabled = m.key == "paid" && !ready && !selected;
    auto card = gui::div().id("cs-acc-" + std::string(m.key)).w_full().p(gui::px(14)).rounded(16).border_1().flex_row()
                    .items_start().gap(gui::px(10));
    if (selected) {
      card.bg(ui::lime.alpha(0.06f)).border_color(ui::lime.alpha(0.55f));
    } else {
      card.bg(kField).border_color(ui::white_a(0.10f)).hover([](gui::StyleEdit& e) { e.bg(ui::packed_rgb(0x20201e)); });
    }
    if (!selected && !disabled) {
      boost::json::object patch = one("access", boost::json::value(std::string(m.key)));
      // Switching to paid sends a price in the same patch. A community that already has 3000
      // stored sends "paid" with 3000, and one without a price sends kDefaultPriceCents.
      if (m.key == "paid") patch["price_cents"] = c.priceCents.value_or(kDefaultPriceCents);
      card.cursor_pointer().on_click(send(weak, c.id, std::move(patch)));
    }
    if (disabled) card.opacity(0.45f);
    const texts::AccessModeText words = texts::access_mode(m.key, texts::lang_of(en));
    card.child(ui::icon(m.icon, selected ? ui::lime : ui::text_muted, 15).mt(gui::px(2)))
        .child(gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(gui::px(3))
                   .child(gui::div().text_size(14).font_weight(600).text_color(ui::text_primary)
                              .child(std::string(words.title)))
                   .child(gui::div().text_size(12.5f).line_height(17).text_color(ui::text_muted)
                              .child(std::string(words.text))));
    col.child(std::move(card));
  }

  // Depends on the stored mode, so the prices appear only after the change to paid has reached
  // `c`.
  if (paid_offered && mode == "paid") {
    col.child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(pick(en, "Preço por mês", "Price per month")));
    auto prices = gui::div().id("cs-prices").flex_row().flex_wrap().gap(gui::px(6));
    bool offered = false;
    for (uint64_t p : kPrices) {
      // `priceCents` is optional, and an unset one equals none of the listed prices, so no chip is
      // selected then.
      const bool selected = c.priceCents == p;
      offered = offered || selected;
      auto ch = chip(fmt::format("cs-price-{}", p), texts::format_brl(int64_t(p), lang), selected);
      if (!selected) ch.on_click(send(weak, c.id, one("price_cents", p)));
      prices.child(std::move(ch));
    }
    // A price the list does not offer still shows, selected and inert.
    if (c.priceCents && !offered) {
      // With 2500 stored, none of the six prices matches and `offered` stays false, so a seventh
      // chip is added for it.
      prices.child(chip(fmt::format("cs-price-{}", *c.priceCents), texts::format_brl(int64_t(*c.priceCents), lang), true));
    }
    col.child(std::move(prices));
  }
  if (paid_offered) {
    // The owner sees this note in every mode, before choosing paid as well: it tells either what
    // happens to members who do not subscribe or what has to be set up first.
    col.child(ui::hint_text(ready ? pick(en, "Membros sem assinatura continuam na comunidade, mas sem acesso aos canais e salas.",
                                         "Members without a subscription stay in the community, but lose access to channels and rooms.")
                                  : pick(en, "Para cobrar, ligue o Modo Criador e configure os recebimentos no painel do criador.",
                                         "To charge, turn on Creator mode and set up payouts in the creator dashboard."))
                  .id("cs-paid-note"));
  }

  col.child(title(pick(en, "Tema", "Topic")).mt(gui::px(8)));
  col.child(ui::hint_text(pick(en, "Ajuda quem filtra o Explorar a achar a comunidade.",
                               "Helps people filtering Explore find the community.")));
  auto topics = gui::div().id("cs-topics").flex_row().flex_wrap().gap(gui::px(6));
  {
    // Having no topic is a choice of its own and is saved as an empty `topic`, which is also how
    // it is recognised here.
    const bool selected = c.topic.empty();
    auto ch = chip("cs-top-none", pick(en, "Sem tema", "No topic"), selected);
    if (!selected) ch.on_click(send(weak, c.id, one("topic", "")));
    topics.child(std::move(ch));
  }
  for (auto t : kTopics) {
    const bool selected = c.topic == t;
    auto ch = chip("cs-top-" + std::string(t), std::string(texts::community_category_label(t, lang)), selected);
    if (!selected) ch.on_click(send(weak, c.id, one("topic", boost::json::value(std::string(t)))));
    topics.child(std::move(ch));
  }
  col.child(std::move(topics));

  // The fallback to Brazil is for display only; nothing is saved until a country is picked.
  const std::string country = c.country.empty() ? std::string("BR") : c.country;
  col.child(title(pick(en, "País", "Country")).mt(gui::px(8)));
  // The picker hangs above the chip, right edges aligned, so the chip's box is its container.
  auto chip_box = gui::div().relative().child(
      gui::div().id("cs-country").h(gui::px(38)).px(gui::px(14)).gap(gui::px(8)).rounded(12).bg(kField).border_1()
          .border_color(ui::white_a(0.10f)).flex_row().items_center().cursor_pointer().text_size(14).text_color(ui::text_primary)
          .child(std::string(texts::country_name(country, lang)))
          .child(ui::icon("chevron-down", ui::text_muted, 13))
          .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
            win.stop_propagation();
            weak.update(app, [](Shell& sh, Cx& c2) {
              // Which picker is open is Shell state, so the notify after the toggle is what makes
              // the panel draw it or remove it.
              explorar::toggle_country_picker(sh, explorar::kSettingsPicker);
              c2.notify();
            });
          }));
  // The field names the open picker, so one opened under another id does not appear here.
  if (shell.pages.country_picker == explorar::kSettingsPicker) {
    chip_box.child(explorar::CountryPicker(shell, "csc", country, false, explorar::kSettingsPicker, w, cx));
  }
  col.child(gui::div().flex_row().child(std::move(chip_box)));

  // The switch is offered only for a public community that is not marked adult; for others the
  // stored value is left alone.
  if (c.is_public && !c.adult) {
    std::string host = ui::site_url(en);
    if (auto at = host.find("://"); at != std::string::npos) host = host.substr(at + 3);
    if (auto at = host.find('/'); at != std::string::npos) host = host.substr(0, at);
    // The switch sends the opposite of `c.google` as it was at this render, so two quick clicks
    // before the next render send the same value twice instead of undoing each other.
    col.child(ui::setting_row(
        pick(en, "Mostrar no Google", "Show on Google"),
        en ? "Creates a page for this community on " + host +
                 " with its name, cover, description and public events. Members are never listed. Turn it off and the page "
                 "goes away within minutes, though Google may take longer to forget it."
           : "Cria uma página da comunidade em " + host +
                 " com nome, capa, descrição e eventos públicos. Membros não aparecem. Desligando, a página sai do ar em alguns "
                 "minutos, mas o Google pode levar mais tempo para esquecer.",
        gui::AnyElement(ui::toggle_switch("cs-google", c.google).on_click(send(weak, c.id, one("google", !c.google))))));
  }
  return col;
}

}  // namespace zuna::comunidade
