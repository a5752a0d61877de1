/*
 * Draws the first moderation notice and runs its small two-state flow: reading it, or composing an
 * appeal to it. The state lives in a flag and a text input of the Shell's account forms, plus the
 * id of the notice they belong to, which is compared on each draw. Buttons change the flag or call
 * the account layer, then notify the Shell so the dialog is drawn again. The digest condenses the
 * flag, the notice id and whether an appeal is still open, the inputs that can change while the
 * dialog is up. `install_notice_dialog` must run before the overlay layer can reach either
 * function.
 */
#include "zuna-app/src/conta/notice_dialog.hpp"

#include <algorithm>
#include <limits>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::conta {

namespace {

// The notice the composing state belongs to (per UI thread).
std::string& composing_for() {
  // Kept outside the Shell and across draws, so the next draw can tell that the front notice has
  // changed. It starts empty.
  thread_local std::string id;
  return id;
}

void clear_input(const Input& in, gui::App& app) {
  in.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
}

}  // namespace

// For example 1,700,000,000 is below 10^12, so it is read as seconds and gives 1,700,000,000,000,
// while that larger value comes back unchanged. The lower clamp keeps the multiplication from
// overflowing for very negative input; the upper side needs none, since 10^12 times 1000 fits
// easily.
int64_t notice_time_ms(int64_t v) {
  return v < 1'000'000'000'000 ? std::max(v, std::numeric_limits<int64_t>::min() / 1000) * 1000 : v;
}

// A clock before 1970 counts as 0. With `appeal_until` at 2,000,000,000 the end is
// 2,000,000,000,000 ms: one millisecond earlier still allows an appeal, that exact instant does
// not.
bool notice_appealable(std::string_view reason, int64_t appeal_until, int64_t now_ms) {
  return reason != "csam" && std::max<int64_t>(now_ms, 0) < notice_time_ms(appeal_until);
}

// Returns an empty element when there is no notice or the first one cannot be parsed. Otherwise
// the order matters: the composing flag is settled against the notice id first, because the body
// and the footer below both branch on it.
gui::AnyElement NoticeAppealDialog(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  if (st.frames.mod_notices.empty()) return {};
  auto parsed = records::ModNotice::from_value(st.frames.mod_notices.front());
  if (!parsed) return {};
  const records::ModNotice n = *parsed;
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  const texts::Lang lang = texts::lang_of(en);
  AccountForms& af = shell.account_forms;
  // A reference into the Shell's flags, so the reset below is already seen by the branches later
  // in this same draw.
  uint8_t& composing = af.flags[kAppealComposingFlag];
  if (composing_for() != n.id) {
    composing_for() = n.id;
    if (composing) {
      composing = 0;
      clear_input(af.appeal_input, app);
    }
  }
  const int64_t now = st.clock().wall_ms();
  const bool appealable = notice_appealable(n.reason, n.appeal_until, now);
  if (appealable) {
    // The dialog is kept between the notifies it reads: at the window's end a notify of the Shell
    // takes its button away (the digest reads whether it is still appealable). Once per end.
    const int64_t end = notice_time_ms(n.appeal_until);
    // The delay is the time left plus one millisecond, so the wake lands past the end: with the
    // end at 5000 and now at 4000 it is 1001 ms. The saturating steps matter because
    // `appeal_until` comes from the notice record and may be close to the integer limits.
    ui::wake_once(cx, "notice-review-end", end, std::chrono::milliseconds(add_sat(sub_sat(end, std::max<int64_t>(now, 0)), 1)));
  }
  const std::string review = texts::local_datetime_from_ms(notice_time_ms(n.appeal_until), lang);
  // A notice without its own end date shows the review deadline in this place too, so the summary
  // text gets a usable date either way.
  const std::string until = n.until ? texts::local_datetime_from_ms(notice_time_ms(*n.until), lang) : review;

  auto weak = cx.weak_entity();
  const std::string id = n.id;
  // Captures the id rather than the notice, so the acknowledgement goes to the notice that was on
  // screen even if the list has moved on by then. The button and the frame's close callback share
  // it.
  auto ack = [weak, id](gui::App& a) {
    weak.update(a, [&](Shell& s, gui::Context<Shell>& c) {
      (void)shell::ack_notice_action(s, c, id);
      c.notify();
    });
  };

  auto content = gui::div().id("nt-body").flex_col().w_full()
                     .child(ui::section_label(std::string(t.notice_from_tavro_team)))
                     .child(ui::display_title(std::string(t.notice_from_tavro_team), 24)
                                .mt(gui::px(10)).mb(gui::px(14)))
                     .child(gui::div().id("nt-summary").text_size(14).line_height(21)
                                .text_color(gui::Hsla{0.125f, 0.044f, 0.643f, 1}).mb(gui::px(10))
                                .child(texts::notice_summary(n.action, n.target.kind, n.target.label, n.reason, review,
                                                             until, lang)));
  if (n.reason == "csam") {
    content.child(ui::hint_text(std::string(t.notice_cant_be_reviewed))
                      .id("nt-legal"));
  }
  if (composing) {
    content.child(gui::div().id("nt-box").mt(gui::px(14)).pt(gui::px(10)).pb(gui::px(10)).px(gui::px(14)).rounded(12)
                      .bg(gui::rgb(0x191918)).border_1().border_color(ui::white_a(0.10f)).text_size(14)
                      .child(gui::view(af.appeal_input)));
  }
  auto footer = gui::div().w_full().flex_row().justify_end().gap(gui::px(10)).mt(gui::px(20));
  if (composing) {
    footer.child(ui::button("nt-cancel", ui::ButtonKind::Outline, std::string(mt.cancel))
                     .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       w.stop_propagation();
                       weak.update(a, [](Shell& s, gui::Context<Shell>& c) {
                         s.account_forms.flags[kAppealComposingFlag] = 0;
                         c.notify();
                       });
                     }));
    // Read on each draw from the live input; text made only of white space counts as empty and
    // disables sending.
    const bool empty = texts::trim_white_space(af.appeal_input.read(app).text()).empty();
    footer.child(ui::disabled_if(ui::button("nt-send", ui::ButtonKind::Primary, std::string(t.send_request)), empty)
                     .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       w.stop_propagation();
                       weak.update(a, [&](Shell& s, gui::Context<Shell>& c) {
                         // The text is copied out before the store is entered, so the nested
                         // callbacks work on one fixed value.
                         const std::string text = s.account_forms.appeal_input.read(a).text();
                         // Set only on the path that really hands the appeal over, and read after
                         // both store callbacks have returned.
                         bool sent = false;
                         shell::with_store(a, s.core(), [&](Store& store) {
                           store::with_account(store, [&](account::AccountState&, account::AccountHost& h) {
                             // The text is tested again at click time, since the disabled state
                             // dates from the last draw. This test comes before the connection
                             // test, so an empty appeal never raises the connection notice.
                             if (texts::trim_white_space(text).empty()) return;
                             if (!h.gateway_ready()) return account::needs_connection(h);
                             account::appeal_notice(h, id, text);
                             sent = true;
                           });
                         });
                         // Both the flag and the input are left alone when nothing was sent, which
                         // lets the user try again with the same words.
                         if (sent) {
                           s.account_forms.flags[kAppealComposingFlag] = 0;
                           clear_input(s.account_forms.appeal_input, a);
                         }
                         c.notify();
                       });
                     }));
  } else {
    // Outside composing, the appeal button depends on the window, while the acknowledge button is
    // there in either case. An appeal already being composed keeps its send button even after the
    // window ends.
    if (appealable) {
      footer.child(ui::button("nt-appeal", ui::ButtonKind::Outline, std::string(t.ask_review))
                       .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                         w.stop_propagation();
                         weak.update(a, [](Shell& s, gui::Context<Shell>& c) {
                           s.account_forms.flags[kAppealComposingFlag] = 1;
                           c.notify();
                         });
                       }));
    }
    footer.child(ui::button("nt-ok", ui::ButtonKind::Primary, std::string(t.got))
                     .on_click([ack](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       w.stop_propagation();
                       ack(a);
                     }));
  }
  content.child(std::move(footer));
  return dialog_frame("notice-dialog", 480, std::move(content), [ack](gui::Window&, gui::App& a) { ack(a); }, en);
}

// A changed digest means the dialog must be built again. With no readable notice it covers the
// flag alone. Time enters only as a yes or no, so the digest stays equal from one moment to the
// next and flips once, when the review window ends.
uint64_t notice_digest(const Shell& shell, const Store& st) {
  // The appeal box's flag, and whether the notice can still be appealed at this instant.
  ui::Digest d;
  d.add(shell.account_forms.flags[kAppealComposingFlag]);
  if (!st.frames.mod_notices.empty()) {
    if (auto n = records::ModNotice::from_value(st.frames.mod_notices.front())) {
      d.add(std::string_view(n->id)).add(notice_appealable(n->reason, n->appeal_until, st.clock().wall_ms()));
    }
  }
  return d.h;
}

void install_notice_dialog() {
  overlay_hooks().notice_dialog = NoticeAppealDialog;
  overlay_hooks().notice_digest = notice_digest;
}

}  // namespace zuna::conta
