// The kit gallery page: every builder of the kit in its states, on the product's dark ground.
#pragma once

#include "gui/src/element.hpp"

namespace kit_gallery {

inline constexpr int kWidth = 1280, kHeight = 1330;
// Ids of the buttons that the screenshot shows hovered, one per kind.
inline constexpr const char* kHoverIds[] = {"hv-0", "hv-1", "hv-2", "hv-3", "hv-4"};
gui::AnyElement page(gui::Window& w);

}  // namespace kit_gallery
