/*
 * Carries each element through three passes over the tree: request_layout resolves its style for
 * this frame and adds a layout node, prepaint reads the solved bounds back and places hit areas,
 * and paint emits primitives. Each pass leaves its results in members that the next one reads (the
 * effective style, the layout id, the bounds, the shaped text), so the passes must run in that
 * order, with layout solved between the first two. The window carries what crosses elements: the
 * identity, text style, clip and opacity stacks, whose pushes and pops must balance, and the
 * scroll offsets that outlive a frame.
 */
#include "gui/src/element.hpp"
#include "gui/src/image_decode.hpp"

#include <QBuffer>
#include <QImageReader>

#include <bit>
#include <cmath>
#include <cstdint>

#include "gui/src/paint_motion.hpp"
#include "gui/src/retained.hpp"
#include "gui/src/window.hpp"

namespace gui {
namespace {

// One default box style shared by the layout nodes of Text leaves: their looks come from the
// inherited text style, not from a box style.
const Style& leaf_style() {
  static const Style s;
  return s;
}

}  // namespace

AnyElement::AnyElement(std::string text) : p_(std::make_unique<Text>(std::move(text))) {}
// `text` must not be null, since a std::string is built straight from it.
AnyElement::AnyElement(const char* text) : p_(std::make_unique<Text>(std::string(text))) {}
AnyElement::AnyElement(std::string_view text) : p_(std::make_unique<Text>(std::string(text))) {}
AnyElement::AnyElement(AnyView view) : p_(std::make_unique<detail::ViewElement>(std::move(view))) {}

// An empty view renders to an empty element, which Div::child then leaves out.
AnyElement AnyView::render(Window& w, App& app) const {
  if (!render_) return {};
  return render_(w, app);
}

std::string element_id(std::string_view prefix, uint64_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Div

LayoutId Div::request_layout(Window& w) {
  // Comes first because the hover and press lookups below need the identity. Children enter theirs
  // before the matching exit_element, which nests them under this one.
  gid_ = w.enter_element(id_ ? &*id_ : nullptr);
  bool refined = false;
  // The first refinement copies style_ into resolved_ (its allocation is reused), later ones edit
  // that copy, so style_ stays as built and the refinements of one frame do not leak into the
  // next.
  auto refine = [&](const Refine& f) {
    if (!refined) {
      if (resolved_) *resolved_ = style_;
      else resolved_ = std::make_unique<Style>(style_);
      refined = true;
    }
    StyleEdit edit(*resolved_);
    f(edit);
  };
  // Refinements stack in this order: hover, group hover, active, group active, drag over. Where
  // two set the same field the later one wins, so a pressed look overrides a hovered one.
  if (!hover_.empty() && w.is_hovered(gid_))
    for (auto& f : hover_) refine(f);
  for (auto& [g, f] : group_hover_)
    if (w.group_hovered(g)) refine(f);
  if (!active_.empty() && w.is_active(gid_))
    for (auto& f : active_) refine(f);
  for (auto& [g, f] : group_active_)
    if (w.group_active(g)) refine(f);
  if (!drag_over_.empty() && w.is_hovered(gid_))
    if (auto t = w.active_drag_type())
      for (auto& [type, f] : drag_over_)
        if (type == *t) refine(f);
  // Must be set on each layout: eff_ is a plain pointer that a builder's move copies as it is, so
  // until here it may still point into the Div that was moved from.
  eff_ = refined ? resolved_.get() : &style_;

  // Most boxes set no text style: their children inherit the enclosing one as it is.
  static const TextStyle kInherit;
  const bool own_text = !(eff_->text == kInherit);
  // Pushed before the children request layout, because Text and Svg read the enclosing text style
  // there. The pop below must use the same condition.
  if (own_text) {
    TextStyle t = eff_->text;
    w.text_style().inherit_into(t);
    w.push_text_style(std::move(t));
  }
  // Up to 16 child ids stay on the stack, 17 or more go to the vector. `kids` only views one of
  // the two, so both are declared outside the branch and live until the add call.
  LayoutId local[16];
  std::vector<LayoutId> many;
  std::span<const LayoutId> kids;
  if (children_.size() <= 16) {
    for (size_t i = 0; i < children_.size(); ++i) local[i] = children_[i]->request_layout(w);
    kids = {local, children_.size()};
  } else {
    many.reserve(children_.size());
    for (auto& c : children_) many.push_back(c->request_layout(w));
    kids = many;
  }
  if (own_text) w.pop_text_style();
  lid_ = w.layout_engine().add(*eff_, kids);
  // A childless box that leaves nothing of its place in the frame (no primitive, hit area, id,
  // focus or state its bounds reach: see prepaint and paint) may move inside a kept view.
  if (detail::MotionFrame& f = detail::motion_frame(&w); f.marking_inert && children_.empty()) {
    const Style& s = *eff_;
    const bool border = s.border.top > 0 || s.border.right > 0 || s.border.bottom > 0 || s.border.left > 0;
    // A style field or listener that makes a childless box draw, catch the pointer or record its
    // bounds has to be tested here too, or a kept view would treat that box as free to move.
    if (!s.background && !border && s.shadows.empty() && !s.backdrop_blur && !s.cursor &&
        s.overflow_x == Overflow::Visible && s.overflow_y == Overflow::Visible && !id_ && (!l_ || l_->empty()) &&
        hover_.empty() && active_.empty() && group_hover_.empty() && group_active_.empty() && drag_over_.empty() &&
        group_.empty() && !focus_ && key_context_.empty() && !tooltip_ && !drag_ && drops_.empty() && !occlude_) {
      // Indexed by layout id; the ids skipped over stay 0, not inert. With size 3 and id 5 it
      // grows to 6: entries 3 and 4 are 0, entry 5 becomes 1.
      if (f.inert.size() <= lid_) f.inert.resize(lid_ + 1, 0);
      f.inert[lid_] = 1;
    }
  }
  w.exit_element();
  return lid_;
}

void Div::prepaint(Window& w, Point parent_origin) {
  const Style& s = *eff_;
  Bounds b = w.layout_engine().bounds(lid_);
  // Layout bounds are relative to the parent; adding its origin, scroll already taken off, makes
  // them absolute.
  bounds_ = {parent_origin + b.origin, b.size};
  // Recorded before the display test, so a box with Display::None still reports its bounds under
  // its id.
  if (id_) w.record_bounds(*id_, bounds_);
  if (s.display == Display::None) return;

  bool scroll_x = s.overflow_x == Overflow::Scroll, scroll_y = s.overflow_y == Overflow::Scroll;
  scroll_ = {};
  if (scroll_x || scroll_y) {
    Size content = w.layout_engine().content_size(lid_);
    // A reference into the stored state, so the clamp is written back: with 500 px of content in a
    // 300 px box an offset of 250 becomes 200. The inner max keeps the upper limit at 0 when the
    // content is shorter than the box, as std::clamp needs low <= high.
    Point& off = w.element_state<Point>(gid_);
    off.x = std::clamp(off.x, 0.f, std::max(0.f, content.width - bounds_.size.width));
    off.y = std::clamp(off.y, 0.f, std::max(0.f, content.height - bounds_.size.height));
    scroll_ = off;
    content_ = content;
  }
  if (s.visible) {
    bool wants_hit = (l_ && !l_->empty()) || !hover_.empty() || !active_.empty() || s.cursor || occlude_ ||
                     !group_.empty() || scroll_x || scroll_y || id_ || focus_ || tooltip_ || drag_ || !drops_.empty();
    if (wants_hit) {
      HitArea h;
      h.bounds = bounds_;
      h.frame_id = gid_;
      // A bare pointer: this Div must outlive the use of the hit area.
      h.div = this;
      h.cursor = s.cursor;
      h.occlude = occlude_;
      if (scroll_x || scroll_y) {
        h.scroll = Bounds{{0, 0}, w.layout_engine().content_size(lid_)};
        h.scroll_x = scroll_x;
        h.scroll_y = scroll_y;
      }
      w.insert_hit(h);
    }
  }
  // One axis that is not Visible clips both, since the clip is the whole box.
  clip_ = s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
  if (clip_) w.push_clip(bounds_);
  // Scrolling moves only the children: scroll_ is zero for a box that does not scroll, and the
  // box's own bounds stay put.
  Point child_origin = bounds_.origin - scroll_;
  w.push_div(this);
  if (s.visible)
    for (auto& c : children_) c->prepaint(w, child_origin);
  w.pop_div();
  if (clip_) w.pop_clip();
}

// Paints back to front: outer shadows, backdrop blur, fill with border, inset shadows, children,
// scrollbar. The blur comes before the fill so that a translucent fill tints the blurred backdrop
// instead of being blurred itself.
void Div::paint(Window& w) {
  const Style& s = *eff_;
  if (s.display == Display::None || !s.visible) return;
  bool layer = s.opacity < 1;
  if (layer) {
    // Returns before the push, so no opacity layer is left open.
    if (s.opacity <= 0) return;
    w.push_opacity(s.opacity);
  }
  Corners radii = s.radius.clamped(bounds_.size);
  for (const BoxShadow& sh : s.shadows)
    if (!sh.inset) w.paint_shadow({bounds_, radii, sh});
  if (s.backdrop_blur && *s.backdrop_blur > 0)
    w.paint_backdrop_blur({bounds_, radii, *s.backdrop_blur});
  bool has_border = s.border.top > 0 || s.border.right > 0 || s.border.bottom > 0 || s.border.left > 0;
  if (s.background || (has_border && !s.border_color.is_transparent())) {
    QuadPrim q;
    q.bounds = bounds_;
    q.radii = radii;
    q.fill = s.background;
    if (has_border && !s.border_color.is_transparent()) {
      q.border = s.border;
      q.border_color = s.border_color;
      q.dashed = s.border_dashed;
    }
    w.paint_quad(std::move(q));
  }
  for (const BoxShadow& sh : s.shadows)
    if (sh.inset) w.paint_shadow({bounds_, radii, sh});
  // Here the clip follows the rounded corners, while the one in prepaint is the plain box.
  if (clip_) w.push_layer_clip(bounds_, radii);
  for (auto& c : children_) c->paint(w);
  if (clip_) w.pop_layer_clip();
  // Drawn after the clip is popped, so the thumb lies over the children and is not cut by the
  // corners, but still inside the opacity layer, so it fades with the box.
  if (s.overflow_y == Overflow::Scroll)
    paint_scrollbar(w, bounds_, content_.height, scroll_.y);
  if (layer) w.pop_opacity();
}

// The thumb takes the share of the track that the view takes of the content. View 200, content
// 800, offset 300: track 196, thumb 49, fraction 0.5, so the thumb starts 2 + 0.5 * 147 = 75.5 px
// below the box's top.
void paint_scrollbar(Window& w, Bounds box, float content_h, float offset) {
  float view_h = box.size.height;
  // The half pixel hides a bar that only rounding would call for, and keeps the divisor of `frac`
  // above zero.
  if (content_h <= view_h + 0.5f || view_h <= 0) return;
  constexpr float kWidth = 4, kInset = 2, kMinThumb = 24;
  float track = view_h - 2 * kInset;
  // In a box under 28 px high the track is shorter than the least thumb; the inner min then keeps
  // the clamp's limits in order.
  float thumb = std::clamp(track * view_h / content_h, std::min(kMinThumb, track), track);
  float frac = std::clamp(offset / (content_h - view_h), 0.f, 1.f);
  Bounds t{{box.right() - kWidth - kInset, box.top() + kInset + frac * (track - thumb)}, {kWidth, thumb}};
  w.paint_quad({t, Corners::all(kWidth / 2), Fill{white().alpha(0.18f), std::nullopt}, {}, {}});
}

// ---------------------------------------------------------------------------------------------
// Text

LayoutId Text::request_layout(Window& w) {
  // Kept because measure and layout_key get no window, yet need its text system.
  window_ = &w;
  gid_ = w.enter_element(nullptr);
  // Resolved now, while the enclosing boxes' styles are still pushed; they are popped before
  // layout measures the text.
  style_ = ResolvedTextStyle::from(w.text_style());
  // Dropped because the inherited style may differ from the last layout's.
  natural_ = nullptr;
  lid_ = w.layout_engine().add(leaf_style(), {}, this);
  w.exit_element();
  return lid_;
}

MeasureResult Text::measure(std::optional<float> kw, std::optional<float>, float avail) {
  std::optional<float> width = kw ? kw : std::optional<float>(avail);
  // Unwrapped text ignores the width it is offered, unless it is truncated: then the width decides
  // where it is cut. prepaint repeats this rule so that the drawn text matches the measured one.
  if (style_.nowrap && !style_.truncate) width = std::nullopt;
  auto shaped = shape(width);
  Size sz = shaped->size;
  // A width fixed by layout is returned unchanged; otherwise truncated text asks for no more than
  // the room there is.
  if (kw) sz.width = *kw;
  else if (width && style_.truncate) sz.width = std::min(sz.width, *width);
  return {sz, shaped->first_baseline};
}

// Layout asks for a text's size several times a frame, mostly with room for its unwrapped
// line: that answer is kept instead of hashing the whole text for each question.
std::shared_ptr<const ShapedText> Text::shape(std::optional<float> width) {
  TextSystem& ts = window_->text_system();
  if (!natural_) natural_ = ts.shape(text_, text_hash_, style_, runs_, std::nullopt);
  // The slack absorbs float rounding in layout: a text 80 px wide in a box of 79.995 px keeps its
  // single line instead of wrapping its last word.
  if (!width || natural_->size.width <= *width + 0.01f) return natural_;
  return ts.shape(text_, text_hash_, style_, runs_, width);
}

// Anything that can change the measured size must be mixed in here, or two texts of different size
// would share a key.
uint64_t Text::layout_key() const {
  // Colour and alignment do not change a text's size.
  uint64_t h = text_hash_;
  auto mix = [&h](uint64_t v) { h = (h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdULL; };
  auto bits = [](float f) { return uint64_t(std::bit_cast<uint32_t>(f)); };
  mix(std::hash<std::string>{}(style_.family));
  mix(bits(style_.size) << 32 | uint32_t(style_.weight));
  // The low bit tells a factor from a length, so a line height of 1.5 times the size and one of
  // 1.5 px get different keys.
  mix(bits(style_.line_height.value) << 1 | style_.line_height.is_factor);
  mix(bits(style_.letter_spacing_em) << 32 | uint32_t(style_.line_clamp));
  mix(uint64_t(style_.italic) | uint64_t(style_.nowrap) << 1 | uint64_t(style_.truncate) << 2 |
      uint64_t(style_.uppercase) << 3);
  for (const TextRun& r : runs_) {
    mix(uint64_t(r.start) << 32 | uint32_t(r.length));
    // Italic has three states: 0 when the run does not set it, 1 for off, 2 for on.
    mix(uint64_t(r.weight.value_or(-1)) << 8 | uint64_t(r.italic ? 1 + *r.italic : 0));
  }
  mix(window_ ? window_->text_system().font_generation() : 0);
  return h ? h : 1;
}

void Text::prepaint(Window& w, Point parent_origin) {
  Bounds b = w.layout_engine().bounds(lid_);
  bounds_ = {parent_origin + b.origin, b.size};
  std::optional<float> width = bounds_.size.width;
  if (style_.nowrap && !style_.truncate) width = std::nullopt;
  // Shaped again at the final width, which may differ from the widths tried while measuring; paint
  // and run_at use this result.
  shaped_ = shape(width);
  if (run_click_) {
    HitArea h;
    h.bounds = bounds_;
    h.frame_id = gid_;
    h.text = this;
    h.cursor = Cursor::PointingHand;
    w.insert_hit(h);
  }
}

void Text::paint(Window& w) {
  if (!shaped_ || text_.empty()) return;
  w.paint_text({bounds_, shaped_, style_.color, style_.align});
}

std::optional<size_t> Text::run_at(Point p) const {
  if (!shaped_) return std::nullopt;
  auto byte = shaped_->byte_at(p - bounds_.origin);
  if (!byte) return std::nullopt;
  // Runs are half open: start 5 with length 3 holds bytes 5 to 7. The first match wins, and text
  // between runs gives nothing.
  for (size_t i = 0; i < runs_.size(); ++i)
    if (*byte >= runs_[i].start && *byte < runs_[i].start + runs_[i].length) return i;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Images

std::shared_ptr<ImageData> ImageData::from_bgra(int width, int height,
                                                std::span<const uint8_t> bytes, int stride) {
  if (width <= 0 || height <= 0) return nullptr;
  if (stride <= 0) stride = width * 4;
  // The last row needs no padding: 2 by 3 pixels with a stride of 16 need 16 * 2 + 8 = 40 bytes,
  // not 48.
  if (bytes.size() < size_t(stride) * size_t(height - 1) + size_t(width) * 4) return nullptr;
  auto d = std::make_shared<ImageData>();
  // A QImage built over outside bytes only refers to them; the deep copy lets the caller free or
  // reuse its buffer.
  d->image = QImage(bytes.data(), width, height, stride, QImage::Format_ARGB32_Premultiplied).copy();
  return d;
}

std::shared_ptr<ImageData> ImageData::decode(std::span<const uint8_t> bytes, DecodeLimits limits) {
  auto img = decode_image(bytes, limits);
  if (!img) return nullptr;
  auto d = std::make_shared<ImageData>();
  d->image = img->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return d;
}

LayoutId Img::request_layout(Window& w) {
  w.enter_element(id_ ? &*id_ : nullptr);
  if (auto* path = std::get_if<std::string>(&src_)) {
    image_ = w.asset_image(*path);
  } else if (auto& d = std::get<std::shared_ptr<ImageData>>(src_)) {
    // The aliasing pointer shares ownership of the whole ImageData, so the pixels live as long as
    // a primitive holds them.
    image_ = std::shared_ptr<const QImage>(d, &d->image);
  }
  // With both sides set there is nothing to measure. Otherwise layout calls measure, where one
  // known side gives the other by the picture's ratio: 400 by 200 at width 100 is 50 high.
  bool sized = !style_.width.is_auto() && !style_.height.is_auto();
  lid_ = w.layout_engine().add(style_, {}, sized ? nullptr : this, true);
  w.exit_element();
  return lid_;
}

MeasureResult Img::measure(std::optional<float> kw, std::optional<float> kh, float) {
  float iw = image_ ? float(image_->width()) : 0, ih = image_ ? float(image_->height()) : 0;
  if (kw && !kh && iw > 0) return {{*kw, *kw * ih / iw}, std::nullopt};
  if (kh && !kw && ih > 0) return {{*kh * iw / ih, *kh}, std::nullopt};
  return {{kw.value_or(iw), kh.value_or(ih)}, std::nullopt};
}

uint64_t Img::layout_key() const {
  if (!image_) return 0x51ed27;
  // Bit 63 keeps the key of a loaded picture apart from the one for no picture, so its arrival
  // changes the key.
  return uint64_t(uint32_t(image_->width())) << 32 | uint32_t(image_->height()) | 1ULL << 63;
}

void Img::prepaint(Window& w, Point parent_origin) {
  Bounds b = w.layout_engine().bounds(lid_);
  bounds_ = {parent_origin + b.origin, b.size};
  if (id_) w.record_bounds(*id_, bounds_);
}

void Img::paint(Window& w) {
  // An empty picture or box also stops here because the fits below divide by their sizes.
  if (!image_ || image_->isNull() || !style_.visible || bounds_.empty()) return;
  float iw = float(image_->width()), ih = float(image_->height());
  Bounds dst = bounds_;
  QRectF src(0, 0, iw, ih);
  // Cover crops the source: 400 by 200 in a 100 by 100 box scales by 0.5 and takes the middle 200
  // by 200, from x = 100.
  if (fit_ == ObjectFit::Cover) {
    float scale = std::max(dst.size.width / iw, dst.size.height / ih);
    float sw = dst.size.width / scale, sh = dst.size.height / scale;
    src = QRectF((iw - sw) / 2, (ih - sh) / 2, sw, sh);
  } else if (fit_ == ObjectFit::Contain) {
    // Contain shrinks the target instead: the same picture scales by 0.25 to 100 by 50, placed 25
    // px down. The corner radii are then clamped to this smaller rectangle.
    float scale = std::min(dst.size.width / iw, dst.size.height / ih);
    Size s{iw * scale, ih * scale};
    dst = {{dst.origin.x + (dst.size.width - s.width) / 2, dst.origin.y + (dst.size.height - s.height) / 2}, s};
  }
  w.paint_image({dst, style_.radius.clamped(dst.size), image_, src, style_.opacity, grayscale_,
                 style_.rotation_deg});
}

// ---------------------------------------------------------------------------------------------
// SVG icons

LayoutId Svg::request_layout(Window& w) {
  gid_ = w.enter_element(id_ ? &*id_ : nullptr);
  bool refined = false;
  auto refine = [&](const Refine& f) {
    if (!refined) {
      resolved_ = style_;
      refined = true;
    }
    StyleEdit edit(resolved_);
    f(edit);
  };
  if (!hover_.empty() && w.is_hovered(gid_))
    for (auto& f : hover_) refine(f);
  for (auto& [g, f] : group_hover_)
    if (w.group_hovered(g)) refine(f);
  eff_ = refined ? &resolved_ : &style_;
  TextStyle t = eff_->text;
  w.text_style().inherit_into(t);
  // The icon's own colour, refinements included, comes first, then the enclosing boxes', then
  // white.
  color_ = t.color.value_or(white());
  lid_ = w.layout_engine().add(*eff_, {}, nullptr, true);
  w.exit_element();
  return lid_;
}

void Svg::prepaint(Window& w, Point parent_origin) {
  Bounds b = w.layout_engine().bounds(lid_);
  bounds_ = {parent_origin + b.origin, b.size};
  if (id_) w.record_bounds(*id_, bounds_);
  // Its own hover needs a hit area under its frame identity that a hover change redraws.
  if (!hover_.empty() && eff_->visible) {
    HitArea h;
    h.bounds = bounds_;
    h.frame_id = gid_;
    h.hover_sensitive = true;
    w.insert_hit(h);
  }
}

void Svg::paint(Window& w) {
  const Style& s = *eff_;
  if (path_.empty() || bounds_.empty() || !s.visible || color_.is_transparent()) return;
  float scale = w.scale_factor();
  // Asked for in device pixels, so a 16 px icon at scale 1.5 is made 24 pixels wide and stays
  // sharp; it is then painted into the logical bounds.
  auto img = w.svg_image(path_, {bounds_.size.width * scale, bounds_.size.height * scale}, color_);
  if (!img) return;
  w.paint_image({bounds_, {}, img, QRectF(0, 0, img->width(), img->height()), s.opacity, false,
                 s.rotation_deg});
}

}  // namespace gui
