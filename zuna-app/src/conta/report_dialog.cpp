/*
 * Draws the dialog for filing a report and applies its clicks to the pending report held in the
 * account state. That report decides what is shown: none gives no dialog, one without a result
 * gives the form, and one with a result gives the receipt. Reason and block choice are written
 * straight into it, while the details stay in a text input of the Shell until sending. Each click
 * goes through a weak Shell handle and ends in a notify, so the next draw shows the new state.
 */
#include "zuna-app/src/conta/report_dialog.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::conta {

namespace {

using Cx = gui::Context<Shell>;

// The reference of the report whose details the input holds (per UI thread).
std::string& details_for() {
  // Survives between draws, which is how a draw notices that a different report has been opened.
  // It starts empty.
  thread_local std::string ref;
  return ref;
}

void clear_input(const Input& in, gui::App& app) {
  in.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
}

// Wraps a small edit of the pending report as a click handler. The report is looked up again at
// click time instead of being captured, so a click that arrives after the report has gone changes
// nothing. Propagation is stopped first, even when the Shell no longer exists.
template <class F>
auto on_report(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    if (!weak.upgrade()) return;
    weak.update(app, [&](Shell& s, Cx& c) {
      shell::with_store(app, s.core(), [&](Store& st) {
        if (st.account.report) f(*st.account.report);
      });
      c.notify();
    });
  };
}

}  // namespace

// The order here is the order of the chips on screen. Each key is also stored as the chosen
// reason, used in the chip's element id and passed to the label lookup, so a changed key has to
// match in all of those places.
const std::array<std::string_view, 13>& report_reasons() {
  static constexpr std::array<std::string_view, 13> r{"csam", "abuso_menor", "autolesao", "violencia", "terrorismo",
                                                     "nudez", "assedio", "odio", "dados", "golpe", "direitos", "spam",
                                                     "outro"};
  return r;
}

// Only "limit" has a message of its own; any other code, including an unknown one, falls back to
// the general try-again text.
std::string report_error_text(std::string_view code, bool en) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  if (code == "limit") {
    return std::string(t.sent_many_reports_short);
  }
  return std::string(t.couldnt_file_report_try);
}

// Used by the Cancel button and by the receipt's Close button. The typed details are emptied
// before the report is cancelled, and the final notify redraws the Shell without it.
void close_report(Shell& s, Cx& cx) {
  clear_input(s.account_forms.report_details_input, cx.app());
  shell::cancel_report(s, cx);
  cx.notify();
}

// Returns an empty element while no report is pending. The details input may be unset, which is
// why its uses in here are guarded.
gui::AnyElement ReportDialog(Shell& shell, gui::Window&, Cx& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  if (!st.account.report) return {};
  // A copy, so the whole draw works from one consistent report and holds no reference into the
  // store.
  const account::PendingReport r = *st.account.report;
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  const texts::Lang lang = texts::lang_of(en);
  const Input& details = shell.account_forms.report_details_input;
  // Details typed for one report must not appear under another. The reference is recorded before
  // the input is emptied, so this happens once per report and later draws leave the typing alone.
  if (details_for() != r.reference) {
    details_for() = r.reference;
    if (details) clear_input(details, app);
  }
  auto weak = cx.weak_entity();

  auto content = gui::div().id("rp-content").flex_col().w_full();
  content.child(ui::section_label(std::string(t.report)));
  content.child(gui::div().id("rp-title").mt(gui::px(10)).mb(gui::px(14)).text_size(22).font_weight(600).line_height(28)
                    .text_color(ui::text_primary).child(r.target.label.empty() && r.target.kind != "user"
                                                            ? std::string(t.report)
                                                            : r.target.label));
  // A result means the report was accepted, and its value is the reference shown to the user. From
  // here the dialog can only be closed; the form is not built at all.
  if (r.result) {
    content.child(gui::div().id("rp-received").text_size(14).line_height(21).text_color(ui::text_primary)
                      .child(en ? "We received your report. Reference " + *r.result + "."
                                : "Recebemos sua denúncia. Protocolo " + *r.result + "."));
    content.child(gui::div().flex_row().justify_end().mt(gui::px(20)).w_full()
                      .child(ui::button("rp-ok", ui::ButtonKind::Primary, std::string(mt.close))
                                 .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                   w.stop_propagation();
                                   if (weak.upgrade()) weak.update(a, [](Shell& s, Cx& c) { close_report(s, c); });
                                 })));
  } else {
    const std::string phrase(texts::report_target_label(r.target.kind, lang));
    content.child(gui::div().text_size(14).line_height(21).text_color(ui::text_primary)
                      .child(en ? "Tell us what's wrong with " + phrase +
                                      ". The Tavro team reviews it, and the person reported doesn't find out who reported."
                                : "Conte o que há de errado com " + phrase +
                                      ". A equipe da Tavro analisa, e quem foi denunciado não fica sabendo quem denunciou."));
    content.child(ui::field_label(std::string(t.reason)).mt(gui::px(16)));
    auto chips = gui::div().id("rp-reasons").flex_row().flex_wrap().gap(gui::px(6)).mb(gui::px(16)).w_full();
    for (std::string_view key : report_reasons()) {
      // At most one chip can match, because the report holds a single optional reason; with none
      // set, all of them are drawn in the plain style.
      const bool chosen = r.reason && *r.reason == key;
      auto chip = gui::div().id("rp-r-" + std::string(key)).text_size(12.5f).py(gui::px(7)).px(gui::px(12)).rounded_full()
                      .border_1().cursor_pointer().child(std::string(texts::moderation_reason_label(key, lang)));
      if (chosen) {
        chip.bg(gui::rgb(0xf4f4f5)).border_color(gui::rgb(0xf4f4f5)).text_color(gui::rgb(0x0d0d0c));
      } else {
        chip.text_color(gui::rgb(0xf3f2ef)).border_color(ui::white_a(0.10f))
            .hover([](gui::StyleEdit& e) { e.bg(gui::rgb(0x20201e)); });
      }
      // The key is copied into the handler as a string. Picking a reason also drops the last
      // error, so a failure message from an earlier attempt disappears as soon as the user changes
      // the choice.
      chips.child(std::move(chip).on_click(on_report(weak, [k = std::string(key)](account::PendingReport& p) {
        p.reason = k;
        p.error.reset();
      })));
    }
    content.child(std::move(chips));
    content.child(ui::field_label(std::string(t.details)));
    auto box = gui::div().id("rp-details").py(gui::px(10)).px(gui::px(14)).rounded(12).bg(gui::rgb(0x191918)).border_1()
                   .border_color(ui::white_a(0.10f)).text_size(14).text_color(ui::text_primary).w_full();
    // Without an input the box is still drawn, only empty, so the layout keeps its shape.
    if (details) box.child(gui::view(details));
    content.child(std::move(box));
    content.child(ui::hint_text(std::string(t.if_someone_danger_right)).mt(gui::px(10)));
    content.child(modals::legal_links_row(en, "rp").mt(gui::px(10)));
    if (r.error) {
      content.child(gui::div().id("rp-error").mt(gui::px(12)).py(gui::px(10)).px(gui::px(14)).rounded(12)
                        .bg(gui::rgb(0xfc4f48).alpha(0.12f)).border_1().border_color(gui::rgb(0xfc4f48).alpha(0.35f))
                        .text_size(13).text_color(gui::rgb(0xff8b85)).child(report_error_text(*r.error, en)));
    }
    auto footer = gui::div().flex_row().items_center().gap(gui::px(10)).mt(gui::px(20)).w_full();
    // Blocking makes sense only for a person, so reports on other kinds of target have no switch.
    // The toggle flips the value in the store, and the switch shows it on the next draw.
    if (r.target.kind == "user") {
      footer.child(gui::div().flex_row().items_center().gap(gui::px(8)).text_size(13).text_color(ui::text_primary)
                       .child(ui::toggle_switch("rp-block", r.block)
                                  .on_click(on_report(weak, [](account::PendingReport& p) { p.block = !p.block; })))
                       .child(t.block_them_too));
    }
    // An empty stretching element that takes the free width and pushes Cancel and Send to the
    // right edge, with or without the block switch on the left.
    footer.child(gui::div().flex_1());
    footer.child(ui::button("rp-cancel", ui::ButtonKind::Outline, std::string(mt.cancel))
                     .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       w.stop_propagation();
                       if (weak.upgrade()) weak.update(a, [](Shell& s, Cx& c) { close_report(s, c); });
                     }));
    // Sending needs a chosen reason and no send under way. The details are optional and play no
    // part here.
    const bool disabled = !r.reason || r.sending;
    auto send = ui::disabled_if(ui::button("rp-send", ui::ButtonKind::Primary, std::string(t.send_report)), disabled);
    // The handler is attached only when the button is enabled, so a click during a running send
    // has nothing to call and cannot submit a second time from that drawn button.
    if (!disabled) {
      send.on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        w.stop_propagation();
        if (!weak.upgrade()) return;
        weak.update(a, [&](Shell& s, Cx& c) {
          const Input& in = s.account_forms.report_details_input;
          // Read at click time, so it holds what the user typed last; an unset input gives an
          // empty text.
          const std::string text = in ? in.read(a).text() : std::string();
          // Only the details are passed along with the account state and host, since the reason
          // and the block choice were already written into the pending report by earlier clicks.
          shell::with_store(a, s.core(), [&](Store& st2) {
            store::with_account(st2, [&](account::AccountState& as, account::AccountHost& h) { account::submit_report(as, h, text); });
          });
          c.notify();
        });
      });
    }
    footer.child(std::move(send));
    content.child(std::move(footer));
  }
  return dialog_frame("report-dialog", 480, gui::AnyElement(std::move(content)),
                             [weak](gui::Window&, gui::App& a) {
                               if (weak.upgrade()) weak.update(a, [](Shell& s, Cx& c) { shell::cancel_report(s, c); c.notify(); });
                             },
                             en);
}

// Fills the overlay layer's report slot. Until this has run, the layer has no way to reach this
// dialog.
void install_report_dialog() { overlay_hooks().report_dialog = ReportDialog; }

}  // namespace zuna::conta
