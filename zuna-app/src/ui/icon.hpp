// Icons of the embedded set ("icons/" + name + ".svg"), drawn as a single-colour mask.
// An unknown name still takes its square and draws nothing. Hover and group-hover refinements
// on the returned element recolour it.
#pragma once

#include <string_view>

#include "gui/src/element.hpp"

namespace zuna::ui {

gui::Svg icon(std::string_view name, gui::Hsla tint, float size);

}  // namespace zuna::ui
