/*
 * Builds small styled element trees from strings and numbers. The builders stack: the labelled
 * forms put a field or section label over their content, titles take their metrics and full stop
 * from helpers, and the labelled stat reuses the number builder at size 28. Text is moved or
 * copied into the tree, so a built element doesn't lean on the caller's strings. Nothing here
 * keeps state between calls: focus and the disabled flag are read while building, so a change in
 * them shows only when the caller builds again.
 */
#include "zuna-app/src/ui/text.hpp"

#include <QString>

#include "gui/src/window.hpp"

#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {

using gui::px;

// The text column may shrink below its content (minimum width 0) while the control keeps its size,
// so a long description gives way instead of pushing the control out of the row.
gui::Div setting_row(std::string title_text, std::optional<std::string> description, gui::AnyElement control) {
  auto left = gui::div().flex_col().gap(px(2)).min_w(px(0))
                  .child(gui::div().text_size(14.5f).text_color(text_primary).child(std::move(title_text)));
  // Tests presence, not content: an empty string still adds a second line.
  if (description)
    left.child(gui::div().text_size(13).line_height(18).text_color(text_muted).child(std::move(*description)));
  return gui::div().flex_row().min_h(px(52)).py(px(8)).items_center().justify_between().gap(px(16))
      .child(std::move(left))
      .child(gui::div().flex_none().child(std::move(control)));
}

// Larger titles get relatively tighter lines and, from 28 up, the heavier weight. Size 20 gives
// 600 and 20 * 1.2 = 24; size 40 gives 700 and 40 * 1.05 = 42.
TitleMetrics title_metrics(float s) {
  float f = s >= 56 ? 0.98f : s >= 40 ? 1.05f : s >= 28 ? 1.12f : 1.2f;
  return {s >= 28 ? 700 : 600, s * f};
}

gui::Div title(std::string text, float s) {
  TitleMetrics m = title_metrics(s);
  return gui::div().text_size(s).font_weight(m.weight).line_height(m.line_height).text_color(text_primary)
      .child(with_full_stop(text));
}

std::string with_full_stop(std::string_view text) {
  std::string out(text);
  // back() below needs at least one character.
  if (text.empty()) return out;
  QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
  char32_t last = q.back().unicode();
  // A character beyond U+FFFF takes two UTF-16 units, and the last unit alone is a surrogate, not
  // a letter. Joining the pair lets letters of such scripts get their full stop too.
  if (q.size() >= 2 && q.back().isLowSurrogate() && q.at(q.size() - 2).isHighSurrogate())
    last = QChar::surrogateToUcs4(q.at(q.size() - 2), q.back());
  if (QChar::isLetterOrNumber(last)) out += '.';
  return out;
}

gui::Div tag(std::string text, std::optional<std::string_view> icon_name, bool active) {
  // One colour for both the text and the icon, so the two switch together with `active`.
  gui::Hsla fg = active ? lime : text_muted;
  auto d = gui::div().flex_row().flex_none().items_center().gap(px(5)).h(px(22)).px(px(8)).rounded_full()
               .text_size(11.5f).font_weight(500).bg(active ? lime.alpha(0.12f) : white_a(0.06f)).text_color(fg);
  if (icon_name) d.child(icon(*icon_name, fg, 12));
  return std::move(d).child(std::move(text));
}

gui::Div fine_print(std::string text) {
  return gui::div().text_size(12.5f).line_height(19).text_color(text_faint).child(std::move(text));
}

gui::Div notice_box(std::string text) {
  return gui::div().py(px(22)).px(px(16)).rounded(14).bg(field_fill).border_1().border_color(white_a(0.06f))
      .text_size(13.5f).text_color(text_muted).text_center().justify_center().child(std::move(text));
}

// The floor of 14 holds up to a size of 43.75: 28 gives 8.96, raised to 14, while 50 gives 16.
float stat_unit_size(float s) { return std::max(0.32f * s, 14.f); }

// The number's line is exactly as tall as its text size, so aligning the row at its end sets the
// unit near the foot of the digits.
gui::Div stat_number(std::string value, std::optional<std::string> unit, float s) {
  auto d = gui::div().flex_row().items_end().gap(px(4))
               .child(gui::div().text_size(s).font_weight(700).line_height(s).text_color(white_a(0.96f))
                          .child(std::move(value)));
  if (unit) {
    float u = stat_unit_size(s);
    d.child(gui::div().text_size(u).line_height(1.4f * u).text_color(white_a(0.58f)).child(std::move(*unit)));
  }
  return d;
}

// Goes through QString because case mapping works on characters, not UTF-8 bytes. The length can
// change, so offsets into the input don't carry over to the result.
std::string to_upper(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toStdString();
}

gui::Div section_label(std::string text) {
  return gui::div().text_size(11.5f).font_weight(600).text_color(text_faint).letter_spacing(0.08f)
      .whitespace_nowrap().child(to_upper(text));
}

// Unlike title(), adds no full stop and keeps weight 700 and the line factor 1.04 at every size.
gui::Div display_title(std::string text, float s) {
  return gui::div().text_size(s).font_weight(700).line_height(1.04f * s).text_color(text_primary)
      .child(std::move(text));
}

gui::Div hint_text(std::string text) { return fine_print(std::move(text)); }

gui::Div field_label(std::string text) {
  return gui::div().text_size(12.5f).font_weight(500).text_color(text_muted).mb(px(8)).child(std::move(text));
}

// With no focused id the frame keeps its dim 10 % border.
gui::Div labeled_input(std::string label, const gui::Entity<gui::TextInput>& input,
                       std::optional<uint64_t> focused, const gui::App&) {
  // The focus handle never changes: peeked, so a caret blink renders the input alone.
  bool has_focus = focused && *focused == input.peek().focus_handle().id();
  return gui::div().flex_col().mb(px(18)).child(field_label(std::move(label)))
      .child(gui::div().flex_row().items_center().h(px(42)).px(px(14)).rounded(12).bg(field_fill).border_1()
                 .border_color(white_a(has_focus ? 0.28f : 0.10f)).child(gui::view(input)));
}

gui::Div readonly_field(std::string label, std::string value) {
  return gui::div().flex_col().child(field_label(std::move(label)))
      .child(gui::div().py(px(10)).px(px(12)).rounded(10).bg(white_a(0.04f)).border_1()
                 .border_color(white_a(0.14f)).text_size(12.5f).font_family("Geist Mono")
                 .text_color(text_primary).child(std::move(value)));
}

gui::Div labeled_stat(std::string label, std::string value, std::string unit) {
  std::optional<std::string> u;
  // An empty unit becomes nullopt, so stat_number adds no blank second element after the gap.
  if (!unit.empty()) u = std::move(unit);
  return gui::div().flex_col().gap(px(6)).child(section_label(std::move(label)))
      .child(stat_number(std::move(value), std::move(u), 28));
}

// Unlike setting_row, the hint line is added even when empty, and the row draws its own bottom
// border.
gui::Div setting_row_hint(std::string title_text, std::string hint, gui::AnyElement control) {
  return gui::div().flex_row().items_center().gap(px(14)).min_h(px(52)).py(px(10)).border_b(1)
      .border_color(white_a(0.06f))
      .child(gui::div().flex_col().flex_1().min_w(px(0))
                 .child(gui::div().font_weight(500).child(std::move(title_text)))
                 .child(gui::div().text_size(12.5f).text_color(text_faint).child(std::move(hint))))
      .child(gui::div().flex_none().child(std::move(control)));
}

// A non-empty emoji wins over `voice`, and `color` is not applied to it. At size 16 the emoji gets
// an 18 px box, text size 15 and line height 18.
gui::AnyElement channel_icon(std::string_view emoji, bool voice, gui::Hsla color, float size) {
  if (!emoji.empty())
    return gui::div().size(px(size + 2)).flex().items_center().justify_center().flex_none()
        .text_size(size - 1).line_height(size + 2).child(std::string(emoji));
  return icon(voice ? "volume-2" : "hash", color, size);
}

// The cover is added as the last child so that it lies over the children already there. Call this
// after the element is complete: a child added to the result would come after the cover.
gui::Div disabled_if(gui::Div element, bool flag) {
  if (!flag) return element;
  return std::move(element).opacity(0.4f).cursor(gui::Cursor::Arrow)
      .child(gui::div().absolute().top(px(0)).left(px(0)).size_full().occlude().cursor(gui::Cursor::Arrow)
                 .on_any_mouse_down([](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                 .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); }));
}

}  // namespace zuna::ui
