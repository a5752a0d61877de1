// The settings Account page: the masked e-mail, the username with its change button and the
// live check's status, the signed-in devices with a sign-out for each other one, and signing
// out of this computer behind a question. The details are asked for once per opening.
//
// Thread contract: UI thread.
//
// Decision: an opening is told by the Shell's opening count (`Shell::modal_openings`), not by
// frames (a kept frame draws nothing); it also clears the username pre-fill mark, so each
// opening fills the field once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::conta {

// The slots of `AccountForms::flags` the page uses.
inline constexpr size_t kConfirmSignOutFlag = 1;
inline constexpr size_t kUsernamePrefilledFlag = 2;

// The username error's message ("taken" and any unknown code: someone has it).
std::string claim_error_text(std::string_view code, bool english);

struct UsernameStatus {
  std::string text;
  bool error = false;
  bool operator==(const UsernameStatus&) const = default;
};
// The status line under the username field, from the change request's state (none, "waiting"
// or its result) and the live check's ("checking" or its result).
std::optional<UsernameStatus> username_status(const std::optional<std::string>& change,
                                              const std::optional<std::string>& check, bool differs, bool english);

// A label with an optional grey value under it, and a trailing element at its own width.
gui::Div detail_row(std::string label, std::string value, gui::AnyElement trailing);

// What the page runs once per opening to ask for the details (tests count the calls).
std::function<void(Store&)>& details_request();

gui::AnyElement AccountPage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// What the page shows of the Shell: the typed username, the invite link's copy label at this
// instant, the page's flags (the settings modal's digest takes it).
uint64_t account_page_digest(const Shell& shell, const gui::App& app);

// Fills the settings Account slot.
void install_account_page();

}  // namespace zuna::conta
