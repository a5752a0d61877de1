// The report dialog: what is reported, one reason out of thirteen, optional details, "block
// them too" for a person, then the reference the server gave the report.
//
// Thread contract: UI thread.
//
// Decisions:
// - A report with a new reference starts with empty details: text written about one target
//   is never sent with a report about another.
// - A report that could not go out ("offline") shows the general failure text at once.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::conta {

// The reasons in display order.
const std::array<std::string_view, 13>& report_reasons();
// The error box's text for a failure code.
std::string report_error_text(std::string_view code, bool english);

// Empties the details, then drops the open report ("Cancel" and "Close").
void close_report(Shell& shell, gui::Context<Shell>& cx);

gui::AnyElement ReportDialog(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// Fills the overlay layer's report slot.
void install_report_dialog();

}  // namespace zuna::conta
