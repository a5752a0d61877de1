// Elements: the per-frame tree a view's render returns. `div()` is the styled box with
// children and listeners; text, rich text, images, SVG icons, canvases and embedded views are
// leaves. Builders chain by value (`gui::div().id("rail").w(84).flex_col()`).
//
// Decisions:
// - Every element has a frame identity: its parent's identity combined with its explicit id,
//   or with its position among its siblings when it has none. Hover and press states, scroll
//   offsets and other element state are keyed by that identity; give an id to anything whose
//   state must survive siblings being inserted before it.
// - Hover and press states come from the previous frame's hit areas and the pointer, so a hover
//   style may change layout (a tile that grows on hover) without a second layout pass.
// - Listeners take (event, Window&, App&); `window.stop_propagation()` stops the phase.
#pragma once

#include <any>
#include <typeindex>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

#include "gui/src/app.hpp"
#include "gui/src/element_pool.hpp"
#include "gui/src/image_decode.hpp"
#include "gui/src/input.hpp"
#include "gui/src/keys.hpp"
#include "gui/src/layout.hpp"
#include "gui/src/style.hpp"
#include "gui/src/text.hpp"

namespace gui {

class Window;

class Element {
 public:
  virtual ~Element() = default;
  virtual LayoutId request_layout(Window& w) = 0;
  // `parent_origin`: the absolute origin of the parent's border box (after its scroll).
  virtual void prepaint(Window& w, Point parent_origin) = 0;
  virtual void paint(Window& w) = 0;
};

class AnyView;

class AnyElement {
 public:
  AnyElement() = default;
  template <class E>
    requires std::derived_from<std::decay_t<E>, Element>
  AnyElement(E&& e)  // NOLINT: elements convert implicitly
      : p_(std::make_unique<std::decay_t<E>>(std::forward<E>(e))) {}
  AnyElement(std::string text);       // NOLINT
  AnyElement(const char* text);       // NOLINT
  AnyElement(std::string_view text);  // NOLINT
  AnyElement(AnyView view);           // NOLINT
  explicit operator bool() const { return bool(p_); }
  Element* get() const { return p_.get(); }
  Element* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<Element> p_;
};

// A view: an entity whose type has `AnyElement render(Window&, Context<T>&)`.
class AnyView {
 public:
  AnyView() = default;
  template <class T>
  AnyView(const Entity<T>& e)  // NOLINT
      : id_(e.id()), type_(typeid(T)), entity_(e), render_([e](Window& w, App& app) {
          return e.update(app, [&](T& v, Context<T>& cx) { return AnyElement(v.render(w, cx)); });
        }) {}
  EntityId entity_id() const { return id_; }
  // The view's entity type; void for an empty view.
  std::type_index type() const { return type_; }
  // The root entity when it is a T.
  template <class T>
  std::optional<Entity<T>> entity_as() const {
    if (auto* e = std::any_cast<Entity<T>>(&entity_)) return *e;
    return std::nullopt;
  }
  AnyElement render(Window& w, App& app) const;
  explicit operator bool() const { return bool(render_); }

 private:
  EntityId id_ = 0;
  std::type_index type_ = typeid(void);
  std::any entity_;
  std::function<AnyElement(Window&, App&)> render_;
};

template <class T>
AnyElement view(const Entity<T>& e) {
  return AnyElement(AnyView(e));
}

#define GUI_BUILDER(T, name, params, ...) \
  T& name params& {                        \
    __VA_ARGS__;                           \
    return *this;                          \
  }                                        \
  T&& name params&& {                      \
    __VA_ARGS__;                           \
    return std::move(*this);               \
  }

using ClickHandler = std::function<void(const ClickEvent&, Window&, App&)>;
using MouseDownHandler = std::function<void(const MouseDownEvent&, Window&, App&)>;
using MouseUpHandler = std::function<void(const MouseUpEvent&, Window&, App&)>;
using MouseMoveHandler = std::function<void(const MouseMoveEvent&, Window&, App&)>;
using ScrollHandler = std::function<void(const ScrollWheelEvent&, Window&, App&)>;
using HoverHandler = std::function<void(bool hovered, Window&, App&)>;
using Refine = std::function<void(StyleEdit&)>;
using KeyDownHandler = std::function<void(const KeyDownEvent&, Window&, App&)>;
using KeyUpHandler = std::function<void(const KeyUpEvent&, Window&, App&)>;
using ActionHandler = std::function<void(const AnyAction&, Window&, App&)>;
using TextInputHandler = std::function<void(const TextInputEvent&, Window&, App&)>;

struct Listeners {
  struct Down {
    std::optional<MouseButton> button;
    DispatchPhase phase;
    MouseDownHandler fn;
  };
  struct Up {
    std::optional<MouseButton> button;
    DispatchPhase phase;
    MouseUpHandler fn;
  };
  struct Click {
    MouseButton button;
    ClickHandler fn;
  };
  std::vector<Click> click;
  std::vector<Down> down;
  std::vector<Up> up;
  std::vector<MouseMoveHandler> move;
  std::vector<MouseDownHandler> down_out;
  std::vector<MouseUpHandler> up_out;
  std::vector<HoverHandler> hover;
  std::vector<ScrollHandler> scroll;
  struct KeyDown {
    DispatchPhase phase;
    KeyDownHandler fn;
  };
  struct Action {
    std::type_index type;
    DispatchPhase phase;
    ActionHandler fn;
  };
  std::vector<KeyDown> key_down;
  std::vector<KeyUpHandler> key_up;
  std::vector<Action> actions;
  std::vector<TextInputHandler> text_input;
  bool empty() const {
    return click.empty() && down.empty() && up.empty() && move.empty() && down_out.empty() && up_out.empty() &&
           hover.empty() && scroll.empty() && key_down.empty() && key_up.empty() && actions.empty() &&
           text_input.empty();
  }
};

class Div : public Element, public StyleMethods<Div> {
 public:
  Div() = default;
  GUI_POOLED_ELEMENT(Div)
  Style& style() { return style_; }
  const Style& style() const { return style_; }

  GUI_BUILDER(Div, id, (std::string v), id_ = std::move(v))
  GUI_BUILDER(Div, group, (std::string name), group_ = std::move(name))
  // Most boxes have a few children: room for four comes with the first.
  GUI_BUILDER(Div, child, (AnyElement e), if (e) {
    if (children_.capacity() == 0) children_.reserve(4);
    children_.push_back(std::move(e));
  })
  // Optional children (`std::optional<E>`): nothing is added when empty.
  template <class E>
  Div& child(std::optional<E> e) & {
    if (e) child(AnyElement(std::move(*e)));
    return *this;
  }
  template <class E>
  Div&& child(std::optional<E> e) && {
    if (e) child(AnyElement(std::move(*e)));
    return std::move(*this);
  }
  template <class Range, class F>
  Div& children(const Range& r, F&& f) & {
    for (const auto& item : r) child(AnyElement(f(item)));
    return *this;
  }
  template <class Range, class F>
  Div&& children(const Range& r, F&& f) && {
    for (const auto& item : r) child(AnyElement(f(item)));
    return std::move(*this);
  }
  GUI_BUILDER(Div, children, (std::vector<AnyElement> v),
              for (auto& e : v) if (e) children_.push_back(std::move(e)))
  // Applies `f(div)` when `cond` holds: `.when(selected, [](gui::Div& d) { d.bg(pale); })`.
  template <class F>
  Div& when(bool cond, F&& f) & {
    if (cond) f(*this);
    return *this;
  }
  template <class F>
  Div&& when(bool cond, F&& f) && {
    if (cond) f(*this);
    return std::move(*this);
  }

  // Refinements.
  GUI_BUILDER(Div, hover, (Refine f), hover_.push_back(std::move(f)))
  GUI_BUILDER(Div, active, (Refine f), active_.push_back(std::move(f)))
  GUI_BUILDER(Div, group_hover, (std::string g, Refine f), group_hover_.push_back({std::move(g), std::move(f)}))
  GUI_BUILDER(Div, group_active, (std::string g, Refine f), group_active_.push_back({std::move(g), std::move(f)}))

  // Listeners.
  GUI_BUILDER(Div, on_click, (ClickHandler f), ls().click.push_back({MouseButton::Left, std::move(f)}))
  GUI_BUILDER(Div, on_right_click, (ClickHandler f), ls().click.push_back({MouseButton::Right, std::move(f)}))
  GUI_BUILDER(Div, on_middle_click, (ClickHandler f), ls().click.push_back({MouseButton::Middle, std::move(f)}))
  GUI_BUILDER(Div, on_mouse_down, (MouseButton b, MouseDownHandler f), ls().down.push_back({b, DispatchPhase::Bubble, std::move(f)}))
  GUI_BUILDER(Div, on_any_mouse_down, (MouseDownHandler f), ls().down.push_back({std::nullopt, DispatchPhase::Bubble, std::move(f)}))
  GUI_BUILDER(Div, capture_mouse_down, (MouseButton b, MouseDownHandler f), ls().down.push_back({b, DispatchPhase::Capture, std::move(f)}))
  GUI_BUILDER(Div, capture_any_mouse_down, (MouseDownHandler f), ls().down.push_back({std::nullopt, DispatchPhase::Capture, std::move(f)}))
  GUI_BUILDER(Div, on_mouse_up, (MouseButton b, MouseUpHandler f), ls().up.push_back({b, DispatchPhase::Bubble, std::move(f)}))
  GUI_BUILDER(Div, capture_mouse_up, (MouseButton b, MouseUpHandler f), ls().up.push_back({b, DispatchPhase::Capture, std::move(f)}))
  GUI_BUILDER(Div, on_mouse_move, (MouseMoveHandler f), ls().move.push_back(std::move(f)))
  GUI_BUILDER(Div, on_mouse_down_out, (MouseDownHandler f), ls().down_out.push_back(std::move(f)))
  // A release outside the element (a drag that ends elsewhere), before any release handler.
  GUI_BUILDER(Div, on_mouse_up_out, (MouseUpHandler f), ls().up_out.push_back(std::move(f)))
  GUI_BUILDER(Div, on_hover, (HoverHandler f), ls().hover.push_back(std::move(f)))
  GUI_BUILDER(Div, on_scroll_wheel, (ScrollHandler f), ls().scroll.push_back(std::move(f)))
  // Keys and actions (see keys.hpp for the dispatch order).
  GUI_BUILDER(Div, track_focus, (const FocusHandle& h), focus_ = h.id())
  GUI_BUILDER(Div, key_context, (std::string c), key_context_ = std::move(c))
  GUI_BUILDER(Div, on_key_down, (KeyDownHandler f), ls().key_down.push_back({DispatchPhase::Bubble, std::move(f)}))
  GUI_BUILDER(Div, capture_key_down, (KeyDownHandler f), ls().key_down.push_back({DispatchPhase::Capture, std::move(f)}))
  GUI_BUILDER(Div, on_key_up, (KeyUpHandler f), ls().key_up.push_back(std::move(f)))
  // Input-method composition and commits while this element is on the focus path.
  GUI_BUILDER(Div, on_text_input, (TextInputHandler f), ls().text_input.push_back(std::move(f)))
  template <class A>
  Div&& on_action(std::function<void(const A&, Window&, App&)> f) && {
    add_action<A>(DispatchPhase::Bubble, std::move(f));
    return std::move(*this);
  }
  template <class A>
  Div& on_action(std::function<void(const A&, Window&, App&)> f) & {
    add_action<A>(DispatchPhase::Bubble, std::move(f));
    return *this;
  }
  template <class A>
  Div&& capture_action(std::function<void(const A&, Window&, App&)> f) && {
    add_action<A>(DispatchPhase::Capture, std::move(f));
    return std::move(*this);
  }
  template <class A>
  Div& capture_action(std::function<void(const A&, Window&, App&)> f) & {
    add_action<A>(DispatchPhase::Capture, std::move(f));
    return *this;
  }
  // Internal drag and drop: this element can be dragged (after a small movement) carrying a
  // copy of `value`, shown under the pointer by `preview`; drop targets take payloads by type.
  template <class T, class F>
  Div&& on_drag(T value, F preview) && {
    auto v = std::make_shared<T>(std::move(value));
    drag_ = DragSource{typeid(T), v, [v, preview = std::move(preview)](Window& w, App& a) { return preview(*v, w, a); }};
    return std::move(*this);
  }
  template <class T>
  Div&& on_drop(std::function<void(const T&, Window&, App&)> f) && {
    drops_.push_back({typeid(T), [f = std::move(f)](const void* v, Window& w, App& a) { f(*static_cast<const T*>(v), w, a); }});
    return std::move(*this);
  }
  // Style while a drag of T is over this element.
  template <class T>
  Div&& drag_over(Refine f) && {
    drag_over_.push_back({typeid(T), std::move(f)});
    return std::move(*this);
  }
  struct DragSource {
    std::type_index type;
    std::shared_ptr<void> value;
    std::function<AnyView(Window&, App&)> preview;
  };
  struct DropTarget {
    std::type_index type;
    std::function<void(const void*, Window&, App&)> fn;
  };
  const std::optional<DragSource>& drag_source() const { return drag_; }
  const std::vector<DropTarget>& drop_targets() const { return drops_; }

  // A view shown after the pointer rests on this element (see Window for the delay); it is
  // not hoverable and goes when the pointer leaves.
  GUI_BUILDER(Div, tooltip, (std::function<AnyView(Window&, App&)> f), tooltip_ = std::move(f))
  // Blocks hover and mouse events from reaching what lies under this element.
  GUI_BUILDER(Div, occlude, (), occlude_ = true)

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;

  // Frame data read by the window's dispatch.
  const Listeners& listeners() const {
    static const Listeners none;
    return l_ ? *l_ : none;
  }
  uint64_t frame_id() const { return gid_; }
  const std::string& group_name() const { return group_; }
  const Style& effective_style() const { return *eff_; }
  bool has_hover_style() const { return !hover_.empty(); }
  bool has_active_style() const { return !active_.empty(); }
  const Bounds& bounds() const { return bounds_; }
  uint64_t focus_id() const { return focus_; }
  const std::function<AnyView(Window&, App&)>& tooltip_builder() const { return tooltip_; }
  const std::string& key_context() const { return key_context_; }

 protected:
  template <class A>
  void add_action(DispatchPhase phase, std::function<void(const A&, Window&, App&)> f) {
    ls().actions.push_back({typeid(A), phase, [f = std::move(f)](const AnyAction& a, Window& w, App& app) {
                            f(*a.as<A>(), w, app);
                          }});
  }
  std::optional<DragSource> drag_;
  std::vector<DropTarget> drops_;
  std::vector<std::pair<std::type_index, Refine>> drag_over_;
  uint64_t focus_ = 0;
  std::string key_context_;
  std::function<AnyView(Window&, App&)> tooltip_;
  Style style_;
  std::optional<std::string> id_;
  std::string group_;
  std::vector<AnyElement> children_;
  std::vector<Refine> hover_, active_;
  std::vector<std::pair<std::string, Refine>> group_hover_, group_active_;
  // Most boxes have no handlers and no hover style: these are made only for those that do.
  std::unique_ptr<Listeners> l_;
  Listeners& ls() {
    if (!l_) l_ = std::make_unique<Listeners>();
    return *l_;
  }
  bool occlude_ = false;

  // per frame
  std::unique_ptr<Style> resolved_;
  const Style* eff_ = &style_;
  uint64_t gid_ = 0;
  LayoutId lid_ = 0;
  Bounds bounds_;
  Point scroll_{};
  Size content_{};
  bool clip_ = false;
};

inline Div div() { return Div(); }

// Text leaf; strings convert to it. Its style is inherited from the enclosing boxes.
class Text : public Element, public Measurer {
 public:
  GUI_POOLED_ELEMENT(Text)
  explicit Text(std::string s) : text_(std::move(s)), text_hash_(std::hash<std::string_view>{}(text_)) {}
  Text(std::string s, std::vector<TextRun> runs)
      : text_(std::move(s)), text_hash_(std::hash<std::string_view>{}(text_)), runs_(std::move(runs)) {}
  // Called with the index of the run under the pointer (links); needs a frame identity.
  Text&& on_run_click(std::function<void(size_t run, const ClickEvent&, Window&, App&)> f) && {
    run_click_ = std::move(f);
    return std::move(*this);
  }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;
  MeasureResult measure(std::optional<float> kw, std::optional<float> kh, float avail) override;
  uint64_t layout_key() const override;

  // For dispatch.
  std::optional<size_t> run_at(Point window_pos) const;
  const std::function<void(size_t, const ClickEvent&, Window&, App&)>& run_click() const {
    return run_click_;
  }
  const Bounds& bounds() const { return bounds_; }

 private:
  std::string text_;
  size_t text_hash_;  // layout asks for it more than once a frame
  std::vector<TextRun> runs_;
  std::function<void(size_t, const ClickEvent&, Window&, App&)> run_click_;
  std::shared_ptr<const ShapedText> shape(std::optional<float> width);
  ResolvedTextStyle style_;
  std::shared_ptr<const ShapedText> shaped_;
  std::shared_ptr<const ShapedText> natural_;  // this frame's unwrapped layout, once looked up
  Window* window_ = nullptr;
  LayoutId lid_ = 0;
  Bounds bounds_;
  uint64_t gid_ = 0;
};

inline Text text(std::string s) { return Text(std::move(s)); }
inline Text styled_text(std::string s, std::vector<TextRun> runs) {
  return Text(std::move(s), std::move(runs));
}

// Decoded pixels; BGRA in memory (premultiplied ARGB32 on little-endian machines).
struct ImageData {
  QImage image;
  static std::shared_ptr<ImageData> from_bgra(int width, int height, std::span<const uint8_t> bytes,
                                              int stride = 0);
  // Through gui::decode_image (image_decode.hpp): nullptr when the bytes are not a readable
  // picture or pass a limit (known from the header, before decoding).
  static std::shared_ptr<ImageData> decode(std::span<const uint8_t> bytes, DecodeLimits limits = {});
  Size size() const { return {float(image.width()), float(image.height())}; }
};

// An asset path, or decoded pixels (including raw frames from video).
using ImageSource = std::variant<std::string, std::shared_ptr<ImageData>>;

enum class ObjectFit : uint8_t { Fill, Cover, Contain };

class Img : public Element, public StyleMethods<Img>, public Measurer {
 public:
  explicit Img(ImageSource src) : src_(std::move(src)) {}
  Style& style() { return style_; }
  GUI_BUILDER(Img, object_fit, (ObjectFit f), fit_ = f)
  GUI_BUILDER(Img, cover, (), fit_ = ObjectFit::Cover)
  GUI_BUILDER(Img, contain, (), fit_ = ObjectFit::Contain)
  GUI_BUILDER(Img, grayscale, (bool g = true), grayscale_ = g)
  GUI_BUILDER(Img, id, (std::string v), id_ = std::move(v))

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;
  MeasureResult measure(std::optional<float> kw, std::optional<float> kh, float avail) override;
  uint64_t layout_key() const override;

 private:
  ImageSource src_;
  Style style_;
  ObjectFit fit_ = ObjectFit::Fill;
  bool grayscale_ = false;
  std::optional<std::string> id_;
  std::shared_ptr<const QImage> image_;
  LayoutId lid_ = 0;
  Bounds bounds_;
};

inline Img img(ImageSource src) { return Img(std::move(src)); }

// A monochrome SVG drawn as a mask in the text colour: its own, else the enclosing boxes'.
// Hover and group-hover refinements restyle it (its colour included) like a box's.
class Svg : public Element, public StyleMethods<Svg> {
 public:
  Style& style() { return style_; }
  GUI_BUILDER(Svg, path, (std::string p), path_ = std::move(p))
  GUI_BUILDER(Svg, id, (std::string v), id_ = std::move(v))
  GUI_BUILDER(Svg, hover, (Refine f), hover_.push_back(std::move(f)))
  GUI_BUILDER(Svg, group_hover, (std::string g, Refine f), group_hover_.push_back({std::move(g), std::move(f)}))

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;

 private:
  std::string path_;
  Style style_;
  std::optional<std::string> id_;
  std::vector<Refine> hover_;
  std::vector<std::pair<std::string, Refine>> group_hover_;
  // per frame
  Style resolved_;
  const Style* eff_ = &style_;
  uint64_t gid_ = 0;
  Hsla color_;
  LayoutId lid_ = 0;
  Bounds bounds_;
};

inline Svg svg() { return Svg(); }

// Free drawing. `prepaint(bounds, window, app)` runs once bounds are known and returns a state
// handed to `paint(bounds, state, window, app)`, which draws through the window's paint_* calls.
template <class S>
class Canvas : public Element, public StyleMethods<Canvas<S>> {
 public:
  using Prepaint = std::function<S(Bounds, Window&, App&)>;
  using Paint = std::function<void(Bounds, S&, Window&, App&)>;
  Canvas(Prepaint pre, Paint paint) : pre_(std::move(pre)), paint_(std::move(paint)) {}
  Style& style() { return style_; }
  // Its pixels follow only its bounds and what its callbacks captured (nothing that changes
  // without a render: the clock, a shared cell), so the view it sits in may be kept. One that
  // asks for paint frames, or places a hitbox, still renders its view every frame.
  Canvas& still() & {
    still_ = true;
    return *this;
  }
  Canvas&& still() && { return std::move(still()); }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point parent_origin) override;
  void paint(Window& w) override;

 private:
  Prepaint pre_;
  Paint paint_;
  Style style_;
  bool still_ = false;
  std::optional<S> state_;
  LayoutId lid_ = 0;
  Bounds bounds_;
  bool visible_ = true;
};

template <class Pre, class P>
auto canvas(Pre pre, P paint) {
  using S = std::invoke_result_t<Pre, Bounds, Window&, App&>;
  return Canvas<S>(std::move(pre), std::move(paint));
}

std::string element_id(std::string_view prefix, uint64_t n);

// The thin vertical scrollbar thumb drawn over scroll containers whose content is taller than
// `box`; nothing when it fits.
void paint_scrollbar(Window& w, Bounds box, float content_h, float offset);

}  // namespace gui
