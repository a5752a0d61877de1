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

gui::Svg icon_inheriting(std::string_view name, float size) {
  return gui::svg().path("icons/" + std::string(name) + ".svg").size(gui::px(size)).flex_none();
}

}  // namespace zuna::ui
