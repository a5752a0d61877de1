// The dialogs' shared frame and scrim click, and the two dialogs drawn here: the invite to join
// a community and the age-verification prompt (the notice and report dialogs are their
// modules' own).
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon_label_button.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna {

using namespace overlay_parts;

// --- dialog frame ---

gui::AnyElement dialog_frame(std::string id, float width, gui::AnyElement content, CloseAction close, bool english) {
  // Every id here grows from the dialog's own, as "invite-dialog-x", "invite-dialog-card" and
  // "invite-dialog-in", so two dialogs never share an element or animation id. The x alone runs
  // `close`; Escape and the scrim take their own paths below.
  auto close_x = ui::close_button(ui::icon_button(id + "-x", "x", kMuted, 18).absolute().top(px(16)).right(px(16)), english,
                              close);
  // `relative` makes the card the anchor of the absolutely placed x, which would otherwise be
  // measured from an outer box. The x is added after the content so that it lies over it.
  gui::Div card = dialog_card(id + "-card", width).relative().child(std::move(content)).child(std::move(close_x));
  auto entrance = ui::animated(id + "-in", ui::one_shot(std::chrono::milliseconds(350)),
                               [card = std::make_shared<gui::Div>(std::move(card))](float p) mutable {
                                 // `p` runs from 0 to 1: at 0 the card is transparent and 14 px
                                 // low, at 0.5 half opaque and 7 px low, at 1 opaque and in place.
                                 return gui::AnyElement(std::move(*card).opacity(p).mt(px(14 * (1 - p))));
                               });
  // Copied before `id` is moved into the scrim on the next line, since the click handler still
  // needs the text to say which dialog was clicked.
  const std::string scrim_id = id;
  return scrim_base(std::move(id))
      .on_action<gui::input::Escape>([](const gui::input::Escape&, gui::Window& w, gui::App& app) {
        // The topmost layer is this dialog (or one drawn over it): one Escape, one layer.
        if (w.root_is<Shell>())
          if (auto e = w.root().entity_as<Shell>()) run_escape(e->downgrade(), w, app);
        // Runs whatever the root is, so that the same key press does not travel on to an outer
        // handler and close a second layer.
        w.stop_propagation();
      })
      .on_click([scrim_id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        // Only clicks beside the card arrive here, because the card stops its own. The root's type
        // is tested before it is taken as a Shell, and the dialog is then closed by its id.
        if (gui::Window* win = &w; win->root_is<Shell>()) {
          if (auto e = win->root().entity_as<Shell>()) {
            e->update(app, [&](Shell& s, gui::Context<Shell>& c) { shell::close_dialog_by_id(s, c, scrim_id); });
          }
        }
      })
      .child(std::move(entrance));
}

// Chooses by the id given to `dialog_frame`, so the strings in both places must stay equal. An id
// with no branch, such as "invite-dialog", changes nothing here.
void dialog_scrim_click(std::string_view dialog_id, Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  if (dialog_id == "verify-dialog") {
    // The four fields go together. Clearing the request is what empties the dialog slot; clearing
    // the rest keeps an old status line or a still disabled button from showing when the prompt is
    // next opened.
    with_store(app, shell.core(), [](Store& s) {
      s.account.verify_prompt_requested = false;
      s.account.verification_state.reset();
      s.account.verification_starting = false;
      s.account.verification_watch = false;
    });
  } else if (dialog_id == "report-dialog") {
    // A written report is never lost to a stray click; the close button and Escape still discard it.
    if (const Input& in = shell.account_forms.report_details_input) {
      // Only text with something besides whitespace holds the dialog open: " \n" lets the click
      // cancel the report, " spam " does not. With no input created yet there is nothing to lose,
      // and the report is cancelled as well.
      if (in.read(app).text().find_first_not_of(" \t\r\n") != std::string::npos) return;
    }
    shell::cancel_report(shell, cx);
  }
}

// --- invite dialog ---

std::optional<gui::AnyElement> invite_dialog(Shell& shell, gui::Context<Shell>& cx) {
  const Store& st = store_of(shell, cx.app());
  // This is the same field `dialog_of` tests for the invite. Only the invite's own state is looked
  // at here; which dialog goes first is settled by that function's order.
  if (!st.invite_preview) return std::nullopt;
  const texts::Lang lang = texts::lang_of(st.english);
  const auto& t = texts::MainTexts::for_language(st.english);
  // Stays empty when the preview carries no title, and the text function receives that absence as
  // it is. The view points into the Store's string, so it must be used within this call and not be
  // captured by a handler.
  std::optional<std::string_view> name;
  if (st.invite_preview->title) name = *st.invite_preview->title;
  auto core = shell.core();
  // Shared by the x and the "Not now" button. It holds the Shell weakly, so a handler that
  // outlives this drawing does not keep the Shell alive.
  CloseAction dismiss = [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
    on_shell(weak, app, [](Shell& s, gui::Context<Shell>& c) { shell::dismiss_invite(s, c); });
  };
  gui::Div content =
      gui::div()
          .flex_col()
          .child(gui::div()
                     .id("inv-question")
                     .mb(px(6))
                     .pr(px(30))
                     .text_size(22)
                     .font_weight(600)
                     .line_height(28)
                     .child(texts::join_community_prompt_text(name, lang)))
          .child(action_row(20, 10)
                     .child(ui::button("inv-no", ui::ButtonKind::Outline, st.english ? "Not now" : "Agora não")
                                .on_click([dismiss](const gui::ClickEvent&, gui::Window& w, gui::App& app) { dismiss(w, app); }))
                     .child(ui::button("inv-yes", ui::ButtonKind::Primary, std::string(t.join_3))
                                .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                  // The dialog is not dismissed here: it is drawn for as long as
                                  // `invite_preview` is set in the Store.
                                  with_store(app, core, [](Store& s) { s.join_invite_link(); });
                                })));
  return dialog_frame("invite-dialog", 480, std::move(content), dismiss, st.english);
}

// --- age verification ---

std::optional<gui::AnyElement> verify_prompt(Shell& shell, gui::Context<Shell>& cx) {
  const Store& st = store_of(shell, cx.app());
  // The request flag alone decides whether the prompt is drawn, so an account that is missing or
  // already verified still gets the dialog, with the button adjusted below.
  if (!st.account.verify_prompt_requested) return std::nullopt;
  const bool en = st.english;
  const auto& t = texts::AccountTexts::for_language(en);
  // Null while no account is loaded. Each use of `v` below tests it first, so without an account
  // the prompt counts as neither overdue nor verified and shows no deadline.
  const records::Verify* v = st.account.account ? &st.account.account->verify : nullptr;
  const bool overdue = v && v->overdue;
  const bool verified = v && v->state == "verified";
  const bool busy = st.account.verification_starting;
  auto core = shell.core();
  CloseAction dismiss = [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
    on_shell(weak, app, [](Shell& s, gui::Context<Shell>& c) { shell::close_verify_dialog(s, c); });
  };
  gui::Div col = gui::div().flex_col();
  col.child(ui::section_label(std::string(t.age_verification)));
  col.child(gui::div().mt(px(10)).child(ui::display_title(std::string(t.confirm_age), 28)));
  col.child(gui::div()
                .id("vd-body")
                .mt(px(14))
                .text_size(14)
                .line_height(21)
                .text_color(kMuted)
                .child(overdue ? std::string(t.verification_deadline_passed_public)
                               : std::string(en ? "You've used Tavro Fanu for 8 hours. Confirm your age to get full mode back."
                                     : "Você já usou o Tavro Fanu por 8 horas. Confirme sua idade para voltar ao modo "
                                       "completo.")));
  // Left out once overdue, when the body text above already says that the deadline has passed. The
  // stored milliseconds are turned into local date and time in the prompt's language.
  if (v && v->grace_until && !overdue) {
    const std::string when = texts::local_datetime_from_ms(*v->grace_until, texts::lang_of(en));
    col.child(gui::div().id("vd-deadline").child(ui::hint_text(en ? "Deadline: " + when + "." : "Prazo até " + when + ".")));
  }
  // With no state there is no status well at all. The state is a plain string, so a new value
  // needs its own branch here to get its own text.
  if (const auto& status = st.account.verification_state) {
    std::string_view text;
    if (*status == "done") {
      text = t.age_verified;
    } else if (*status == "opened") {
      text = t.finish_browser_when_youre;
    } else if (*status == "already") {
      text = t.age_already_verified;
    } else if (*status == "unavailable") {
      text = t.age_verification_isnt_open;
    } else {
      // Every other value lands here, so an unknown state reads as a failure that can be tried
      // again.
      text = t.couldnt_verify_try_again;
    }
    col.child(inset_well()
                  .id("vd-status")
                  .mt(px(12))
                  .py(px(10))
                  .text_size(13)
                  .line_height(19)
                  .child(std::string(text)));
  }
  auto now_button = ui::icon_label_button("vd-now", ui::ButtonKind::Primary, "shield-check", 16, std::string(t.verify_now));
  now_button.on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    with_store(app, core, [](Store& s) {
      // Asked again at the click because `busy` was read when the button was drawn: a second click
      // arriving before the redraw would otherwise start another verification.
      if (s.account.verification_starting) return;
      // Until the dialog closes, the status is asked every 8 s and the final state shown.
      s.account.verification_watch = true;
      store::with_account(s, [](account::AccountState& a, account::AccountHost& h) { account::start_verification(a, h); });
    });
  });
  // "Later" stays usable while a verification is starting. "Verify now" is disabled then, and also
  // once the account is verified.
  col.child(action_row(20, 10)
                .child(ui::button("vd-later", ui::ButtonKind::Outline, std::string(t.later))
                           .on_click([dismiss](const gui::ClickEvent&, gui::Window& w, gui::App& app) { dismiss(w, app); }))
                .child(ui::disabled_if(std::move(now_button), busy || verified)));
  // `dialog_scrim_click` has a branch for this id, so a click beside the card clears the
  // verification fields.
  return dialog_frame("verify-dialog", 480, std::move(col), dismiss, en);
}

}  // namespace zuna
