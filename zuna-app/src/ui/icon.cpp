/*
 * Maps an icon name to its SVG path and returns a fixed-size, tinted element.
 */
#include "zuna-app/src/ui/icon.hpp"

#include <string>

namespace zuna::ui {

gui::Svg icon(std::string_view name, gui::Hsla tint, float size) {
  return gui::svg()
      .path("icons/" + std::string(name) + ".svg")
      .size(gui::px(size))
      .flex_none()
      .text_color(tint);
}

}  // namespace zuna::ui
