/*
 * Cleans text typed into the account fields and drives two pieces of shell UI from the store's
 * account data. The text helpers depend only on their arguments, and the pre-fill uses one of them
 * to turn a known name into a username. A latch in the Shell lets repeated pre-fill calls write
 * once per set-up episode, then leaves the inputs to the user. The banner's button changes account
 * state through store::with_account, then notifies Core.
 */
#include "zuna-app/src/shell/account_inputs.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::shell {

namespace {

using gui::px;

constexpr size_t kUsernameChars = 32;
const gui::Hsla kRed = gui::hsla(0.00648f, 0.96774f, 0.63529f, 1.0f);

void write(const Input& in, const std::string& text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text(text, cx); });
}

// The accent folds of the suggestion (lower-case Latin-1 letters only: the text is lowered first).
std::optional<char> folded(char32_t c) {
  // Letters outside these ranges, such as å and ø, give nullopt, and the suggestion leaves them
  // out.
  if (c >= U'à' && c <= U'ä') return 'a';
  if (c == U'ç') return 'c';
  if (c >= U'è' && c <= U'ë') return 'e';
  if (c >= U'ì' && c <= U'ï') return 'i';
  if (c == U'ñ') return 'n';
  if (c >= U'ò' && c <= U'ö') return 'o';
  if (c >= U'ù' && c <= U'ü') return 'u';
  return std::nullopt;
}

}  // namespace

std::string normalised_username(std::string_view text) {
  const std::string lower = texts::to_lower(text);
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < lower.size() && chars < kUsernameChars;) {
    const size_t start = i;
    const char32_t c = texts::decode_at(lower, i);
    if (texts::is_white_space(c)) continue;
    // Copies all bytes of the lowered character, so multi-byte letters stay whole and 32 of them
    // may take more than 32 bytes.
    out.append(lower, start, i - start);
    ++chars;
  }
  return out;
}

std::string birth_digits(std::string_view text, size_t max) {
  std::string out;
  // Scanning bytes is enough: every byte of a multi-byte UTF-8 character is above 0x7F and fails
  // the digit test. With max 2, "1a/95" gives "19".
  for (char c : text) {
    if (out.size() >= max) break;
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string username_suggestion(std::string_view name) {
  const std::string lower = texts::to_lower(name);
  std::string out;
  for (size_t i = 0; i < lower.size() && out.size() < kUsernameChars;) {
    const char32_t c = texts::decode_at(lower, i);
    if (auto f = folded(c)) {
      out += *f;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      out += static_cast<char>(c);
    } else if (texts::is_white_space(c) || c == '-' || c == '.') {
      // Separators at the start or after a dot add nothing, so " Ana - B." becomes "ana.b." here
      // and the loop below trims it to "ana.b".
      if (!out.empty() && out.back() != '.') out += '.';
    }
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

void prefill_account_setup(Shell& shell, gui::App& app) {
  if (!shell.account_forms.username_input || !shell.name_input) return;  // a bare Shell
  const Store& st = *shell.core().read(app).store;
  const uint8_t code = st.account_restriction();
  uint8_t& latch = shell.account_forms.flags[kSetupPrefilledFlag];
  // Code 255 re-arms the latch for a later episode, except while the voice step is pending: a
  // latch already set then stays set, and a return to code 3 does not overwrite the inputs.
  if (code == 255) {
    if (!shell.root.onboarding.voice_step_pending) latch = 0;
    return;
  }
  if (code != 3 || latch) return;
  // Set before the writes, so later renders keep the user's edits even when no name was found.
  latch = 1;
  // A missing or empty display name falls through to account_info, which then wins whenever it is
  // present, even if its nome is empty.
  std::string source;
  if (st.account.account && st.account.account->display_name && !st.account.account->display_name->empty())
    source = *st.account.account->display_name;
  else if (st.account.account_info)
    source = st.account.account_info->nome;
  else if (st.me)
    source = st.me->name;
  write(shell.name_input, source, app);
  const std::string suggestion = username_suggestion(source);
  // A two-byte suggestion such as "jo" is not written, while "ana" is. Text already in the
  // username input is kept, and the store's draft is then left alone too.
  if (!shell.account_forms.username_input.read(app).text().empty() || suggestion.size() <= 2) return;
  write(shell.account_forms.username_input, suggestion, app);
  shell.core().update(app, [&](Core& k, gui::Context<Core>& cx) {
    store::with_account(*k.store, [&](account::AccountState& a, account::AccountHost& h) {
      account::set_username_draft(a, h, suggestion);
    });
    cx.notify();
  });
}

bool verification_banner_due(const Store& s) {
  const auto& acc = s.account.account;
  return acc && acc->verify.state == "requested" && acc->verify.overdue;
}

gui::AnyElement verification_banner(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  if (!verification_banner_due(st)) return gui::AnyElement();
  const texts::AccountTexts& t = texts::AccountTexts::for_language(st.english);
  auto core = shell.core();
  auto now = ui::button("vb-now", ui::ButtonKind::Primary, std::string(t.verify_now))
                 .h(px(30))
                 .px(px(12))
                 .text_size(12.5f)
                 .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                   core.update(app, [](Core& k, gui::Context<Core>& kc) {
                     store::with_account(*k.store, [](account::AccountState& a, account::AccountHost& h) {
                       a.verify_prompt_requested = true;
                       a.verification_state.reset();
                       a.verification_watch = true;
                       // The poll is scheduled only when a verification id exists and no poll is
                       // pending, so repeated clicks do not stack timers.
                       if (a.verification_watch && a.verification_id && !a.verification_poll_scheduled) {
                         a.verification_poll_scheduled = true;
                         account::schedule_event(a, h, std::chrono::seconds(8), account::timer::VerificationPollDue{});
                       }
                     });
                     kc.notify();
                   });
                 });
  return gui::AnyElement(
      gui::div()
          .id("verify-banner")
          .flex()
          .items_center()
          .gap(px(10))
          .mx(px(14))
          .mb(px(8))
          .py(px(8))
          .px(px(14))
          .rounded(12)
          .bg(kRed.alpha(0.12f))
          .border_1()
          .border_color(kRed.alpha(0.35f))
          .text_size(13)
          .child(ui::icon("shield-check", kRed, 15))
          .child(gui::div().flex_1().min_w(px(0)).child(t.verification_deadline_passed_public))
          .child(std::move(now)));
}

}  // namespace zuna::shell
