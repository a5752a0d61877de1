// The account entry page: the whole window while the account cannot be used (the session is
// being checked, the person must sign in, is under 13, is suspended or banned, or a new account
// still has to be set up), with the device-code sign-in card in its right panel.
//
// Thread contract: UI thread. The views keep no state; clicks call the store or the platform.
//
// Decisions:
// - "si-legacy" has no action, so it is not drawn.
// - Cancelling a sign-in raises the attempt counter, so a late answer of the old attempt is
//   ignored.
// - The set-up form is a slot (`entry_slots().setup`, filled by `install_birth_date_form`).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"

namespace zuna::account {
struct AccountState;
}

namespace zuna::conta {

// The heading title size for a window `w` px wide (900 and above is wide).
float entry_title_size(float w);
// Eight characters as "ABCD-EFGH"; any other length unchanged.
std::string format_user_code(std::string_view code);
// "mailto:{address}?subject={subject}" with spaces as "%20" and "ã" as "%C3%A3".
std::string review_mail(bool english);
// The contact address of the texts' language.
std::string contact_address(bool english);
// The address "si-create" opens.
std::string web_app_address();

struct SignInChoice {
  std::optional<std::string> message;
  std::string label;
  ui::ButtonKind kind;
  bool operator==(const SignInChoice&) const = default;
};
SignInChoice sign_in_choice(const std::optional<std::string>& sign_in_error,
                            const std::optional<std::string>& session_code, bool english);
// Whether the copy feedback shows at `now` (a stamp later than now counts as copied).
bool code_copied(const std::optional<Instant>& copied_at, Instant now);

// Forgets the waiting device code; later answers of that attempt are ignored.
void cancel_sign_in(account::AccountState& s);

// The portrait behind a gate (this page, the onboarding), settling over 24 s on an ease-out. A
// paint-only motion: its steps, ten a second, repaint the portrait alone, and the views around
// it are kept. `place` gives the picture's box for the layer's bounds at eased progress `e`,
// worked out as the layout would have; `id` names the layer and keys the motion's start.
using PortraitPlace = std::function<gui::Bounds(gui::Bounds layer, float e)>;
gui::AnyElement settling_portrait(std::string id, gui::ImageSource portrait, PortraitPlace place);

// The entry page's glass card, its padded body as wide as the panel.
gui::Div account_card(gui::AnyElement child);

struct EntrySlots {
  std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)> setup;
};
EntrySlots& entry_slots();

gui::AnyElement SignInCodeView(Shell& shell, gui::Context<Shell>& cx);
gui::AnyElement AccountEntryPage(Shell& shell, uint8_t kind, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::conta
