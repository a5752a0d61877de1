// Kept views: a child view (an AnyView used as an element) that nothing changed since the last
// frame is not rendered, laid out from scratch, prepainted or painted again. Its element subtree
// moves over from the last frame's tree, its layout nodes are added again as they were, and its
// hit areas and scene primitives are copied from the last frame's.
//
// Decisions:
// - While a view is built its effects on the window are logged: the entities it read, the
//   hover, press and group states it asked for, the element states it touched, the ids it
//   placed, the hit areas and primitives it added and where its focus path ran. A view is kept
//   only when every one of those is as it was: no entity it read was notified, each state it
//   asked for has the same answer, focus and drag are unchanged, and it sits under the same
//   parent identity, text style, origin and clip. Viewport, scale and font changes and any
//   refresh() outside a frame (a tooltip, a test resize) drop every kept view.
// - A scroll renders the views it moves: a list notes its state's revision (moved by the wheel,
//   a splice, a scroll_to), a scroll container its offset's element state (moved by the wheel),
//   and a view is kept only while those are as they were.
// - What cannot be checked makes a view and its enclosing views render next frame: a canvas not
//   declared still (or one asking for paint frames), a hitbox, an element deferred to the top,
//   a frame or refresh asked for while it was built. Correctness first: when unsure, render.
// - A row measured on its own (lists) is laid out again in the frame's tree; only that pass
//   is noted, and the heights it gave persist in the list's state.
// - Layout is computed for the whole tree; when a kept view's boxes come out anywhere other than
//   where they were, the frame is built again with nothing kept (its views render twice in that
//   frame, as measured rows already do). A childless box that paints nothing and takes no input
//   (a `flex_1` spacer beside a clock that changed width) may come out elsewhere: its copied
//   primitives and hit areas hold nothing of its place (`MotionFrame::inert`).
// - A kept view's nested views are offered for the frame after at their places in this one
//   (the enclosing view's log holds their ranges relative to its own).
// - A view's log holds what its nested views did too, so a change read only by a nested view
//   would render every view around it. Each log therefore also holds its own share (`own`) and
//   its nested views in tree order with their ranges relative to its own (`nested`). A view
//   whose own share is clean is kept around the nested views that are not (any number of them:
//   a hover leaving one card for another dirties two): each renders in place (or is itself kept
//   around its own dirty ones), with the id, text style, clip, origin and enclosing boxes it
//   had. Their layout nodes go between the kept nodes before, between and after them, and the
//   boxes above them are laid out again (`LayoutEngine::add_previous_part`); their hit areas
//   and primitives go between the copied ones. The dirty views' ranges must follow one another
//   in tree order, or the view renders. The kept view's log is put together again from its own
//   share and its nested views' logs. When a kept box came out anywhere other than where it was
//   (a nested view grew, say), the frame is built again with nothing kept, as for a kept view.
//   A view holding the window's first box is kept around a nested one only when that box is
//   its own outermost (the window's root view): it puts the box back before its nested views
//   prepaint. The window renders its root through this element too, so a root whose own share
//   is clean is kept as a nested view is.
// - What cannot be checked is noted for every view around it (`uncacheable`: none of them is
//   taken over whole next frame) and for the view it happened in (`own_uncacheable`). A nested
//   view that cannot be kept (a card asking for frames while it zooms) is one of the dirty
//   views the view around it is kept around, frame after frame; only a view whose own share
//   cannot be kept renders. Its other nested views are offered as a kept view's are, in case
//   it renders after all.
// - A paint frame that repaints a canvas inside a kept view drops that view from the next
//   frame's kept set (its copied primitives would freeze the canvas), unless the canvas sits
//   in a nested view that renders next frame anyway (a spinner's own view) and painted as many
//   primitives again: the view is then kept around that one, as after a render frame. Without
//   this, each step of a spinner made the next notify inside the page render the whole page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/geometry.hpp"
#include "gui/src/layout.hpp"
#include "gui/src/paint_motion.hpp"
#include "gui/src/text.hpp"

namespace gui {

class Div;
class Window;

namespace detail {

class ViewElement;
struct IdSlot;

struct KeptLog {
  // Where the view was built.
  uint64_t parent_id = 0;
  uint32_t next_child_before = 0, next_child_after = 0;
  TextStyle text_style;
  uint64_t focused = 0;
  // Its layout nodes, in the engine of the frame they were computed in.
  LayoutId node_first = 0, node_root = 0;
  uint64_t layout_serial = 0;
  Point origin;
  std::optional<Bounds> clip;
  size_t hit_first = 0, hit_last = 0, prim_first = 0, prim_last = 0;
  // What it read and asked for.
  std::vector<EntityId> reads;
  struct Query {
    uint64_t frame_id;
    bool active, value;
  };
  std::vector<Query> queries;
  struct GroupQuery {
    std::string group;
    bool active, value;
  };
  std::vector<GroupQuery> groups;
  std::vector<uint64_t> states;
  std::vector<std::pair<std::weak_ptr<const uint64_t>, uint64_t>> revisions;
  std::vector<std::pair<IdSlot*, Bounds>> bounds;
  std::vector<std::pair<IdSlot*, uint64_t>> frame_ids;
  // The focus path below the view's parent, when the focused element is inside it.
  std::vector<Div*> focus_below;
  Div* root_div = nullptr;  // when the view holds the window's first box
  bool uncacheable = false;
  bool own_uncacheable = false;  // the view itself, not only a nested view, asked for it
  // The window's root view: never taken over whole (a frame the window builds has something
  // dirty inside it), so the lists above hold its own share alone, its reads excepted; its
  // nested views keep theirs.
  bool window_root = false;
  // Its paint-only motions, nested views' included, in paint order (paint_motion.hpp).
  std::vector<Motion> motions;
  // The view's own share of the lists above (theirs is its nested views').
  struct Own {
    std::vector<EntityId> reads;
    std::vector<Query> queries;
    std::vector<GroupQuery> groups;
    std::vector<std::pair<std::weak_ptr<const uint64_t>, uint64_t>> revisions;
    std::vector<uint64_t> states;
    std::vector<std::pair<IdSlot*, Bounds>> bounds;
    std::vector<std::pair<IdSlot*, uint64_t>> frame_ids;
  } own;
  // Its nested views in tree order, their ranges relative to the view's own firsts.
  struct Nested {
    // The nested view's element; null once it is gone (an element that dropped it).
    std::shared_ptr<ViewElement*> cell;
    ViewElement* view() const { return cell ? *cell : nullptr; }
    LayoutId node_off = 0, node_len = 0;
    size_t hit_off = 0, hit_len = 0, prim_off = 0, prim_len = 0;
    bool prepainted = false, painted = false, holds_focus = false;
    Point origin;
    std::optional<Bounds> clip;
    std::vector<Div*> divs;  // the view's boxes from its root down to the nested one
  };
  std::vector<Nested> nested;
  size_t div_depth = 0;  // of the window's box stack when the view was prepainted
};

class ViewElement final : public Element {
 public:
  explicit ViewElement(AnyView v) : view_(std::move(v)) {}
  ~ViewElement() override { *cell_ = nullptr; }
  ViewElement(const ViewElement&) = delete;
  ViewElement& operator=(const ViewElement&) = delete;
  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override;
  // Whether the frame being built keeps what it can of the last one: off with
  // `Window::set_view_caching(false)`, after kept views were dropped, in a measuring pass.
  static bool keeping(const Window& w);

 private:
  bool take_over(Window& w, ViewElement& old);
  // Kept around its dirty nested views, which render in place (`old` may be this).
  bool keep_around(Window& w, ViewElement& old);
  // Renders a nested view of a view kept around it, in place: kept around a dirty view of its
  // own where it can be, else afresh.
  LayoutId lay_out_in_place(Window& w);
  LayoutId render_afresh(Window& w);
  void prepaint_around(Window& w, Point o);
  void paint_around(Window& w);
  void note_in_parent_layout(Window& w);
  void note_in_parent_prepaint(Window& w, Point o);
  void note_in_parent_paint(Window& w);
  void gather_log();  // the log's lists again from its own share and its nested views'
  void offer_nested(Window& w);
  void note_nested_uncacheable(Window& w);
  static bool clean(Window& w, const KeptLog& l, bool own);
  AnyView view_;
  std::shared_ptr<ViewElement*> cell_ = std::make_shared<ViewElement*>(this);
  AnyElement inner_;
  KeptLog log_;
  uint64_t key_ = 0;
  bool kept_ = false;
  bool around_ = false;  // kept around the nested views `around_slots_` (in tree order)
  std::vector<size_t> around_slots_;
  size_t slot_ = 0;  // its place in the enclosing view's `nested`
  // Around: the kept nodes before, between and after the nested views: where they are now, how
  // many, and where they were in the last frame.
  struct KeptNodes {
    LayoutId first, len, prev_first;
  };
  std::vector<KeptNodes> around_kept_;
  bool around(size_t slot) const;
  bool painted_ = false;  // this frame
  // The last frame's ranges, read by the copies (the log holds this frame's).
  LayoutId prev_node_first_ = 0;
  size_t prev_hit_first_ = 0, prev_hit_last_ = 0, prev_prim_first_ = 0, prev_prim_last_ = 0;
  size_t focus_sets_ = 0, div_depth_ = 0;
  bool had_root_div_ = false;
  bool window_root_ = false;  // set by the window for its root
  friend class gui::Window;
};

}  // namespace detail
}  // namespace gui
