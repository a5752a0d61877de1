// Style: one plain struct holding every property an element can carry, and StyleMethods<D>,
// the builder vocabulary shared by elements and by refinement callbacks (hover, active,
// group hover). Each builder exists for lvalues (returns D&) and temporaries (returns D&&), so
// both `gui::div().w(84).h_full()` chains and `auto d = gui::div(); d.p(4);` read naturally.
//
// Decisions:
// - Lengths are px, percent of the containing box, or auto. Sizes are border-box (padding and
//   border inside the width), as every view in the product assumes.
// - Text properties are optional and inherited down the tree, so a hover style on a tile that
//   sets the text colour recolours the label and the icon inside it.
// - Percent padding and margins resolve against the containing box's width (CSS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/color.hpp"
#include "gui/src/geometry.hpp"

namespace gui {

// A default Length is auto, not zero, so a field meant to start at zero has to say px(0). Equality
// compares kind and value together: px(0) and auto differ though both hold 0.
struct Length {
  enum class Kind : uint8_t { Auto, Px, Percent };
  Kind kind = Kind::Auto;
  float value = 0;  // px, or a fraction (0.5 = 50 %)

  constexpr Length() = default;
  // Implicit, so a builder taking a Length accepts a bare number: w(84) stores 84 px. With both a
  // float and an int overload, a double fits neither better, so 4.5 is ambiguous and has to be
  // written 4.5f.
  constexpr Length(float px) : kind(Kind::Px), value(px) {}  // NOLINT: plain numbers are px
  constexpr Length(int px) : kind(Kind::Px), value(float(px)) {}  // NOLINT
  constexpr Length(Kind k, float v) : kind(k), value(v) {}
  bool is_auto() const { return kind == Kind::Auto; }
  // Resolved against `base` (nullopt when percent of an unknown base, or auto).
  std::optional<float> resolve(std::optional<float> base) const {
    // Px ignores the base, so it resolves even where the containing size is unknown. Percent 0.25
    // of a base of 200 gives 50, and of a base of 0 gives 0, which counts as resolved. Auto ends
    // in the same nullopt as a percent without a base; a caller that must tell them apart asks
    // is_auto().
    if (kind == Kind::Px) return value;
    if (kind == Kind::Percent && base) return value * *base;
    return std::nullopt;
  }
  // The fallback stands in for auto and for a percent without a base, but a length that resolves
  // to 0 is kept: with fallback 10, px(0) gives 0 and auto gives 10.
  float resolve_or(std::optional<float> base, float fallback) const {
    return resolve(base).value_or(fallback);
  }
  friend bool operator==(Length, Length) = default;
};

// Inside StyleMethods the member px (horizontal padding) hides this function, which is why flex_1
// spells it ::gui::px(0). The free relative() below is hidden there in the same way.
constexpr Length px(float v) { return {Length::Kind::Px, v}; }
// The division is done here so that resolve() only multiplies: pct(50) and relative(0.5f) are the
// same Length, both holding 0.5.
constexpr Length pct(float percent) { return {Length::Kind::Percent, percent / 100.f}; }
constexpr Length relative(float fraction) { return {Length::Kind::Percent, fraction}; }
constexpr Length auto_len() { return {}; }

// None replaces the display kind instead of sitting beside it, so a later flex() or grid() on the
// same style undoes hidden().
enum class Display : uint8_t { Flex, Grid, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap };
enum class Align : uint8_t { Start, End, Center, Baseline, Stretch };
enum class Justify : uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignContent : uint8_t { Start, End, Center, Stretch, SpaceBetween, SpaceAround };
// Held for x and y separately: overflow_y_scroll() leaves x as it was, while overflow_hidden() and
// overflow_scroll() write both.
enum class Overflow : uint8_t { Visible, Hidden, Scroll };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class Cursor : uint8_t {
  Arrow, PointingHand, IBeam, OpenHand, ClosedHand, ResizeLeftRight, ResizeUpDown, Crosshair,
  NotAllowed
};

struct LineHeight {
  bool is_factor = true;
  float value = 1.3f;
  float resolve(float font_size) const { return is_factor ? value * font_size : value; }
  friend bool operator==(LineHeight, LineHeight) = default;
};

struct GradientStop {
  Hsla color;
  float position;  // 0..1 along the gradient line
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearGradient {
  float angle_deg = 180;  // CSS convention: 0 points up, 90 right, 180 down
  std::vector<GradientStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Equality compares the colour even when a gradient hides it. bg(LinearGradient) stores
// transparent() as the colour, so equal gradients set that way give equal fills.
struct Fill {
  Hsla color;                             // used when no gradient
  std::optional<LinearGradient> gradient;
  friend bool operator==(const Fill&, const Fill&) = default;
};

// With angle 180 `from` is at the top and `to` at the bottom; with 90 they run from left to right.
// More than two stops need a LinearGradient filled in directly.
inline LinearGradient linear_gradient(float angle_deg, Hsla from, Hsla to) {
  return {angle_deg, {{from, 0}, {to, 1}}};
}

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
  bool inset = false;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// Inherited text properties; unset fields take the parent's value.
struct TextStyle {
  // Unset and set to the default are different states in all these fields: italic = false stops a
  // parent's true from coming down, an empty optional lets it through. A setter can therefore
  // override an inherited value but not return the field to inheriting.
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<int> weight;
  std::optional<bool> italic;
  std::optional<LineHeight> line_height;
  std::optional<float> letter_spacing_em;
  std::optional<Hsla> color;
  std::optional<TextAlign> align;
  std::optional<bool> nowrap;
  std::optional<bool> truncate;
  // line_clamp(n) sets truncate as well but leaves nowrap alone, since text has to wrap to fill n
  // lines. truncate() sets nowrap too, for a single line.
  std::optional<int> line_clamp;
  std::optional<bool> uppercase;
  void inherit_into(TextStyle& child) const;  // fills child's unset fields from this
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Fully resolved text style as the text system sees it.
struct ResolvedTextStyle {
  // These initializers are the values a property gets when neither the element nor anything it
  // inherits from set it; changing one changes all text that leaves that property unset.
  std::string family = "Geist";
  float size = 14;
  int weight = 400;
  bool italic = false;
  LineHeight line_height{};
  float letter_spacing_em = 0;
  Hsla color = white();
  TextAlign align = TextAlign::Left;
  bool nowrap = false;
  bool truncate = false;
  int line_clamp = 0;  // 0: no clamp
  bool uppercase = false;
  static ResolvedTextStyle from(const TextStyle& s);
  friend bool operator==(const ResolvedTextStyle&, const ResolvedTextStyle&) = default;
};

// An element starts as a visible flex row of auto size that may shrink but does not grow. Only the
// optional fields record whether they were set; for the others a default and a deliberate choice
// look the same, so a refinement has to edit a copy of the base style and cannot be merged from a
// blank one.
struct Style {
  Display display = Display::Flex;
  bool visible = true;
  Position position = Position::Relative;
  Edges<Length> inset{};  // auto on every side
  // All six start as auto, so resolve() gives nullopt for them whatever the base: no size and no
  // bound has been asked for.
  Length width, height, min_width, min_height, max_width, max_height;
  std::optional<float> aspect_ratio;  // width / height
  // The zeros are spelled out because a default Length is auto, and an auto margin is a request of
  // its own (mx_auto() makes one), not the absence of a margin.
  Edges<Length> margin{px(0), px(0), px(0), px(0)};
  Edges<Length> padding{px(0), px(0), px(0), px(0)};
  Edges<float> border{};
  Hsla border_color = transparent();
  bool border_dashed = false;
  Corners radius{};
  Length gap_x = px(0), gap_y = px(0);
  FlexDirection direction = FlexDirection::Row;
  FlexWrap wrap = FlexWrap::NoWrap;
  // As in CSS, items may shrink unless told otherwise; flex_shrink_0() and flex_none() turn that
  // off.
  float grow = 0, shrink = 1;
  // Auto by default. flex_1() sets 0 px and flex_auto() sets auto, both with grow 1: by the CSS
  // rules the first shares out the whole space and the second only what is left after the items'
  // own sizes.
  Length basis;
  // Empty means nothing was chosen, so an item without align_self can be told from one that asks
  // for Stretch.
  std::optional<Align> align_items, align_self;
  std::optional<AlignContent> align_content;
  std::optional<Justify> justify;
  // grid() switches the display and leaves this count alone; grid_cols(n) sets both, so that one
  // call is enough.
  int grid_cols = 0;
  int col_span = 1;
  Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
  // Both bg overloads replace the whole Fill, so a plain colour set after a gradient drops the
  // gradient.
  std::optional<Fill> background;
  // shadow() appends and shadows() replaces the list, so shadow(a).shadow(b) keeps both in call
  // order, while a refinement calling shadow() adds to the shadows already in the style it edits.
  std::vector<BoxShadow> shadows;
  std::optional<float> backdrop_blur;  // blur radius; corners from `radius`
  float opacity = 1;
  float rotation_deg = 0;
  std::optional<Cursor> cursor;
  // Every property starts unset, so an element that sets none takes its parent's text style
  // unchanged through inherit_into.
  TextStyle text;
};

// Writes each setter twice, so a chain on a temporary stays an rvalue and its result can be moved
// from. The D&& still refers to that temporary: `auto d = gui::div().p(4)` makes an object of its
// own, while `auto&& d` would dangle after the statement. The parameters come in their own
// parentheses and the body is variadic because a comma in either, as in Fill{c, std::nullopt},
// would otherwise split the macro's arguments. The body may hold several statements and reaches
// the style as `s`.
#define GUI_STYLE_SETTER(name, params, ...)                \
  D& name params& {                                         \
    [[maybe_unused]] Style& s = this->style_ref();          \
    __VA_ARGS__;                                            \
    return static_cast<D&>(*this);                          \
  }                                                         \
  D&& name params&& {                                       \
    [[maybe_unused]] Style& s = this->style_ref();          \
    __VA_ARGS__;                                            \
    return static_cast<D&&>(*this);                         \
  }

// Setters write straight into the style, so the last call on a field wins: p(4).px(8) gives 8 at
// the sides and 4 above and below, px(8).p(4) gives 4 all round. Related setters differ in reach:
// flex_row() and flex_col() also set the display, the reverse ones only the direction, so after
// grid() or hidden() those leave the display as it is. invisible() clears a flag apart from the
// display, so flex() does not undo it; visible() does.
template <class D>
class StyleMethods {
 public:
  // sizes
  GUI_STYLE_SETTER(w, (Length v), s.width = v)
  GUI_STYLE_SETTER(h, (Length v), s.height = v)
  GUI_STYLE_SETTER(size, (Length v), s.width = v; s.height = v)
  GUI_STYLE_SETTER(size, (Length w, Length h), s.width = w; s.height = h)
  GUI_STYLE_SETTER(w_full, (), s.width = pct(100))
  GUI_STYLE_SETTER(h_full, (), s.height = pct(100))
  GUI_STYLE_SETTER(size_full, (), s.width = pct(100); s.height = pct(100))
  GUI_STYLE_SETTER(w_auto, (), s.width = Length())
  GUI_STYLE_SETTER(h_auto, (), s.height = Length())
  GUI_STYLE_SETTER(min_w, (Length v), s.min_width = v)
  GUI_STYLE_SETTER(min_h, (Length v), s.min_height = v)
  GUI_STYLE_SETTER(max_w, (Length v), s.max_width = v)
  GUI_STYLE_SETTER(max_h, (Length v), s.max_height = v)
  GUI_STYLE_SETTER(aspect_ratio, (float r), s.aspect_ratio = r)
  GUI_STYLE_SETTER(aspect_square, (), s.aspect_ratio = 1.f)
  // padding
  GUI_STYLE_SETTER(p, (Length v), s.padding = Edges<Length>::all(v))
  GUI_STYLE_SETTER(px, (Length v), s.padding.left = v; s.padding.right = v)
  GUI_STYLE_SETTER(py, (Length v), s.padding.top = v; s.padding.bottom = v)
  GUI_STYLE_SETTER(pt, (Length v), s.padding.top = v)
  GUI_STYLE_SETTER(pr, (Length v), s.padding.right = v)
  GUI_STYLE_SETTER(pb, (Length v), s.padding.bottom = v)
  GUI_STYLE_SETTER(pl, (Length v), s.padding.left = v)
  // margin (negative and auto allowed)
  GUI_STYLE_SETTER(m, (Length v), s.margin = Edges<Length>::all(v))
  GUI_STYLE_SETTER(mx, (Length v), s.margin.left = v; s.margin.right = v)
  GUI_STYLE_SETTER(my, (Length v), s.margin.top = v; s.margin.bottom = v)
  GUI_STYLE_SETTER(mt, (Length v), s.margin.top = v)
  GUI_STYLE_SETTER(mr, (Length v), s.margin.right = v)
  GUI_STYLE_SETTER(mb, (Length v), s.margin.bottom = v)
  GUI_STYLE_SETTER(ml, (Length v), s.margin.left = v)
  GUI_STYLE_SETTER(mx_auto, (), s.margin.left = Length(); s.margin.right = Length())
  // gaps
  GUI_STYLE_SETTER(gap, (Length v), s.gap_x = v; s.gap_y = v)
  GUI_STYLE_SETTER(gap_x, (Length v), s.gap_x = v)
  GUI_STYLE_SETTER(gap_y, (Length v), s.gap_y = v)
  // flex container
  GUI_STYLE_SETTER(flex, (), s.display = Display::Flex)
  GUI_STYLE_SETTER(flex_row, (), s.display = Display::Flex; s.direction = FlexDirection::Row)
  GUI_STYLE_SETTER(flex_col, (), s.display = Display::Flex; s.direction = FlexDirection::Column)
  GUI_STYLE_SETTER(flex_row_reverse, (), s.direction = FlexDirection::RowReverse)
  GUI_STYLE_SETTER(flex_col_reverse, (), s.direction = FlexDirection::ColumnReverse)
  GUI_STYLE_SETTER(flex_wrap, (), s.wrap = FlexWrap::Wrap)
  GUI_STYLE_SETTER(flex_nowrap, (), s.wrap = FlexWrap::NoWrap)
  // flex item
  GUI_STYLE_SETTER(flex_grow, (float v = 1), s.grow = v)
  GUI_STYLE_SETTER(flex_shrink, (float v = 1), s.shrink = v)
  GUI_STYLE_SETTER(flex_shrink_0, (), s.shrink = 0)
  GUI_STYLE_SETTER(flex_basis, (Length v), s.basis = v)
  GUI_STYLE_SETTER(flex_1, (), s.grow = 1; s.shrink = 1; s.basis = ::gui::px(0))
  GUI_STYLE_SETTER(flex_auto, (), s.grow = 1; s.shrink = 1; s.basis = Length())
  GUI_STYLE_SETTER(flex_none, (), s.grow = 0; s.shrink = 0)
  GUI_STYLE_SETTER(items_start, (), s.align_items = Align::Start)
  GUI_STYLE_SETTER(items_end, (), s.align_items = Align::End)
  GUI_STYLE_SETTER(items_center, (), s.align_items = Align::Center)
  GUI_STYLE_SETTER(items_baseline, (), s.align_items = Align::Baseline)
  GUI_STYLE_SETTER(items_stretch, (), s.align_items = Align::Stretch)
  GUI_STYLE_SETTER(self_start, (), s.align_self = Align::Start)
  GUI_STYLE_SETTER(self_end, (), s.align_self = Align::End)
  GUI_STYLE_SETTER(self_center, (), s.align_self = Align::Center)
  GUI_STYLE_SETTER(self_baseline, (), s.align_self = Align::Baseline)
  GUI_STYLE_SETTER(self_stretch, (), s.align_self = Align::Stretch)
  GUI_STYLE_SETTER(justify_start, (), s.justify = Justify::Start)
  GUI_STYLE_SETTER(justify_end, (), s.justify = Justify::End)
  GUI_STYLE_SETTER(justify_center, (), s.justify = Justify::Center)
  GUI_STYLE_SETTER(justify_between, (), s.justify = Justify::SpaceBetween)
  GUI_STYLE_SETTER(justify_around, (), s.justify = Justify::SpaceAround)
  GUI_STYLE_SETTER(justify_evenly, (), s.justify = Justify::SpaceEvenly)
  GUI_STYLE_SETTER(content_start, (), s.align_content = AlignContent::Start)
  GUI_STYLE_SETTER(content_end, (), s.align_content = AlignContent::End)
  GUI_STYLE_SETTER(content_center, (), s.align_content = AlignContent::Center)
  GUI_STYLE_SETTER(content_stretch, (), s.align_content = AlignContent::Stretch)
  GUI_STYLE_SETTER(content_between, (), s.align_content = AlignContent::SpaceBetween)
  GUI_STYLE_SETTER(content_around, (), s.align_content = AlignContent::SpaceAround)
  // grid: N equal columns, items spanning columns
  GUI_STYLE_SETTER(grid, (), s.display = Display::Grid)
  GUI_STYLE_SETTER(grid_cols, (int n), s.display = Display::Grid; s.grid_cols = n)
  GUI_STYLE_SETTER(col_span, (int n), s.col_span = n)
  // positioning
  GUI_STYLE_SETTER(relative, (), s.position = Position::Relative)
  GUI_STYLE_SETTER(absolute, (), s.position = Position::Absolute)
  GUI_STYLE_SETTER(top, (Length v), s.inset.top = v)
  GUI_STYLE_SETTER(right, (Length v), s.inset.right = v)
  GUI_STYLE_SETTER(bottom, (Length v), s.inset.bottom = v)
  GUI_STYLE_SETTER(left, (Length v), s.inset.left = v)
  GUI_STYLE_SETTER(inset, (Length v), s.inset = Edges<Length>::all(v))
  GUI_STYLE_SETTER(hidden, (), s.display = Display::None)
  GUI_STYLE_SETTER(invisible, (), s.visible = false)
  GUI_STYLE_SETTER(visible, (bool v = true), s.visible = v)
  // overflow
  GUI_STYLE_SETTER(overflow_hidden, (), s.overflow_x = s.overflow_y = Overflow::Hidden)
  GUI_STYLE_SETTER(overflow_x_hidden, (), s.overflow_x = Overflow::Hidden)
  GUI_STYLE_SETTER(overflow_y_hidden, (), s.overflow_y = Overflow::Hidden)
  GUI_STYLE_SETTER(overflow_scroll, (), s.overflow_x = s.overflow_y = Overflow::Scroll)
  GUI_STYLE_SETTER(overflow_x_scroll, (), s.overflow_x = Overflow::Scroll)
  GUI_STYLE_SETTER(overflow_y_scroll, (), s.overflow_y = Overflow::Scroll)
  // paint
  GUI_STYLE_SETTER(bg, (Hsla c), s.background = Fill{c, std::nullopt})
  GUI_STYLE_SETTER(bg, (LinearGradient g), s.background = Fill{transparent(), std::move(g)})
  GUI_STYLE_SETTER(border, (float w), s.border = Edges<float>::all(w))
  GUI_STYLE_SETTER(border_1, (), s.border = Edges<float>::all(1))
  GUI_STYLE_SETTER(border_t, (float w), s.border.top = w)
  GUI_STYLE_SETTER(border_r, (float w), s.border.right = w)
  GUI_STYLE_SETTER(border_b, (float w), s.border.bottom = w)
  GUI_STYLE_SETTER(border_l, (float w), s.border.left = w)
  GUI_STYLE_SETTER(border_color, (Hsla c), s.border_color = c)
  GUI_STYLE_SETTER(border_dashed, (), s.border_dashed = true)
  GUI_STYLE_SETTER(rounded, (float r), s.radius = Corners::all(r))
  GUI_STYLE_SETTER(rounded_full, (), s.radius = Corners::all(9999))
  GUI_STYLE_SETTER(rounded_tl, (float r), s.radius.top_left = r)
  GUI_STYLE_SETTER(rounded_tr, (float r), s.radius.top_right = r)
  GUI_STYLE_SETTER(rounded_br, (float r), s.radius.bottom_right = r)
  GUI_STYLE_SETTER(rounded_bl, (float r), s.radius.bottom_left = r)
  GUI_STYLE_SETTER(rounded_t, (float r), s.radius.top_left = s.radius.top_right = r)
  GUI_STYLE_SETTER(rounded_b, (float r), s.radius.bottom_left = s.radius.bottom_right = r)
  GUI_STYLE_SETTER(rounded_l, (float r), s.radius.top_left = s.radius.bottom_left = r)
  GUI_STYLE_SETTER(rounded_r, (float r), s.radius.top_right = s.radius.bottom_right = r)
  GUI_STYLE_SETTER(shadow, (BoxShadow b), s.shadows.push_back(b))
  GUI_STYLE_SETTER(shadows, (std::vector<BoxShadow> v), s.shadows = std::move(v))
  GUI_STYLE_SETTER(backdrop_blur, (float radius), s.backdrop_blur = radius)
  GUI_STYLE_SETTER(opacity, (float v), s.opacity = v)
  GUI_STYLE_SETTER(rotate, (float deg), s.rotation_deg = deg)
  GUI_STYLE_SETTER(cursor, (Cursor c), s.cursor = c)
  GUI_STYLE_SETTER(cursor_pointer, (), s.cursor = Cursor::PointingHand)
  // text (inherited)
  GUI_STYLE_SETTER(font_family, (std::string f), s.text.family = std::move(f))
  GUI_STYLE_SETTER(text_size, (float v), s.text.size = v)
  GUI_STYLE_SETTER(font_weight, (int v), s.text.weight = v)
  GUI_STYLE_SETTER(italic, (bool v = true), s.text.italic = v)
  GUI_STYLE_SETTER(line_height, (float px_value), s.text.line_height = LineHeight{false, px_value})
  GUI_STYLE_SETTER(line_height_factor, (float f), s.text.line_height = LineHeight{true, f})
  GUI_STYLE_SETTER(letter_spacing, (float em), s.text.letter_spacing_em = em)
  GUI_STYLE_SETTER(text_color, (Hsla c), s.text.color = c)
  GUI_STYLE_SETTER(text_left, (), s.text.align = TextAlign::Left)
  GUI_STYLE_SETTER(text_center, (), s.text.align = TextAlign::Center)
  GUI_STYLE_SETTER(text_right, (), s.text.align = TextAlign::Right)
  GUI_STYLE_SETTER(whitespace_nowrap, (), s.text.nowrap = true)
  GUI_STYLE_SETTER(truncate, (), s.text.nowrap = true; s.text.truncate = true)
  GUI_STYLE_SETTER(line_clamp, (int n), s.text.line_clamp = n; s.text.truncate = true)
  GUI_STYLE_SETTER(uppercase, (), s.text.uppercase = true)

 protected:
  // D must name itself as the template argument and offer a style() this base can call. The cast
  // is unchecked: deriving some other class from StyleMethods<D> would be undefined behaviour. No
  // virtual call is involved, and the base holds no Style of its own.
  Style& style_ref() { return static_cast<D*>(this)->style(); }
};

// A refinement callback edits a copy of the base style: `.hover([](gui::StyleEdit& s) {...})`.
class StyleEdit : public StyleMethods<StyleEdit> {
 public:
  // Only the address is kept, so the setters change `s` itself and it has to outlive this object.
  // The copy that protects the base style must be made by whoever constructs the StyleEdit.
  explicit StyleEdit(Style& s) : s_(&s) {}
  // Called by style_ref() in the base, which is no friend of this class, so it has to stay public.
  Style& style() { return *s_; }

 private:
  Style* s_;
};

}  // namespace gui
