// The set-up step of the account entry page: username, display name and, when the account asks
// for it, a date of birth, then Continue (or sign out instead).
//
// Thread contract: UI thread. The form keeps no state of its own: its inputs are the Shell's
// (`AccountForms::username_input`, `Shell::name_input`, the day and year of
// `AccountForms::birth_date_inputs`), the chosen month and whether the month list is open are two
// slots of `AccountForms::flags`; the check and the save are the store's.
//
// Decisions:
// - The Shell operations are free functions here, so the widely included shell header stays as
//   it is.
// - The date is needed when the account record is present and the account summary asks for it
//   (`precisa_nascimento`) or the record's age is "unknown".
// - Enter in the name field submits only while the set-up page is the one shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::conta {

// The slots of `AccountForms::flags` the form uses.
inline constexpr size_t kSetupMonthFlag = 4;        // 0 none, 1..12
inline constexpr size_t kSetupMonthOpenFlag = 5;    // the month list shows
inline constexpr size_t kSetupNameEnterFlag = 6;    // Enter in the name field is wired

// An unsigned 32-bit decimal with an optional leading "+"; none for anything else or overflow.
std::optional<uint32_t> parse_day_text(std::string_view text);
// A signed 32-bit decimal with an optional leading "+" or "-".
std::optional<int32_t> parse_year_text(std::string_view text);
// The date text of the three fields for a real date from 1900 up to today (local), else none.
std::optional<std::string> birth_date_of(std::string_view day, uint32_t month, std::string_view year, int64_t now_ms);
// Whether the account must give a date of birth.
bool needs_birth_date(const Store& store);

// What the form says under its fields.
struct SetupLines {
  std::optional<std::string> username_error, date_error, general_error, hint;
  bool operator==(const SetupLines&) const = default;
};
struct SetupFacts {
  std::optional<std::string> check;  // the store's username check: none, "checking", "available" or a code
  std::optional<std::pair<std::string, std::string>> error;  // the last failed save: field, code
  bool needs_date = false, has_date = false, name_empty = false, can_submit = false, saving = false;
};
SetupLines setup_lines(const SetupFacts& facts, bool english);

bool setup_can_submit(Shell& shell, gui::App& app);
std::optional<std::string> entered_birth_date(Shell& shell, gui::App& app);
// Sends the form when it may be sent, else does nothing.
void submit_birth_date(Shell& shell, gui::Context<Shell>& cx);

// A box filling its column around the input.
gui::Div date_input_box(const Input& input);
gui::AnyElement BirthDateForm(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// Fills the entry page's set-up slot and submits on Enter in the set-up inputs.
void install_birth_date_form();

}  // namespace zuna::conta
