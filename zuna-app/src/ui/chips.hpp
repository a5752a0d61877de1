// Tooltips, menu rows, round controls, profile badges, pills, chips, tags, the colour swatch
// and the typing dots. Callers attach the click handlers.
//
// Tooltips go into the element's tooltip slot (a later one replaces an earlier one); the layer
// builds the kit's `TipView` when the pointer rests on the element. It is not hoverable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"

namespace zuna::ui {

// The tip shown by `tooltip`, in the rich form of `tip_element` (tip_views.hpp).
struct TipView {
  std::string text;
  gui::AnyElement render(gui::Window& w, gui::Context<TipView>& cx);
};
// The text of the tooltip view built last on this thread (for tests and diagnostics).
std::optional<std::string> last_tooltip();
gui::Div tooltip(gui::Div element, std::string_view text);
gui::Div tooltip_owned(gui::Div element, std::string text);

gui::Div menu_item(std::string key, std::string_view icon_name, std::string label);
// kind 0: no fill, 1: danger at 20 %, 2: paper.
gui::Div round_control_button(std::string id, uint8_t kind, gui::AnyElement content, std::string tooltip_text);
// Empty (no space taken) for a kind other than "early", "host", "founder", "regular".
gui::Div profile_badge(std::string_view kind, bool english, bool compact, std::string id);
gui::Div pill(std::string text, bool highlighted);
gui::Div choice_chip(std::string id, std::string label, bool selected);
gui::Div chip(std::string id, std::string label, bool selected);
gui::Div people_limit_pill(std::string id, uint32_t limit, bool english);
gui::Div square_icon_button(std::string id, std::string_view icon_name, bool active);
std::vector<gui::AnyElement> topic_tags(const std::vector<std::string>& topics);
// Colours are 0xRRGGBB; a fourth byte is ignored.
std::vector<gui::AnyElement> color_tags(const std::vector<std::pair<std::string, uint32_t>>& tags);

struct Rgb8 {
  uint8_t r, g, b;
};
gui::Div color_swatch(std::string id, std::optional<Rgb8> color, bool selected, std::string_view tooltip);

// Bump of a typing dot at phase p: rises over 0.3, falls over 0.3, rests for 0.4.
float typing_bump(float phase);
// Phase of dot i for the clock phase of its key (0.15 of a cycle behind the previous dot).
float typing_phase(float clock_phase, unsigned index);
std::vector<gui::AnyElement> typing_dots(unsigned first, unsigned last_exclusive);

}  // namespace zuna::ui
