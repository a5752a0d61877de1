// Icons of the embedded set ("icons/" + name + ".svg"), drawn as a single-colour mask.
// An unknown name still takes its square and draws nothing.
#pragma once

#include <string_view>

#include "gui/src/element.hpp"

namespace zuna::ui {

gui::Svg icon(std::string_view name, gui::Hsla tint, float size);
// The same icon taking the text colour of its enclosing box, so a group-hover style on that box
// recolours it.
gui::Svg icon_inheriting(std::string_view name, float size);

}  // namespace zuna::ui
