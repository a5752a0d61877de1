// Image fills and the JSON list of texts.
#pragma once

#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-base/src/json/value.hpp"

namespace zuna::ui {

// Fills the parent, cropped to keep its aspect ratio.
gui::Img cover_image(gui::ImageSource src, gui::Corners radii);
// Grows around the parent's centre by `zoom`; radii only when it does not overflow (z <= 1.0001).
gui::Img zoomed_cover(gui::ImageSource src, gui::Corners radii, float zoom);
json::Value json_string_list(const std::vector<std::string>& texts);

}  // namespace zuna::ui
