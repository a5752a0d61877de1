// A window: a Qt window whose content is the element tree of its root view. Each frame
// renders the root, lays it out, prepaints (bounds, hit areas, element state) and paints into a
// Scene, which a renderer draws: GlRenderer once the window is shown where an OpenGL 3.3
// context can be made, QPainterRenderer otherwise (and for hidden windows, tests and
// screenshots). Input is routed through the hit areas of the last frame.
//
// Decisions:
// - Frames are drawn only on demand (a notify of an entity the window read, a hover change
//   that a style depends on, a resize, an animation frame request); nothing runs while idle.
//   Frames go through QWindow::requestUpdate, so at most one is drawn per display refresh.
// - Both renderers repaint only the damage (damage.hpp) of the kept frame, and the window
//   presents only that. A canvas whose pixels follow the clock asks for paint frames, which
//   skip render, layout and prepaint (request_paint_frame).
// - The previous frame's element tree is kept until the next one is built, because its
//   listeners are what input dispatch calls.
// - A child view (AnyView as an element) that was not notified and whose place did not change
//   keeps its last subtree: see retained.hpp.
// - Element state (scroll offsets and anything an element keeps) lives in a map keyed by frame
//   identity; an entry the last frame did not reach is dropped.
// - Hit testing walks hit areas from the top; every area under the pointer is hovered down to
//   the first occluding one. Capture listeners run top-level first, bubble listeners innermost
//   first; `stop_propagation` ends the phase.
// - Clicks need press and release on the same element; the click count follows the platform's
//   double-click interval and distance.
#pragma once

#include <array>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QRegion>

#include "gui/src/app.hpp"
#include "gui/src/damage.hpp"
#include "gui/src/element.hpp"
#include "gui/src/layout.hpp"
#include "gui/src/scene.hpp"
#include "gui/src/text.hpp"

class QWindow;
class QBackingStore;

namespace gui {

namespace detail {
class ViewElement;
struct KeptLog;
struct Pacing;
struct DirectPaint;
struct MotionFrame;
// What the last frame recorded under one explicit element id. Slots outlive frames, so a kept
// view puts its ids back through the slots it logged (no lookup by name); a field counts only
// when stamped with the frame's build.
struct IdSlot {
  Bounds bounds;
  uint64_t gid = 0;
  uint64_t bounds_build = 0, gid_build = 0;
};
}  // namespace detail
struct SceneSplice;
struct ScrollMove;

class QPainterRenderer;
class GlRenderer;
class NativeWindow;

enum class WindowKind : uint8_t { Normal, Popup, Overlay };
enum class WindowState : uint8_t { Windowed, Maximized, Fullscreen, Minimized };

struct WindowOptions {
  std::string title;
  std::string app_id;
  std::optional<Bounds> bounds;        // logical px; centred on the display when absent
  std::optional<uint64_t> display_id;  // from App::displays()
  Size min_size{};
  WindowKind kind = WindowKind::Normal;
  bool client_decorations = false;
  bool transparent = false;
  bool focus = true;
  bool show = true;
  Hsla background = black();
};

// Files dragged in from the desktop; drop targets take them as `on_drop<ExternalPaths>`.
struct ExternalPaths {
  std::vector<std::string> paths;
};

struct ExternalDragEvent {
  enum Kind : uint8_t { Enter, Move, Leave, Drop } kind = Move;
  Point position;
  size_t count = 0;                // paths being dragged
  std::vector<std::string> paths;  // on Enter and Drop
};

struct HitArea {
  Bounds bounds;  // already clipped to the enclosing clip
  uint64_t frame_id = 0;
  Div* div = nullptr;    // listeners, group, styles
  Text* text = nullptr;  // run clicks
  std::optional<Cursor> cursor;
  bool occlude = false;
  std::optional<Bounds> scroll;  // set for scroll containers: content size in `scroll->size`
  bool scroll_x = false, scroll_y = false;
  bool hover_sensitive = false;  // a hover change redraws (leaves with their own hover style)
};

using HitId = size_t;

class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  App& app() { return app_; }
  void set_root(AnyView root);
  // The root view's entity type (void before a root is set).
  std::type_index root_type() const { return root_.type(); }
  template <class T>
  bool root_is() const {
    return root_.type() == typeid(T);
  }
  const AnyView& root() const { return root_; }
  // Closes as the close button does: the should-close callback decides; then, in a queued call,
  // the window is removed and the app's window-closed observers run. False when the callback
  // kept it.
  bool close();
  void hide();
  void show();
  bool visible() const;

  // Geometry and state.
  Bounds bounds() const;
  void set_bounds(Bounds b);
  Size viewport_size() const;
  float scale_factor() const;
  WindowState state() const;
  void toggle_fullscreen();
  void minimize();
  void maximize();
  void activate();
  bool is_active() const;
  bool focused() const { return is_active(); }
  void set_title(const std::string& t);
  // Hands a press on a client-drawn title bar to the window manager: an interactive move, or the
  // platform's title-bar double-click action (none on Linux). The counters say how many were
  // asked for, so views are tested on platforms that carry out neither.
  void start_system_move();
  void title_bar_double_click();
  uint32_t system_moves() const { return system_moves_; }
  uint32_t title_bar_double_clicks() const { return title_bar_double_clicks_; }
  std::optional<uint64_t> native_x11_id() const;
  QWindow* qwindow() const;

  void on_should_close(std::function<bool(Window&, App&)> fn) { should_close_ = std::move(fn); }
  Subscription observe_bounds(std::function<void(Window&, App&)> fn);
  Subscription observe_activation(std::function<void(Window&, App&)> fn);

  // Frames.
  // A frame in which every view renders again: for changes the kept views cannot be checked
  // against (a tooltip, a resize, state changed with no notify).
  void refresh();
  // A frame that keeps the clean views: for changes they are checked against (a notify, a noted
  // revision that moved, a scroll offset moved with `scroll_state_changed`).
  void redraw() { refresh_frame(); }
  void request_animation_frame();
  // Called from a canvas's paint: its pixels change with time but its layout does not. The next
  // frame re-runs only the paint of such canvases and puts their primitives in place of the
  // old ones in the kept scene (no render, layout or prepaint), so a spinner costs about its
  // own pixels. A canvas outside the visible area asks for nothing; outside a canvas's paint
  // this is request_animation_frame.
  void request_paint_frame();
  void on_next_frame(std::function<void(Window&, App&)> fn);
  bool needs_frame() const { return dirty_ || paint_pending_; }
  // Frames that only repainted canvases (see request_paint_frame); not in frame_count().
  uint64_t paint_frame_count() const { return paint_frames_; }
  // Renders the frame now when something asked for one; returns whether it drew.
  bool draw_if_needed();
  // Always renders a frame into the window's image.
  void draw();
  // The last frame (read back from the GPU when the window draws with OpenGL).
  const QImage& frame_image() const;
  // "gl" or "raster": what draws the window's frames once it is shown. `renderer_note` says
  // why OpenGL was not used (empty when it is, or was never tried).
  std::string renderer() const { return gl_ ? "gl" : "raster"; }
  const std::string& renderer_note() const { return renderer_note_; }
  // Device rectangles the last frame repainted (the whole image after a resize or rescale).
  const std::vector<QRect>& last_damage() const { return last_damage_; }
  // Device pixels the last frame moved with a scrolled list's content instead of repainting.
  const QRect& last_moved() const { return last_moved_; }
  // Off: every frame repaints the whole image (for comparisons).
  void set_damage_tracking(bool on) { damage_tracking_ = on; }
  // Off: every view renders on every frame (for comparisons).
  void set_view_caching(bool on) {
    view_caching_ = on;
    drop_kept_ = true;
  }
  // Child views the last frame took over from the one before instead of rendering them.
  size_t kept_view_count() const { return kept_count_; }
  // Child views the last frame kept around a nested view rendered in place.
  size_t kept_around_count() const { return around_count_; }
  uint64_t frame_count() const { return frame_; }
  const Scene& scene() const { return scene_; }

  // Input, in logical window coordinates.
  void dispatch_mouse_down(const MouseDownEvent& e);
  void dispatch_mouse_up(const MouseUpEvent& e);
  void dispatch_mouse_move(const MouseMoveEvent& e);
  void dispatch_scroll_wheel(const ScrollWheelEvent& e);
  void dispatch_mouse_exit();
  void dispatch_key_down(const KeyDownEvent& e);
  void dispatch_key_up(const KeyUpEvent& e);
  // Input-method text for the focused element (innermost listener on the focus path).
  void dispatch_text_input(const TextInputEvent& e);
  bool accepts_text_input() const;
  // Dispatches along the focus path; false when nothing (element or app handler) took it.
  bool dispatch_action(const AnyAction& a);
  bool dispatch_action(std::string_view name);

  // Focus.
  void focus(uint64_t focus_id);
  void blur();
  uint64_t focused_id() const { return focused_; }
  Subscription on_focus_in(const FocusHandle& h, std::function<void(Window&, App&)> fn);
  Subscription on_focus_out(const FocusHandle& h, std::function<void(Window&, App&)> fn);
  void stop_propagation() { propagate_ = false; }
  Point mouse_position() const { return mouse_; }
  std::optional<Cursor> current_cursor() const { return cursor_; }

  // Element bounds recorded by the last frame, by explicit element id.
  std::optional<Bounds> element_bounds(const std::string& id) const;
  // Scroll offset of a scroll container by explicit id (for tests and views).
  std::optional<Point> scroll_offset(const std::string& id) const;

  // --- Used by elements while a frame is built. ---
  uint64_t enter_element(const std::string* id);
  // The identity an element with `id` would get at this point, without entering it.
  uint64_t peek_element_id(const std::string& id) const;
  // Lays an element out on its own within `width` (at exactly `width` with `fill_width`, as
  // list rows are) and returns its size.
  Size measure_element(AnyElement& e, float width, bool fill_width = false);
  void exit_element();
  const TextStyle& text_style() const { return text_styles_.back(); }
  void push_text_style(TextStyle s) { text_styles_.push_back(std::move(s)); }
  void pop_text_style() { text_styles_.pop_back(); }
  bool is_hovered(uint64_t frame_id) {
    bool h = hovered_.count(frame_id) != 0;
    if (!logs_.empty()) note_query(frame_id, false, h);
    return h;
  }
  bool is_active(uint64_t frame_id) {
    bool a = active_.count(frame_id) != 0;
    if (!logs_.empty()) note_query(frame_id, true, a);
    return a;
  }
  bool group_hovered(const std::string& g);
  bool group_active(const std::string& g);
  LayoutEngine& layout_engine() { return layout_; }
  TextSystem& text_system();
  template <class S>
  S& element_state(uint64_t frame_id) {
    auto& e = state_[frame_id];
    e.frame = frame_;
    if (!logs_.empty()) note_state(frame_id);
    if (!e.value.has_value() || e.value.type() != typeid(S)) e.value = S{};
    return std::any_cast<S&>(e.value);
  }
  void record_bounds(const std::string& id, Bounds b) {
    detail::IdSlot& slot = ids_[id];
    slot.bounds = b;
    slot.bounds_build = build_serial_;
    if (!logs_.empty()) note_bounds(&slot, b);
  }
  // What is drawn here may change without a notify (a canvas): the enclosing views render again
  // next frame.
  void note_uncacheable();
  // What is built here follows a counter that moves without a notify (a list's scroll position
  // and items): the enclosing views are kept only while `*rev` still holds what it holds now.
  void note_revision(const std::shared_ptr<const uint64_t>& rev);
  // A scroll container's offset (its element state) moved outside a frame: the views that
  // placed it render again, the others are kept.
  void scroll_state_changed(uint64_t frame_id);
  HitId insert_hit(HitArea area);
  // A plain hit area (canvases); hovered when the pointer is inside it and the clip.
  HitId insert_hitbox(Bounds b, bool occlude = false);
  bool is_hitbox_hovered(HitId id) const;
  void push_clip(Bounds b) { clips_.push_back(clips_.empty() ? b : clips_.back().intersect(b)); }
  void pop_clip() { clips_.pop_back(); }
  std::optional<Bounds> current_clip() const {
    return clips_.empty() ? std::nullopt : std::optional<Bounds>(clips_.back());
  }
  std::shared_ptr<const QImage> asset_image(const std::string& path);
  // A decoded picture its owner has dropped: the renderer forgets its scaled copies now rather
  // than when they age out. Unknown pictures are ignored.
  void release_image(const std::shared_ptr<ImageData>& image);
  size_t scaled_image_count() const;  // the renderer's scaled copies (tests)
  std::shared_ptr<const QImage> svg_image(const std::string& path, Size px_size, Hsla tint);
  void note_layout_id(LayoutId) {}
  // Queues an element to be prepainted and painted after the main tree.
  // Whether a box (even an empty one) touches the visible area: the viewport cut to the
  // current clip. Prepaint only.
  bool in_view(Bounds b) const;
  // A canvas's paint runs between these; `visible` comes from its prepaint.
  bool begin_canvas_paint() {
    ++canvas_depth_;
    return std::exchange(canvas_wants_frame_, false);
  }
  void end_canvas_paint(Element* e, size_t first, bool visible, bool outer_wanted);
  void defer_element(Element* e, Point origin, int priority) {
    note_uncacheable();
    deferred_.push_back({priority, deferred_.size(), e, origin});
  }

  // Painting (elements and canvases).
  void paint_quad(QuadPrim q) { scene_.push(std::move(q)); }
  void paint_shadow(ShadowPrim s) { scene_.push(std::move(s)); }
  void paint_path(PathPrim p) { scene_.push(std::move(p)); }
  void paint_image(ImagePrim i) { scene_.push(std::move(i)); }
  void paint_text(TextPrim t) { scene_.push(std::move(t)); }
  void paint_backdrop_blur(BackdropBlurPrim b) { scene_.push(std::move(b)); }
  void push_layer_clip(Bounds b, Corners r) { scene_.push(ClipPush{b, r}); }
  void pop_layer_clip() { scene_.push(ClipPop{}); }
  void push_opacity(float a) { scene_.push(OpacityPush{a}); }
  void pop_opacity() { scene_.push(OpacityPop{}); }
  // While painting: a scrolled list's content is scene primitives [first, last) and its rows lie
  // at `rows` (item, logical top). The next frame compares them to move the content's pixels
  // by the scroll instead of repainting them.
  void note_scrolled_content(uint64_t key, size_t first, size_t last, std::vector<std::pair<size_t, float>> rows);

  // Internal drags.
  std::optional<std::type_index> active_drag_type() const {
    return drag_ ? std::optional<std::type_index>(drag_->type) : std::nullopt;
  }
  bool dragging() const { return drag_.has_value(); }
  static constexpr float kDragThreshold = 4;
  // Desktop file drags over this window (the native glue and tests feed these in).
  void dispatch_external_drag(const ExternalDragEvent& e);
  Subscription on_external_drag(std::function<void(const ExternalDragEvent&, Window&, App&)> fn);

  // Tooltips appear after the pointer rests this long on their element.
  void set_tooltip_delay(Duration d) { tooltip_delay_ = d; }
  bool tooltip_visible() const { return tooltip_.has_value(); }

  // Test hooks.
  void set_test_size(Size logical, float scale);
  // Benchmarks: build frames (render, layout, prepaint, scene) without rasterising them.
  void set_rasterize(bool on) { rasterize_ = on; }

 private:
  friend class App;
  friend class NativeWindow;
  Window(App& app, const WindowOptions& o);
  void entity_notified(EntityId id);
  void clock_advanced();
  void build_frame();
  void paint_frame();
  void rasterize_scene();
  std::vector<size_t> hit_test(Point p) const;
  void update_hover(bool dispatch_hover_events);
  void present();
  void on_native_resize();
  // refresh() without dropping the kept views: for changes they are checked against (an entity
  // notified, a hover or press state).
  void refresh_frame();
  bool build_tree(App& a, Size vp, bool keep_views);
  void on_native_activation();
  bool on_native_close();
  void dispatch_click_count(const MouseDownEvent& e, int& count);

  App& app_;
  WindowOptions options_;
  std::unique_ptr<NativeWindow> native_;
  std::unique_ptr<QBackingStore> backing_;
  std::unique_ptr<QPainterRenderer> renderer_;
  std::unique_ptr<GlRenderer> gl_;
  std::string renderer_note_;
  bool gl_stale_ = false;         // a frame was built that the GPU has not drawn yet
  mutable bool gl_read_ = true;   // image_ holds the GPU's last frame
  std::vector<QRect> gl_damage_;  // device rectangles the GPU has not drawn yet
  void start_presenting();
  void present_gl();
  AnyView root_;
  AnyElement tree_, previous_tree_;
  LayoutEngine layout_;
  Scene scene_, prev_scene_;
  struct ScrolledContent {
    uint64_t key;
    size_t first, last;
    std::vector<std::pair<size_t, float>> rows;
  };
  std::vector<ScrolledContent> scrolled_content_, prev_scrolled_content_;  // of scene_ and prev_scene_
  bool scroll_move(ScrollMove& mv) const;
  QRect last_moved_;
  mutable QImage image_;
  std::vector<DamageKey> drawn_keys_;  // of the frame in image_
  float drawn_scale_ = 0;
  std::vector<QRect> last_damage_;
  QRegion unpresented_;  // device pixels changed since the last present
  bool damage_tracking_ = true;
  uint64_t frame_ = 0;
  bool dirty_ = true;
  bool in_frame_ = false, refresh_after_frame_ = false;
  bool animation_requested_ = false;
  // Canvases that asked for paint frames, with their primitives' range in scene_.
  struct PaintAnimation {
    Element* element;
    size_t first, last;
  };
  std::vector<PaintAnimation> paint_anims_;
  bool paint_pending_ = false, canvas_wants_frame_ = false;
  int canvas_depth_ = 0;
  uint64_t paint_frames_ = 0;
  std::vector<std::function<void(Window&, App&)>> next_frame_;
  std::unordered_set<EntityId> reads_;

  // element identities
  struct IdLevel {
    uint64_t id;
    uint32_t next_child;
  };
  std::vector<IdLevel> id_stack_;
  std::vector<TextStyle> text_styles_;
  std::vector<Bounds> clips_;
  struct StateEntry {
    std::any value;
    uint64_t frame = 0;
  };
  std::unordered_map<uint64_t, StateEntry> state_;
  // Bounds and frame ids by explicit element id, stamped with the build that recorded them.
  std::unordered_map<std::string, detail::IdSlot> ids_;
  uint64_t build_serial_ = 1;
  size_t ids_after_prune_ = 0;

  Duration tooltip_delay_ = std::chrono::milliseconds(500);
  uint64_t tooltip_owner_ = 0;
  Task tooltip_timer_;
  struct TooltipState {
    uint64_t owner;
    AnyView view;
    Point at;
  };
  std::optional<TooltipState> tooltip_;
  struct ActiveDrag {
    std::type_index type;
    std::shared_ptr<void> value;
    AnyView preview;
  };
  std::optional<ActiveDrag> drag_;
  std::optional<Div::DragSource> drag_candidate_;
  std::vector<std::pair<std::shared_ptr<detail::ListenerRec>, std::function<void(const ExternalDragEvent&, Window&, App&)>>>
      external_drag_observers_;
  AnyElement tooltip_tree_;
  LayoutEngine tooltip_layout_;
  void update_tooltip_owner();
  struct DeferredDraw {
    int priority;
    size_t seq;
    Element* element;
    Point origin;
  };
  std::vector<DeferredDraw> deferred_;
  // focus
  uint64_t focused_ = 0;
  std::vector<Div*> div_stack_, focus_path_;
  Div* root_div_ = nullptr;
  struct FocusListener {
    std::shared_ptr<detail::ListenerRec> rec;
    uint64_t id;
    bool in;
    std::function<void(Window&, App&)> fn;
  };
  std::vector<FocusListener> focus_listeners_;
  std::vector<Div*> dispatch_path() const;
  void push_div(Div* d);
  void pop_div() { div_stack_.pop_back(); }
  friend class Div;

  // hit testing and input
  std::vector<HitArea> hits_;
  void note_sensitive(const HitArea& area);

  // Views kept from frame to frame (retained.cpp).
  friend class detail::ViewElement;
  std::vector<detail::KeptLog*> logs_;  // of the views being built, innermost last
  std::unordered_map<uint64_t, detail::ViewElement*> kept_prev_, kept_next_;
  std::vector<detail::ViewElement*> kept_now_;  // taken over this frame, checked after layout
  std::vector<detail::ViewElement*> around_now_;  // kept around a nested view this frame
  // Primitive ranges copied by views kept around a nested one: {old first, old last, first, last}.
  std::vector<std::array<size_t, 4>> around_copies_;
  std::vector<AnyElement> retired_;  // trees of views rendered in place, alive to the frame's end
  size_t around_count_ = 0;
  std::unordered_set<EntityId> notified_, frame_notified_;
  std::unordered_set<uint64_t> scrolled_, frame_scrolled_;  // element states moved by the wheel
  std::vector<HitArea> prev_hits_;
  bool view_caching_ = true, drop_kept_ = true, keep_views_ = false, kept_failed_ = false;
  size_t kept_count_ = 0, focus_sets_ = 0;
  Size kept_viewport_{};
  float kept_scale_ = 0;
  uint64_t kept_fonts_ = 0, kept_focus_ = 0;
  void note_query(uint64_t frame_id, bool active, bool value);
  void note_group(const std::string& g, bool active, bool value);
  void note_state(uint64_t frame_id);
  void note_bounds(detail::IdSlot* slot, Bounds b);
  void note_frame_id(detail::IdSlot* slot, uint64_t gid);
  void shift_kept(const std::vector<SceneSplice>& splices);
  std::unordered_set<uint64_t> hovered_, active_;
  std::unordered_set<std::string> hovered_groups_, active_groups_, referenced_groups_;
  std::unordered_set<uint64_t> hover_sensitive_, active_sensitive_;
  Point mouse_{-1e9f, -1e9f};
  bool mouse_inside_ = false;
  bool propagate_ = true;
  std::optional<Cursor> cursor_;
  std::optional<MouseButton> pressed_button_;
  Point press_position_;
  std::unordered_set<uint64_t> pressed_;
  int click_count_ = 0;
  uint32_t system_moves_ = 0, title_bar_double_clicks_ = 0;
  Instant last_press_time_{};
  Point last_press_pos_{};
  MouseButton last_press_button_ = MouseButton::Left;

  // images rasterised for this window, kept while shown and a while after (trim_images)
  struct CachedImage {
    std::shared_ptr<const QImage> image;
    uint64_t used;
  };
  std::unordered_map<std::string, CachedImage> images_;

  std::function<bool(Window&, App&)> should_close_;
  std::vector<std::pair<std::shared_ptr<detail::ListenerRec>, std::function<void(Window&, App&)>>>
      bounds_observers_, activation_observers_;
  std::optional<Size> test_size_;
  bool rasterize_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for deferred calls
  int in_native_event_ = 0;  // depth of the platform's event handler on the stack
  float test_scale_ = 1;
  // Frame pacing, in-place painting and this frame's paint-only motions (window.cpp,
  // paint_motion.hpp). Owned here, not in tables keyed by the window's address, so a window made
  // where a closed one was starts afresh.
  std::unique_ptr<detail::Pacing> pacing_;
  std::unique_ptr<detail::DirectPaint> direct_;
  std::unique_ptr<detail::MotionFrame> motions_;
  friend detail::Pacing& pacing_of(const Window& w);
  friend detail::DirectPaint& direct_of(const Window& w);
  friend detail::MotionFrame& motions_of(const Window& w);
};

template <class S>
LayoutId Canvas<S>::request_layout(Window& w) {
  lid_ = w.layout_engine().add(style_, {}, nullptr, true);
  return lid_;
}

template <class S>
void Canvas<S>::prepaint(Window& w, Point origin) {
  Bounds b = w.layout_engine().bounds(lid_);
  bounds_ = {origin + b.origin, b.size};
  visible_ = w.in_view(bounds_);
  if (!still_) w.note_uncacheable();
  state_.emplace(pre_(bounds_, w, w.app()));
}

template <class S>
void Canvas<S>::paint(Window& w) {
  if (!state_) return;
  size_t first = w.scene().size();
  bool outer = w.begin_canvas_paint();
  paint_(bounds_, *state_, w, w.app());
  w.end_canvas_paint(this, first, visible_, outer);
}

}  // namespace gui
