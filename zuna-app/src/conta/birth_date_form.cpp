/*
 * Builds the form that asks for a username, a name and, when the account needs one, a birth date,
 * and submits them together. Each draw takes a SetupFacts snapshot, turns it into messages with
 * setup_lines and lays out the fields from both. Typed text lives in the Shell's inputs, the month
 * and its list's open state in account_forms.flags, and the username check and submit errors in
 * the store. The button and the Enter handlers end in submit_birth_date, which tests
 * setup_can_submit itself before passing the data on. install_birth_date_form puts the form in its
 * slot and connects Enter for the username and date inputs.
 */
#include "zuna-app/src/conta/birth_date_form.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "gui/src/overlay.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/form_input_chain.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/fields.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::conta {

namespace {

using gui::px;
using shell::with_store;

constexpr gui::Hsla kGreen{0.3999f, 0.9344f, 0.4784f, 1};
constexpr gui::Hsla kCellHover = ui::switch_track_off;
// A limit in code points, as counted by scalar_count, not in bytes.
constexpr size_t kNameChars = 32;

// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code points:
// "José" takes 5 bytes and gives 4. The text is assumed to be valid UTF-8.
size_t scalar_count(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Takes an optional sign followed by ASCII digits and nothing else: empty text, a lone sign, a
// space or a value outside T's range gives nullopt. A plus is accepted even when allow_minus is
// false, and leading zeros are fine, so "+07" gives 7.
template <class T>
std::optional<T> parse_number(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Parsed wide, then bounded, so "-2147483648" fits and one past it does not.
  uint64_t v = 0;
  // from_chars reports a number too large for 64 bits as an error and doesn't wrap, so a very long
  // run of digits ends here.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A negative number may reach one further than a positive one: for int32_t the limit is
  // 2147483647, or 2147483648 after a minus. The negation below is done in int64_t, where that
  // value still fits.
  const uint64_t max = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
  if (v > max) return std::nullopt;
  if (negative) return static_cast<T>(-static_cast<int64_t>(v));
  return static_cast<T>(v);
}

const Store& store_of(Shell& shell, gui::App& app) { return *shell.core().read(app).store; }

// An input that hasn't been made reads as empty text, so the checks built on it answer "missing"
// and nothing null is dereferenced.
std::string text_of(const Input& in, gui::App& app) { return in ? in.read(app).text() : std::string(); }

bool has_focus(const Input& in, gui::Window& w, gui::App& app) {
  return in && w.focused_id() == in.read(app).focus_handle().id();
}

// Gathers what setup_lines needs, which lets that function depend on its arguments alone.
// name_empty is judged after clean_display_name, as in setup_can_submit, so the hint and the
// button agree on what an empty name is.
SetupFacts facts_of(Shell& shell, gui::App& app) {
  const Store& st = store_of(shell, app);
  SetupFacts f;
  f.check = st.account.username_check;
  if (st.account.form_error) f.error = std::pair{st.account.form_error->field, st.account.form_error->code};
  f.needs_date = needs_birth_date(st);
  f.has_date = entered_birth_date(shell, app).has_value();
  f.name_empty = account::clean_display_name(text_of(shell.name_input, app)).empty();
  f.can_submit = setup_can_submit(shell, app);
  f.saving = st.account.form_submitting;
  return f;
}

// Makes a click handler out of a step on the Shell: the click is kept from spreading, `f` runs,
// and the notify follows, so the steps passed in don't have to notify themselves.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    w.stop_propagation();
    weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      f(s, cx);
      cx.notify();
    });
  };
}

// Cells are 91 px wide with 4 px gaps, so three fit across the 300 px panel (3 * 91 + 2 * 4 = 281)
// while a fourth would need 376; twelve months make four rows. `chosen` is 1 to 12, or 0 for no
// month, which highlights none.
gui::AnyElement month_list(uint32_t chosen, bool en, gui::WeakEntity<Shell> weak) {
  auto grid = gui::div().flex_row().flex_wrap().gap(px(4));
  for (uint32_t m = 1; m <= 12; ++m) {
    const bool on = m == chosen;
    auto cell = gui::div().id("su-m-" + std::to_string(m)).w(px(91)).p(px(7)).rounded(8).cursor_pointer().text_size(13)
                    .text_color(on ? ui::on_paper : ui::text_primary)
                    .child(std::string(texts::month_name(static_cast<int>(m), texts::lang_of(en))));
    if (on) cell.bg(ui::paper);
    else cell.hover([](gui::StyleEdit& s) { s.bg(kCellHover); });
    // Months are stored as 1 to 12, which leaves 0 free to mean that none is chosen. The list
    // closes in the same step, so one draw shows both changes.
    cell.on_click(on_shell(weak, [m](Shell& s, gui::Context<Shell>& cx) {
      s.account_forms.flags[kSetupMonthFlag] = static_cast<uint8_t>(m);
      s.account_forms.flags[kSetupMonthOpenFlag] = 0;
      with_store(cx.app(), s.core(), [](Store& st) { st.play_sfx(3); });
    }));
    grid.child(std::move(cell));
  }
  // The panel has a handler of its own to swallow clicks that land in the gaps between cells,
  // which would otherwise go on to the elements around it.
  auto panel = gui::div().id("su-months").absolute().top(px(58)).left(px(0)).w(px(300)).p(px(6)).rounded(12).bg(ui::icon_hover_fill)
                   .border_1().border_color(ui::white_a(0.10f)).shadow({gui::black().alpha(0.28f), {0, 8}, 24, 0})
                   .child(std::move(grid))
                   .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
  return gui::deferred(gui::AnyElement(std::move(panel)), 1);
}

}  // namespace

std::optional<uint32_t> parse_day_text(std::string_view text) { return parse_number<uint32_t>(text, false); }

// The minus is a matter of parsing only: "-5" is a number here, and birth_date_of passes it on to
// texts::iso_birth_date.
std::optional<int32_t> parse_year_text(std::string_view text) { return parse_number<int32_t>(text, true); }

std::optional<std::string> birth_date_of(std::string_view day, uint32_t month, std::string_view year, int64_t now_ms) {
  const auto d = parse_day_text(day);
  const auto y = parse_year_text(year);
  // The ranges are checked before the casts to int, since a day such as 4000000000 fits uint32_t
  // but not int. Month 0 and day 31 of a short month get past this line and go on to
  // texts::iso_birth_date, whose answer is returned as it is.
  if (!d || !y || *d > 31 || month > 12) return std::nullopt;
  return texts::iso_birth_date(static_cast<int>(*d), static_cast<int>(month), *y, now_ms);
}

// Either of two sources can ask for the date: an age of "unknown" on the account, or
// precisa_nascimento set to true in the summary. The age is looked at first, so it works without a
// summary. A missing key, or a value that isn't a boolean, counts as no.
bool needs_birth_date(const Store& st) {
  const auto& acc = st.account;
  if (!acc.account) return false;
  if (acc.account->age == "unknown") return true;
  if (!acc.account_summary) return false;
  const auto* flag = acc.account_summary->if_contains("precisa_nascimento");
  return flag && flag->is_bool() && flag->as_bool();
}

// A failed live check wins over a stored submit error: with the check at "taken" and a username
// error "held", the message is the one for "taken". A date error is kept only while a date is
// needed, because the date fields aren't drawn otherwise. An error on some other field goes to the
// general line.
SetupLines setup_lines(const SetupFacts& f, bool en) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  SetupLines out;
  // Any check state besides "checking" and "available" is taken as a failure code; no check at all
  // is not a failure.
  const bool check_failed = f.check && *f.check != "checking" && *f.check != "available";
  if (check_failed) out.username_error = claim_error_text(*f.check, en);
  else if (f.error && f.error->first == "username") out.username_error = claim_error_text(f.error->second, en);
  if (f.error && f.error->first == "birth" && f.needs_date) {
    const std::string& code = f.error->second;
    out.date_error = code == "already" ? std::string(t.date_birth_already_set)
                     : code == "invalid" ? std::string(t.check_date)
                                         : std::string(t.couldnt_save_try_again);
  }
  if (f.error && f.error->first != "username" && f.error->first != "birth")
    out.general_error = std::string(t.couldnt_save_try_again);
  // At most one hint is given, in the order of the fields. With the check "available", the name
  // empty and the date missing, it asks for the name, and on a later draw, with the name filled
  // in, for the date. A username that already has an error line needs no hint of its own, so the
  // hint moves on to the next field.
  if (f.can_submit || f.saving) return out;
  if (f.check == "checking") {
    out.hint = std::string(t.checking);
  } else if (f.check == "available" || out.username_error) {
    if (f.name_empty) out.hint = std::string(t.add_name);
    else if (f.needs_date && !f.has_date) out.hint = std::string(t.add_date_birth);
  } else {
    out.hint = std::string(t.pick_username);
  }
  return out;
}

// Slots 0 and 2 hold the day and the year; the month comes from the flag that month_list sets. The
// current time is taken from the store's clock, so the result follows that clock.
std::optional<std::string> entered_birth_date(Shell& shell, gui::App& app) {
  const AccountForms& af = shell.account_forms;
  const Store& st = store_of(shell, app);
  return birth_date_of(text_of(af.birth_date_inputs[0], app), af.flags[kSetupMonthFlag],
                       text_of(af.birth_date_inputs[2], app), st.clock().wall_ms());
}

// An absent check isn't "available", so a username that was never checked blocks the form. The
// name is cleaned before it is measured: 32 code points pass, 33 don't. A date is demanded only
// when the account needs one.
bool setup_can_submit(Shell& shell, gui::App& app) {
  const Store& st = store_of(shell, app);
  if (st.account.username_check != "available") return false;
  const std::string name = account::clean_display_name(text_of(shell.name_input, app));
  if (name.empty() || scalar_count(name) > kNameChars) return false;
  return !needs_birth_date(st) || entered_birth_date(shell, app).has_value();
}

// Enter can come while the form is incomplete, so the test is made here and not just on the
// button. The date stays nullopt when the account doesn't need one, even if the date inputs hold
// text.
void submit_birth_date(Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  if (!setup_can_submit(shell, app)) return;
  std::optional<std::string> date;
  if (needs_birth_date(store_of(shell, app))) date = entered_birth_date(shell, app);
  const std::string name = text_of(shell.name_input, app);
  with_store(app, shell.core(), [&](Store& st) {
    // The username sent is the store's draft, kept beside the username_check tested above, not the
    // text of the input. It is copied because the call below receives the same account state by
    // mutable reference.
    const std::string handle = st.account.username_draft;
    store::with_account(st, [&](account::AccountState& a, account::AccountHost& h) {
      account::submit_birth_date(a, h, handle, name, date);
    });
  });
  cx.notify();
}

// Takes the full size of the field around it, so the input sits in the middle of its height.
gui::Div date_input_box(const Input& input) {
  return gui::div().size_full().flex().items_center().child(gui::view(input));
}

gui::AnyElement BirthDateForm(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = store_of(shell, app);
  const bool en = st.english;
  AccountForms& af = shell.account_forms;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  auto weak = cx.weak_entity();

  // Subscribes on the first draw that finds a name input. The flag keeps redraws from adding more
  // subscriptions, which would make one Enter submit several times. The handler tests
  // account_restriction() when Enter comes, because the subscription lives on after this draw.
  if (!af.flags[kSetupNameEnterFlag] && shell.name_input) {
    af.flags[kSetupNameEnterFlag] = 1;
    af.subscriptions.push_back(cx.subscribe(shell.name_input, [](Shell& s, const gui::TextInputEnter&, gui::Context<Shell>& c) {
      if (s.core().read(c.app()).store->account_restriction() == 3) submit_birth_date(s, c);
    }));
  }

  // The messages, the date row and the button below read this one snapshot, so they agree with
  // each other within a draw.
  const SetupFacts facts = facts_of(shell, app);
  const SetupLines lines = setup_lines(facts, en);

  auto form = gui::div().id("su-form").w_full().flex_col().gap(px(14));

  auto user_row = gui::div().w_full().flex_row().items_center().gap(px(2))
                      .child(gui::div().text_color(gui::Hsla{0, 0, 1, 0.58f}).child(std::string("@")))
                      .child(gui::div().flex_1().min_w(px(0)).child(gui::view(af.username_input)));
  if (facts.check == "available") user_row.child(ui::icon("check", kGreen, 16));
  form.child(ui::outlined_field(std::string(t.username), gui::AnyElement(std::move(user_row)),
                                has_focus(af.username_input, w, app), lines.username_error)
                 .id("su-username"));
  form.child(ui::outlined_field(std::string(t.name),
                                gui::AnyElement(gui::div().w_full().child(gui::view(shell.name_input))),
                                has_focus(shell.name_input, w, app), std::nullopt)
                 .id("su-name"));

  if (facts.needs_date) {
    const uint32_t month = af.flags[kSetupMonthFlag];
    const bool open = af.flags[kSetupMonthOpenFlag] != 0;
    const gui::Hsla accent = ui::outlined_accent(open, false);
    // The label sits 9 px above the box's top edge and its background hides the border behind it;
    // the 8 px of padding on month_col makes room for it. With no month chosen, the box repeats
    // the label's word as its text.
    auto month_box =
        gui::div().id("su-month").relative().w_full().h(px(52)).rounded(8).border(1.5f).border_color(accent).px(px(16))
            .flex_row().items_center().cursor_pointer()
            .child(gui::div().absolute().top(px(-9)).left(px(10)).px(px(4)).bg(ui::icon_hover_fill).text_size(12.5f).font_weight(500)
                       .line_height(16).text_color(ui::white_a(0.96f)).child(t.month))
            .child(gui::div().id("su-month-text").flex_1().min_w(px(0)).text_size(15).text_color(ui::white_a(0.96f))
                       .child(std::string(month ? texts::month_name(static_cast<int>(month), texts::lang_of(en)) : t.month)))
            .child(ui::icon("chevron-down", ui::white_a(0.78f), 14))
            .on_click(on_shell(weak, [](Shell& s, gui::Context<Shell>&) {
              uint8_t& o = s.account_forms.flags[kSetupMonthOpenFlag];
              o = o ? 0 : 1;
            }));
    auto month_col = gui::div().relative().flex_1().min_w(px(0)).pt(px(8)).child(std::move(month_box));
    // Added to month_col because that is the relative element the list's absolute position is
    // measured from.
    if (open) month_col.child(month_list(month, en, weak));
    auto row = gui::div().w_full().flex_row().gap(px(10))
                   .child(gui::div().w(px(76)).flex_none()
                              .child(ui::outlined_field(std::string(t.day),
                                                        gui::AnyElement(date_input_box(af.birth_date_inputs[0])),
                                                        has_focus(af.birth_date_inputs[0], w, app), std::nullopt)
                                         .w_full()
                                         .id("su-day")))
                   .child(std::move(month_col))
                   .child(gui::div().w(px(96)).flex_none()
                              .child(ui::outlined_field(std::string(t.year),
                                                        gui::AnyElement(date_input_box(af.birth_date_inputs[2])),
                                                        has_focus(af.birth_date_inputs[2], w, app), std::nullopt)
                                         .w_full()
                                         .id("su-year")));
    // A date error takes the place of the standing explanation, so the two are never shown
    // together.
    auto note = gui::div().id("su-date-note").text_size(12.5f).line_height(18);
    if (lines.date_error) note.text_color(ui::danger).child(*lines.date_error);
    else note.text_color(gui::Hsla{0, 0, 1, 0.58f})
        .child(t.helps_us_protect_people);
    form.child(gui::div().id("su-date").w_full().flex_col().gap(px(6)).child(std::move(row)).child(std::move(note)));
  }

  // A general error hides the hint: after a failed save with the name then emptied, both are set
  // and the error is what shows.
  if (lines.general_error || lines.hint) {
    form.child(gui::div().id("su-msg").text_size(12.5f).line_height(18)
                   .text_color(lines.general_error ? ui::danger : gui::Hsla{0, 0, 1, 0.78f})
                   .child(lines.general_error ? *lines.general_error : *lines.hint));
  }

  auto cta = ui::button("su-cta", ui::ButtonKind::Primary, std::string(t.continue_))
                 .w_full().h(px(48)).px(px(22)).rounded(8).text_size(15).justify_center()
                 .on_click(on_shell(weak, [](Shell& s, gui::Context<Shell>& c) { submit_birth_date(s, c); }));
  // Disabled while saving too, so that a second click doesn't send the form again before the first
  // answer.
  form.child(gui::div().w_full().mt(px(8)).child(ui::disabled_if(std::move(cta), !facts.can_submit || facts.saving)));

  // The handler holds Core and not the Shell, since signing out needs nothing from the form.
  // Unlike on the Account page, no question comes first.
  auto core = shell.core();
  form.child(gui::div().w_full().flex_row().justify_center().child(
      gui::div().id("su-out").flex_row().items_center().gap(px(6)).cursor_pointer().text_size(14)
          .text_color(ui::white_a(0.78f)).hover([](gui::StyleEdit& s) { s.text_color(ui::white_a(0.96f)); })
          .child(ui::icon("log-out", ui::white_a(0.78f), 15)).child(t.sign_out)
          .on_click([core](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
            win.stop_propagation();
            with_store(a, core, [](Store& s) {
              store::with_account(s, [](account::AccountState& st, account::AccountHost& h) { account::sign_out(st, h); });
            });
          })));
  return account_card(gui::AnyElement(std::move(form)));
}

// The link calls the previous hook first, so whoever was listening before still gets the event,
// whatever it is. It then acts on Enter in the username and date inputs; Enter in the name input
// comes through the subscription that BirthDateForm makes. The account_restriction() test is the
// same in both, so a change to one belongs in the other.
void install_birth_date_form() {
  entry_slots().setup = BirthDateForm;
  chain_form_input("conta::birth_date_form", [](const FormInputLink::Hook& previous, Shell& s, FormInput input,
                                                 size_t index, InputEvent ev, gui::Context<Shell>& cx) {
    if (previous) previous(s, input, index, ev, cx);
    if (ev != InputEvent::enter) return;
    if (input != FormInput::username && input != FormInput::birth_date) return;
    if (s.core().read(cx.app()).store->account_restriction() == 3) submit_birth_date(s, cx);
  });
}

}  // namespace zuna::conta
