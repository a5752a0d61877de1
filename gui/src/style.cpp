/*
 * Turns the optional text properties of nested elements into one complete style in two steps whose
 * order matters: a parent's values are first merged into the child, and only what is still unset
 * then takes a default.
 */
#include "gui/src/style.hpp"

namespace gui {

void TextStyle::inherit_into(TextStyle& c) const {
  auto take = [](auto& dst, const auto& src) {
    // Only an empty field is filled, so a child's size 12 stays under a parent's 16, and italic =
    // false survives a parent's true.
    if (!dst && src) dst = src;
  };
  take(c.family, family);
  take(c.size, size);
  take(c.weight, weight);
  take(c.italic, italic);
  take(c.line_height, line_height);
  take(c.letter_spacing_em, letter_spacing_em);
  take(c.color, color);
  take(c.align, align);
  take(c.nowrap, nowrap);
  take(c.truncate, truncate);
  take(c.line_clamp, line_clamp);
  take(c.uppercase, uppercase);
}

ResolvedTextStyle ResolvedTextStyle::from(const TextStyle& s) {
  // Starts from the member defaults. A new text property needs a line here and one in
  // inherit_into, or it silently stays at its default or stops being inherited.
  ResolvedTextStyle r;
  if (s.family) r.family = *s.family;
  if (s.size) r.size = *s.size;
  if (s.weight) r.weight = *s.weight;
  if (s.italic) r.italic = *s.italic;
  if (s.line_height) r.line_height = *s.line_height;
  if (s.letter_spacing_em) r.letter_spacing_em = *s.letter_spacing_em;
  if (s.color) r.color = *s.color;
  if (s.align) r.align = *s.align;
  if (s.nowrap) r.nowrap = *s.nowrap;
  if (s.truncate) r.truncate = *s.truncate;
  if (s.line_clamp) r.line_clamp = *s.line_clamp;
  if (s.uppercase) r.uppercase = *s.uppercase;
  return r;
}

}  // namespace gui
