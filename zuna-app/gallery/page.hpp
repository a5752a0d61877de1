// The kit gallery page: every builder of the kit in its states, on the product's dark ground.
#pragma once

#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"

namespace kit_gallery {

inline constexpr int kWidth = 1280, kHeight = 1500;
// Ids of the buttons that the screenshot shows hovered, one per kind.
inline constexpr const char* kHoverIds[] = {"hv-0", "hv-1", "hv-2", "hv-3", "hv-4"};
// The inputs the form fields edit, kept by the page's view across frames.
struct Inputs {
  gui::Entity<gui::TextInput> name, contact, birth;
};
Inputs make_inputs(gui::App& app);
// The id of an element inside the focused labelled input, for the screenshot's click.
inline constexpr const char* kFocusedInputId = "gal-li-name";
gui::AnyElement page(gui::Window& w, const Inputs& inputs);

}  // namespace kit_gallery
