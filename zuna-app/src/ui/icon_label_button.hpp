// A labelled button of the shared kinds with an icon before its label, in the kind's text colour.
#pragma once

#include <string>
#include <string_view>

#include "zuna-app/src/ui/controls.hpp"

namespace zuna::ui {

gui::Div icon_label_button(std::string id, ButtonKind kind, std::string_view icon_name, float icon_size,
                           std::string label);

}  // namespace zuna::ui
