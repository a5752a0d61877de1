// Text, layout and form builders: setting rows, titles, tags, fine print, notice boxes, big
// numbers, section labels, hints, field labels, labelled inputs, read-only fields, channel
// icons, the short link text and the disabled look. Styled from the palette and type scale.
#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"

namespace zuna::ui {

gui::Div setting_row(std::string title, std::optional<std::string> description, gui::AnyElement control);
// Weight and line height of a title of size s.
struct TitleMetrics {
  int weight;
  float line_height;
};
TitleMetrics title_metrics(float size);
gui::Div title(std::string text, float size);
// The text with "." appended when its last character is a letter or a digit (any script).
std::string with_full_stop(std::string_view text);
gui::Div tag(std::string text, std::optional<std::string_view> icon_name, bool active);
gui::Div fine_print(std::string text);
gui::Div notice_box(std::string text);
// Unit text size for a big number of size s: max(0.32 s, 14).
float stat_unit_size(float size);
gui::Div stat_number(std::string value, std::optional<std::string> unit, float size);

// Full Unicode upper-casing (ç -> Ç, ß -> SS).
std::string to_upper(std::string_view text);
gui::Div section_label(std::string text);
gui::Div display_title(std::string text, float size);
gui::Div hint_text(std::string text);
gui::Div field_label(std::string text);
// The label over a framed single-line input bound to `input`. The frame brightens while the
// input holds the window's focus: pass `w.focused_id()`, or nullopt when no window is known.
// Reads the input entity, so the calling view renders again when the input changes.
gui::Div labeled_input(std::string label, const gui::Entity<gui::TextInput>& input,
                       std::optional<uint64_t> focused, const gui::App& app);
gui::Div readonly_field(std::string label, std::string value);
gui::Div labeled_stat(std::string label, std::string value, std::string unit);
gui::Div setting_row_hint(std::string title, std::string hint, gui::AnyElement control);
gui::AnyElement channel_icon(std::string_view emoji, bool voice, gui::Hsla color, float size);
// At 40 % opacity with an arrow cursor and a layer that takes every mouse event when `flag`.
gui::Div disabled_if(gui::Div element, bool flag);

}  // namespace zuna::ui
