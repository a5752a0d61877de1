/*
 * Draws the country list and carries out the choice made in it, either as a filter on the explore
 * page or as a change to the community being managed. The open picker is a single mode number in
 * the shell's page state: `toggle_country_picker` sets it, the pages read it to decide whether to
 * draw the list, and `pick_country` puts it back to zero. The mode also travels with each row's
 * click, so the choice goes where the picker was drawn for.
 */
#include "zuna-app/src/explorar/country_picker.hpp"

#include "gui/src/overlay.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/labels.hpp"

namespace zuna::explorar {

// The rows appear in this order. The size is part of the type in the header as well, so adding a
// code means changing the number in both places, and the new code needs a name in the country
// texts.
const std::array<std::string_view, 40> kCountryCodes = {
    "BR", "PT", "AO", "MZ", "CV", "US", "CA", "MX", "AR", "CL", "CO", "PE", "UY", "PY", "BO", "VE", "EC", "ES", "FR", "DE",
    "IT", "GB", "IE", "NL", "BE", "CH", "AT", "SE", "NO", "DK", "FI", "PL", "JP", "KR", "CN", "IN", "AU", "NZ", "ZA", "NG"};

namespace {

const gui::Hsla kRowText = gui::hsla(0.125f, 0.143f, 0.945f);
const gui::Hsla kCheck = gui::hsla(0.203f, 1.f, 0.676f);

// Gives no community when no modal is open or when the open one is of another kind, which is the
// normal case for the picker on the explore page.
std::optional<std::string> managed_community(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  if (!m) return std::nullopt;
  return m->community;
}

}  // namespace

void toggle_country_picker(Shell& shell, uint8_t mode) {
  // One byte holds the open mode, so two pickers cannot be open together. With 1 open, asking for
  // 1 gives 0, and asking for 2 switches straight to 2.
  uint8_t& open = shell.pages.country_picker;
  open = open == mode ? 0 : mode;
}

bool save_community_field(Shell& shell, gui::Context<Shell>& cx, std::string_view community,
                          const boost::json::value& patch) {
  const std::string id(community);
  // `mark_saved` runs the update and decides about the mark; its answer is passed on unchanged.
  return comunidade::mark_saved(shell, cx, [&](Store& s) { s.update_community(id, patch); });
}

void pick_country(Shell& shell, gui::Context<Shell>& cx, std::optional<std::string> code, uint8_t mode,
                  std::optional<std::string> community) {
  // Closed before the choice is looked at, so the list goes away even when nothing ends up being
  // saved.
  shell.pages.country_picker = 0;
  if (mode == kExplorePicker) {
    shell::with_store(cx.app(), shell.core(), [&](Store& s) {
      // The outer optional says whether to touch a field, the inner one what to put there. Query
      // and topic get a bare nullopt and stay; the country is wrapped, so a missing code clears
      // the filter instead of leaving it alone.
      s.set_explore_filter(std::nullopt, std::nullopt, std::optional<std::optional<std::string>>(code));
    });
  } else if (community && code) {
    boost::json::object patch;
    patch["country"] = *code;
    save_community_field(shell, cx, *community, patch);
  }
  cx.notify();
}

gui::AnyElement CountryPicker(Shell& shell, std::string_view prefix, const std::optional<std::string>& selected,
                              bool with_all, uint8_t mode, gui::Window&, gui::Context<Shell>& cx) {
  const bool en = shell.core().read(cx.app()).store->english;
  const texts::Lang lang = texts::lang_of(en);
  // Read once at render and copied into each row's handler, so a press saves to the community the
  // list was drawn for.
  const std::optional<std::string> community = managed_community(shell);
  auto weak = cx.weak_entity();
  auto list = gui::div()
                  .id(std::string(prefix) + "-list")
                  .w_full()
                  .max_h(gui::px(320))
                  .overflow_y_scroll()
                  .p(gui::px(6))
                  .flex_col()
                  .gap(gui::px(2));
  auto row = [&](std::optional<std::string> code, std::string label) {
    // Without a code this is the all-countries row, which is ticked exactly when no country is
    // selected.
    const bool on = code ? selected == code : !selected;
    // The rows must not shrink: 41 of them at 34 px with 2 px gaps and the padding come to 1486
    // px, against a list capped at 320 px that scrolls. Ids follow the prefix, such as "xpc-BR"
    // and "xpc-all".
    auto r = gui::div()
                 .id(std::string(prefix) + "-" + (code ? *code : std::string("all")))
                 .w_full()
                 .flex_none()
                 .h(gui::px(34))
                 .px(gui::px(10))
                 .rounded(9)
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(gui::px(8))
                 .cursor_pointer()
                 .child(gui::div().text_size(13.5f).text_color(kRowText).child(std::move(label)));
    if (on) {
      r.bg(gui::white().alpha(0.08f)).child(ui::icon("check", kCheck, 14));
    } else {
      r.hover([](gui::StyleEdit& e) { e.bg(gui::white().alpha(0.05f)); });
    }
    r.on_click([weak, code, mode, community](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      // Keeps the press from reaching the page below, whose cards have click handlers of their
      // own.
      w.stop_propagation();
      weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { pick_country(sh, c, code, mode, community); });
    });
    list.child(std::move(r));
  };
  if (with_all) row(std::nullopt, en ? "All countries" : "Todos os países");
  for (std::string_view code : kCountryCodes) row(std::string(code), std::string(texts::country_name(code, lang)));

  auto panel = gui::div()
                   .id(std::string(prefix) + "-picker")
                   .absolute()
                   .w(gui::px(240))
                   .rounded(14)
                   .bg(gui::hsla(0.1667f, 0.026f, 0.153f))
                   .border_1()
                   .border_color(gui::white().alpha(0.10f))
                   .shadow({gui::black().alpha(0.28f), {0, 8}, 24, 0})
                   .shadow({gui::white().alpha(0.08f), {0, 1}, 0, 0, true})
                   .child(std::move(list))
                   // A press inside the list is not a click on the page underneath.
                   .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
  // Both offsets count from the edges of the chip's positioned container, so the caller has to
  // place the picker and the chip in the same one.
  if (mode == kExplorePicker) {
    panel.top(gui::px(42)).left(gui::px(0));
  } else {
    panel.bottom(gui::px(42)).right(gui::px(0));
  }
  // Painted after the page, so the list covers the cards below the chip and takes the pointer.
  return gui::deferred(webview::occluding(gui::AnyElement(std::move(panel))), 1);
}

}  // namespace zuna::explorar
