// The ads modal's list: the programme's introduction, the new-campaign button when the account
// may create one, the serving and audience notices, then the campaign cards or the empty state.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::modals {

// The grey notice row: an icon and a hint text that takes the rest of the width.
gui::Div ads_notice(std::string_view icon, std::string text);

// The list's column (the caller wraps it in its scroller).
gui::Div ads_list_body(Shell& shell, gui::Context<Shell>& cx);

}  // namespace zuna::modals
