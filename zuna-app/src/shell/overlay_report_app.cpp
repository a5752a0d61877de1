// The report-app dialog: a reason among the fixed keys, optional details, and the report sent
// for the app the dialog was drawn for.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/texts/account.hpp"

namespace zuna {

using namespace overlay_parts;

// Draws a dialog for the app held in the per-thread apps state and returns nothing while that
// state has no target. The target and the chosen reason live in that state and the details in a
// shared text input, so they outlast a render. A chip click stores a reason from the fixed list,
// which unlocks Send. Cancel and Send both empty the details and clear the target, and clearing
// the target is what closes the dialog. The list holds views of string literals, which live as
// long as the program, so click handlers can keep a key by value.
const std::vector<std::string_view>& report_reason_keys() {
  static const std::vector<std::string_view> keys = {"golpe", "dados",   "nudez",     "violencia",  "assedio",
                                                     "odio",  "abuso_menor", "csam", "autolesao", "terrorismo",
                                                     "direitos", "spam", "outro"};
  return keys;
}

// --- report-app dialog ---

std::optional<gui::AnyElement> report_app_dialog(Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  std::optional<std::pair<std::string, std::string>> target;
  std::optional<std::string_view> reason;
  Input details = apps::form_inputs(app).report_details;
  {
    apps::AppsViewState& as = apps::apps_view_state();
    if (!as.report_target) return std::nullopt;
    // A report about another app than the one last drawn starts with no reason and no
    // details, so one app's report never goes out with another's.
    thread_local std::string last_drawn;
    // Runs on the first draw for another app: after a draw for app A, a target B gives "B" != "A"
    // and clears both fields. Later draws for B skip this, so a reason picked in between is kept.
    if (as.report_target->first != last_drawn) {
      last_drawn = as.report_target->first;
      as.report_reason.reset();
      // An input that is already empty is left alone, so this draw runs no update on it.
      if (!details.peek().text().empty()) {
        details.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
      }
    }
    target = as.report_target;
    reason = as.report_reason;
  }
  const Store& st = store_of(shell, app);
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  const auto& t = texts::MainTexts::for_language(en);
  auto core = shell.core();

  gui::Div chips = gui::div().mt(px(12)).flex().flex_wrap().gap(px(6));
  for (std::string_view key : report_reason_keys()) {
    // With no reason stored nothing matches and each chip is drawn unchosen; otherwise the one
    // whose key equals it is lit.
    const bool chosen = reason && *reason == key;
    gui::Div chip = gui::div()
                        .id("rr-" + std::string(key))
                        .py(px(7))
                        .px(px(12))
                        .rounded_full()
                        .border_1()
                        .text_size(13)
                        .cursor_pointer()
                        .child(std::string(texts::report_reason_label(key, lang)))
                        .on_click([core, key](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                          apps::apps_view_state().report_reason = key;
                          with_store(a, core, [](Store& s) { s.play_sfx(3); });
                        });
    if (chosen) {
      chip.bg(kLime).border_color(kLime).text_color(kOnLime);
    } else {
      chip.bg(gui::rgb(0x1b1b1a)).border_color(gui::white().alpha(0.10f)).text_color(kMuted);
    }
    chips.child(std::move(chip));
  }
  // Shared by the Cancel button and the scrim. It has to clear the reason and details itself:
  // last_drawn still names this app, so opening the dialog for the same app again would not reset
  // them in the draw.
  auto cancel = [core, details](gui::App& a) {
    apps::AppsViewState& as = apps::apps_view_state();
    as.report_target.reset();
    as.report_reason.reset();
    details.update(a, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
    with_store(a, core, [](Store& s) { s.play_sfx(16); });
  };
  gui::Div card = dialog_card("rr-card", 520).flex_col();
  card.child(gui::div().text_size(22).font_weight(600).line_height(26).child(en ? "Report app" : "Denunciar app"));
  card.child(gui::div().id("rr-sub").mt(px(6)).child(
      ui::hint_text(target->second + " · " + (en ? "What is the problem?" : "Qual é o problema?"))));
  card.child(std::move(chips));
  card.child(gui::div().mt(px(16)).text_size(12.5f).font_weight(500).text_color(kMuted).child(
      en ? "Details (optional)" : "Detalhes (opcional)"));
  card.child(inset_well()
                 .mt(px(8))
                 .h(px(42))
                 .flex()
                 .items_center()
                 .child(gui::div().flex_1().child(gui::AnyView(details))));
  // A copy of its own, since the Send handler runs later, when the target may have changed, and
  // still needs the id after it resets the target.
  const std::string app_id = target->first;
  card.child(action_row(18, 8)
                 .child(ui::button("rr-cancel", ui::ButtonKind::Outline, std::string(t.cancel))
                            .on_click([cancel](const gui::ClickEvent&, gui::Window&, gui::App& a) { cancel(a); }))
                 .child(ui::disabled_if(
                     ui::button("rr-send", ui::ButtonKind::Primary, std::string(t.send))
                         .on_click([core, details, app_id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                           // State is read again at the click, not taken from the draw: Send is
                           // disabled without a reason, but the reason or target may have changed
                           // since.
                           apps::AppsViewState& as = apps::apps_view_state();
                           // The report goes for the app this dialog was drawn for, never a later target.
                           if (!as.report_reason || !as.report_target || as.report_target->first != app_id) return;
                           const std::string key(*as.report_reason);
                           // The text is copied out before the next line empties the input; the
                           // other way round the report would go without its details.
                           std::string text = details.read(a).text();
                           details.update(a, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
                           // Cleared before the report is made, so a second run of this handler
                           // finds no target and returns without sending again.
                           as.report_target.reset();
                           // The callback borrows key and text by reference, so it must run before
                           // this handler returns.
                           with_store(a, core, [&](Store& s) { s.report_app(app_id, key, text); });
                         }),
                     !reason)));
  return gui::AnyElement(scrim_base("rr-scrim")
                             .on_click([cancel](const gui::ClickEvent&, gui::Window&, gui::App& a) { cancel(a); })
                             .child(std::move(card)));
}

}  // namespace zuna
