/*
 * Builds the Account page of the settings modal, along with the functions that word its username
 * messages. AccountPage reads the account from Core's store and the page's own state (typed
 * username, flags, time of the last copy) from the Shell, and makes a fresh element tree from
 * them. Clicks that change page state update the Shell and notify; clicks that act on the account
 * go through with_account to the account functions. account_page_digest condenses the Shell side
 * of what is drawn, so a new piece of Shell state shown by the page has to be added there too.
 * install_account_page puts both into the modal's slots.
 */
#include "zuna-app/src/conta/account_page.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/indicacao.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/details.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::conta {

namespace {

using shell::with_store;

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

constexpr gui::Hsla kRed{0.0065f, 0.9677f, 0.6353f, 1};
constexpr gui::Hsla kGreyValue{0.125f, 0.0357f, 0.4392f, 1};
constexpr gui::Hsla kGreyStatus{0.125f, 0.044f, 0.6431f, 1};

// Lends the account state and its host to `op` as references into the store, so `op` must not keep
// them after it returns.
void with_account(gui::App& app, const gui::Entity<Core>& core,
                  const std::function<void(account::AccountState&, account::AccountHost&)>& op) {
  with_store(app, core, [&](Store& s) { store::with_account(s, op); });
}

// The copy button's label is worked out at each draw from invite_copied_at and the current time.
// That is why the click records the time and notifies instead of changing the label itself.
gui::Div invite_section(const Shell& shell, const Store& st, const gui::Entity<Core>& core,
                        const records::Account& account, gui::Context<Shell>& cx) {
  const bool en = st.english;
  const std::string link = indicacao::personal_invite_link(account.id);
  const std::optional<gui::Instant>& copied_at = shell.account_forms.invite_copied_at;
  auto row = gui::div().w_full().flex_row().items_center().gap(gui::px(8))
                 .child(gui::div().id("ref-link").flex_1().min_w(gui::px(0)).h(gui::px(42)).px(gui::px(14)).rounded(12)
                            .bg(gui::Hsla{0.1667f, 0.0204f, 0.0961f, 1}).border_1().border_color(ui::white_a(0.1f))
                            .flex_row().items_center().text_color(kGreyValue).truncate().child(link))
                 .child(ui::button("ref-copy", ui::ButtonKind::Outline, indicacao::copy_label(en, copied_at, cx.app().now()))
                            .on_click([weak = cx.weak_entity(), core, link](const gui::ClickEvent&, gui::Window& win,
                                                                            gui::App& a) {
                              win.stop_propagation();
                              // Tested first, so that once the Shell is gone nothing reaches the
                              // clipboard and no sound is asked for.
                              if (!weak.upgrade()) return;
                              a.write_clipboard(link);
                              weak.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
                                sh.account_forms.invite_copied_at = a.now();
                                c.notify();
                              });
                              with_store(a, core, [](Store& s) { ui::ask_sfx(s, 3); });
                              indicacao::clear_copied_later(weak, a);
                            }));
  auto section = gui::div().id("acc-invite").w_full().flex_col().mt(gui::px(18))
                     .child(ui::field_label(pick(en, "Seu link de convite", "Your invite link")))
                     .child(std::move(row));
  // The test is on the presence of the counts, not on their values: two zeros still draw the line,
  // while counts that haven't come leave it out.
  if (const auto& counts = st.frames.referral)
    section.child(gui::div().id("ref-counts").mt(gui::px(6)).text_size(12.5f).text_color(kGreyStatus)
                      .child(indicacao::referral_counts_text(counts->first, counts->second, en)));
  return section;
}

}  // namespace

// Returns a reference, so assigning to the result replaces the request, and thread_local keeps
// that replacement to the current thread. AccountPage tests the function before calling it, so an
// empty one turns the request off.
std::function<void(Store&)>& details_request() {
  thread_local std::function<void(Store&)> f = [](Store& s) {
    store::with_account(s, [](auto& st, auto& h) { account::refresh_account_details(st, h); });
  };
  return f;
}

// The fallback is set first and a known code overrides it, so an unknown code still yields a
// sentence. That holds for "available" and "checking" too, so callers must sort those states out
// before calling.
std::string claim_error_text(std::string_view code, bool en) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  std::string_view text = t.someone_already_has_name;
  if (code == "short") text = t.use_at_least_3;
  else if (code == "invalid") text = t.only_lowercase_letters_numbers;
  else if (code == "reserved") text = t.name_reserved;
  else if (code == "held") text = t.name_was_just_released;
  else if (code == "too_soon") text = t.can_change_username_once;
  else if (code == "timeout") text = t.couldnt_check_right_now;
  return std::string(text);
}

// A change request in any state hides the live check, even when it yields no line itself. The two
// differ when the typed name equals the current one: check "held" with `differs` false gives
// nothing, while change "held" with `differs` false still gives its error, since it is the answer
// to something the user asked for.
std::optional<UsernameStatus> username_status(const std::optional<std::string>& change,
                                              const std::optional<std::string>& check, bool differs, bool en) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  auto of = [&](const std::string& state, bool need_differs) -> std::optional<UsernameStatus> {
    // Progress needs a differing name for both sources, so this comes before the need_differs
    // test, which applies to results.
    if (state == "waiting" || state == "checking") {
      if (!differs) return std::nullopt;
      return UsernameStatus{std::string(t.checking), false};
    }
    if (need_differs && !differs) return std::nullopt;
    if (state == "available") return UsernameStatus{std::string(t.available), false};
    return UsernameStatus{claim_error_text(state, en), true};
  };
  if (change) return of(*change, false);
  if (check) return of(*check, true);
  return std::nullopt;
}

// An empty value drops the grey line and an empty trailing element drops its box, so a row can be
// just a label. min_w(0) lets the left column shrink below the width of its text, which keeps room
// for the trailing element.
gui::Div detail_row(std::string label, std::string value, gui::AnyElement trailing) {
  auto left = gui::div().flex_1().min_w(gui::px(0)).flex_col()
                  .child(gui::div().font_weight(500).text_color(ui::text_primary).child(std::move(label)));
  if (!value.empty()) left.child(gui::div().text_size(12.5f).text_color(kGreyValue).child(std::move(value)));
  auto row = gui::div().w_full().flex_row().items_center().gap(gui::px(14)).py(gui::px(14)).border_b(1)
                 .border_color(ui::white_a(0.06f)).child(std::move(left));
  if (trailing) row.child(gui::div().flex_none().child(std::move(trailing)));
  return row;
}

gui::AnyElement AccountPage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(app).store;
  const bool en = st.english;
  const account::AccountState& acc = st.account;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  // The code below dereferences acc.account. Returning before the exchange also leaves the opening
  // unmarked, so the details are still asked for when a later draw finds an account.
  if (!acc.account) return ui::title(std::string(t.account), 22);

  AccountForms& af = shell.account_forms;
  // std::exchange stores the present count and returns the former one, so the test is true on the
  // first full draw of an opening and false on its redraws. Going from opening 3 to 4, the first
  // draw compares 3 with 4 and runs the block; the next compares 4 with 4.
  if (std::exchange(shell.profile_page.account_opened_for, shell.modal_openings) != shell.modal_openings) {
    // A new opening: the field is filled again, the details asked for once.
    af.flags[kUsernamePrefilledFlag] = 0;
    // The request can change the store that this draw is still reading through `st` and `acc`, so
    // it is put off. The closure holds its own copy of `core` because it outlives this call.
    app.defer([core](gui::App& a) {
      core.update(a, [](Core& c, gui::Context<Core>&) {
        if (details_request()) details_request()(*c.store);
      });
    });
  }
  const std::string current = acc.account->username.value_or("");
  const Input& field = af.account_username_input;
  const std::optional<uint64_t> focused = w.focused_id();
  // Peeked, as `ui::labeled_input` does: a caret blink renders the input alone. What the page
  // shows of the typed text is in `account_page_digest`, and typing notifies Core.
  const bool has_focus = focused && *focused == field.peek().focus_handle().id();
  // While the username is empty or the field has the focus, the flag stays 0 and a later draw
  // tries again. Once it is 1, redraws leave the typed text alone.
  if (!af.flags[kUsernamePrefilledFlag] && !current.empty() && !has_focus) {
    af.flags[kUsernamePrefilledFlag] = 1;
    field.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      if (t.text() != current) t.set_text(current, tc);
    });
  }
  const std::string typed = field.peek().text();
  const bool differs = typed != current;
  // An absent check compares unequal to "available", so the button stays off until a check has
  // answered. The name must differ as well, since changing to the current one would do nothing.
  const bool change_enabled = acc.username_check == "available" && differs;
  std::optional<std::string> change;
  if (acc.username_change && acc.username_change->status) change = acc.username_change->status;

  auto page = gui::div().id("acc-info").w_full().flex_col();
  page.child(ui::title(std::string(t.account), 22).mb(gui::px(18)));
  // The e-mail and the device list both come with account_info, so neither block is drawn while
  // that is absent.
  if (acc.account_info && !acc.account_info->email_mascarado.empty()) {
    page.child(detail_row(std::string(t.email), acc.account_info->email_mascarado, gui::AnyElement()).id("acc-email"));
  }

  auto box = gui::div().flex_1().min_w(gui::px(0)).h(gui::px(42)).px(gui::px(14)).rounded(12)
                 .bg(gui::Hsla{0.1667f, 0.0204f, 0.0961f, 1}).border_1().border_color(ui::white_a(has_focus ? 0.28f : 0.1f))
                 .flex_row().items_center().gap(gui::px(4))
                 .child(gui::div().text_color(kGreyValue).child(std::string("@")))
                 .child(gui::div().flex_1().min_w(gui::px(0)).child(gui::view(field)));
  gui::Div button = change_enabled ? ui::button("acc-uname", ui::ButtonKind::Primary, std::string(t.change))
                                   : ui::disabled_if(ui::button("acc-uname", ui::ButtonKind::Outline, std::string(t.change)), true);
  auto weak = cx.weak_entity();
  button.on_click([weak, core](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
    win.stop_propagation();
    auto sh = weak.upgrade();
    if (!sh) return;
    // Reads the field again at the click, because `typed` belongs to the draw that made this
    // handler.
    const std::string text = sh->read(a).account_forms.account_username_input.read(a).text();
    with_account(a, core, [&](auto& s, auto& h) { account::change_username(s, h, text); });
  });
  auto block = gui::div().id("acc-username").w_full().flex_col().mt(gui::px(18))
                   .child(ui::field_label(std::string(t.username_3)))
                   .child(gui::div().w_full().flex_row().items_center().gap(gui::px(8)).child(std::move(box)).child(std::move(button)));
  if (auto status = username_status(change, acc.username_check, differs, en)) {
    block.child(gui::div().id("acc-uname-status").mt(gui::px(6)).text_size(12.5f)
                    .text_color(status->error ? kRed : kGreyStatus).child(status->text));
  }
  page.child(std::move(block));
  page.child(invite_section(shell, st, core, *acc.account, cx));

  if (acc.account_info && !acc.account_info->aparelhos.empty()) {
    auto devices = gui::div().id("acc-devices").w_full().flex_col().mt(gui::px(18))
                       .child(ui::field_label(std::string(t.devices)));
    for (const records::Aparelho& dev : acc.account_info->aparelhos) {
      std::string value;
      gui::AnyElement trailing;
      // This computer gets a label and no disconnect button; leaving it is the job of the sign-out
      // block below. Another device shows a date only when visto_em is set, so its value can stay
      // empty, and detail_row then draws the name alone.
      if (dev.atual) {
        value = std::string(t.computer);
      } else {
        if (dev.visto_em) value = pick(en, "Visto em", "Seen") + " " + texts::format_date(*dev.visto_em, texts::lang_of(en));
        // Copied for the handler, since `dev` is a reference into the store's list, which may have
        // changed by the time of the click. The same id in the button's name keeps the devices'
        // buttons apart.
        const std::string id = dev.id;
        trailing = ui::button("dev-" + id, ui::ButtonKind::Outline, std::string(t.disconnect))
                       .h(gui::px(32)).px(gui::px(12)).text_size(13)
                       .on_click([weak, core, id](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                         win.stop_propagation();
                         if (!weak.upgrade()) return;
                         with_account(a, core, [&](auto& s, auto& h) { account::sign_out_device(s, h, id); });
                       });
      }
      devices.child(detail_row(dev.nome, std::move(value), std::move(trailing)));
    }
    page.child(std::move(devices));
  }

  auto out = gui::div().id("acc-signout").w_full().flex_row().items_center().gap(gui::px(10)).mt(gui::px(26)).pt(gui::px(16))
                 .border_t(1).border_color(ui::white_a(0.06f));
  // The flag chooses between the two forms of this block: the first click sets it and brings up
  // the question, Cancel clears it, and confirming clears it before signing out.
  if (!af.flags[kConfirmSignOutFlag]) {
    out.child(ui::button("so-ask", ui::ButtonKind::Outline, std::string(t.sign_out)).text_color(kRed)
                  .child(ui::icon("log-out", kRed, 15))
                  .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                    win.stop_propagation();
                    weak.update(a, [](Shell& s, gui::Context<Shell>& c) {
                      s.account_forms.flags[kConfirmSignOutFlag] = 1;
                      c.notify();
                    });
                  }));
  } else {
    out.child(gui::div().flex_1().text_size(13.5f).text_color(ui::text_primary)
                  .child(t.sign_out_computer));
    out.child(ui::button("so-cancel", ui::ButtonKind::Outline, std::string(mt.cancel))
                  .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                    win.stop_propagation();
                    weak.update(a, [](Shell& s, gui::Context<Shell>& c) {
                      s.account_forms.flags[kConfirmSignOutFlag] = 0;
                      c.notify();
                    });
                  }));
    out.child(ui::button("so-yes", ui::ButtonKind::Danger, std::string(t.sign_out))
                  .on_click([weak, core](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                    win.stop_propagation();
                    // Stays false if the Shell update doesn't run, and then there is no sign-out.
                    // The question is reset and the modal closed first; account::sign_out starts
                    // after the update has returned, so the Shell isn't in the middle of a change
                    // while the account goes away.
                    bool closed = false;
                    weak.update(a, [&](Shell& s, gui::Context<Shell>& c) {
                      s.account_forms.flags[kConfirmSignOutFlag] = 0;
                      s.close_modal(c);
                      closed = true;
                    });
                    if (closed) with_account(a, core, [](auto& s, auto& h) { account::sign_out(s, h); });
                  }));
  }
  page.child(std::move(out));
  return page;
}

// The label is asked for in a fixed language because the digest only has to change when the label
// does, not show it. It also depends on the clock, so the digest can change with no field being
// touched. The loop takes in the whole flags array, including the slots the birth date form uses.
uint64_t account_page_digest(const Shell& shell, const gui::App& app) {
  const AccountForms& af = shell.account_forms;
  ui::Digest d;
  // The input is tested here because the digest may be taken before it has been made; AccountPage
  // uses it without a test.
  d.add(af.account_username_input ? std::string_view(af.account_username_input.peek().text()) : std::string_view("-"));
  d.add(indicacao::copy_label(false, af.invite_copied_at, app.now()));
  for (uint8_t f : af.flags) d.add(f);
  return d.h;
}

// The two slots belong together: the digest describes the Shell state of this page, so replacing
// one calls for replacing the other.
void install_account_page() {
  modals::settings_slots().account = AccountPage;
  modals::settings_slots().account_digest = account_page_digest;
}

}  // namespace zuna::conta
