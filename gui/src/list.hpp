// Virtualised lists. `uniform_list(id, count, render_range)` is a vertical scroll container of
// `count` rows of one height that renders only the rows in view (plus one either side): the
// range comes from the scroll offset and the size the list had in the previous frame (the
// window on the first), and a frame is requested again when that size changed. The row height
// is given, or measured from row 0 at the list's last width.
//
// `list(state, render_item)` is the variable-height list. Its `ListState` is a shared handle
// (copies refer to one list) kept by the view that owns the items; it holds the item count,
// the height of every item as it was last laid out, and the scroll position as a top item
// with an offset into it, so that a splice before the top item leaves what is in view where
// it was.
//
// Decisions:
// - An item's height is known once it has been laid out in the list; an item never laid out is
//   measured on its own at the list's width just before it is first needed. Heights are kept
//   until the item is spliced out or re-measured, so a caller whose row changes its height
//   splices it (or calls `remeasure_items`). After each frame the heights read from the laid
//   out rows replace the kept ones, and a frame is requested when one changed.
// - The overdraw (above the top item and below the list's bottom) is measured ahead: a row
//   there is rendered only when its height is not known yet, and only the rows in view go into
//   the frame's tree, so a scroll step over measured rows renders and lays out what it shows.
// - Pinned to the end, the list shows its last item at its bottom edge on every frame, so it
//   follows appended items. The wheel unpins it when it moves up, and scrolling back to the end
//   pins it again.
// - The scroll handler gets the visible range after every wheel event and whenever a frame lays
//   out a different range; it runs after the frame (deferred), so it may update entities.
// - A thin scrollbar thumb is drawn while the content is taller than the list; its size and
//   place use the average known height for items not measured yet.
// - The list tells the window where its rows' primitives and rows lie each frame, so that a
//   step that only scrolled moves the old pixels and repaints the strip that came into view
//   (see damage.hpp).
// - Kept rows (`keep_rows`): the caller names each row's inputs by a digest, and a row whose
//   digest is one the list laid out (or measured) in its last layout is that element laid out,
//   prepainted and painted again, not rendered. Layout, hover styles, hit areas and primitives
//   are all worked out afresh from the kept element, so a row may move (a scroll step, an
//   append while pinned) and still be kept: a kept view must sit where it sat. The list holds
//   the rows of its last layout only (those in view, those it measured and those still in its
//   overdraw), so a long list keeps a screenful and its overdraw, and a row measured ahead is
//   not rendered again when it comes into view. A row whose layout consumed something (an animation's content, a nested
//   view: `detail::single_layouts`) is never kept; a measured row without one goes into the
//   tree as it was measured. A frame that keeps nothing (`Window::set_view_caching(false)`, a
//   frame built again) renders every row.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {

using RenderRange = std::function<std::vector<AnyElement>(size_t begin, size_t end, Window&, App&)>;

class UniformList final : public Element, public StyleMethods<UniformList> {
 public:
  UniformList(std::string id, size_t count, RenderRange render)
      : id_(std::move(id)), count_(count), render_(std::move(render)) {}
  Style& style() { return style_; }
  UniformList&& item_height(float h) && {
    item_h_ = h;
    return std::move(*this);
  }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override { inner_->paint(w); }
  // The range rendered in the current frame.
  std::pair<size_t, size_t> rendered_range() const { return range_; }

 private:
  struct Memo {
    float width = 0, height = 0, item_h = 0;
  };
  std::string id_;
  size_t count_;
  RenderRange render_;
  Style style_;
  std::optional<float> item_h_;
  std::optional<Div> inner_;
  std::pair<size_t, size_t> range_{0, 0};
  uint64_t memo_id_ = 0;
};

inline UniformList uniform_list(std::string id, size_t count, RenderRange render) {
  return UniformList(std::move(id), count, std::move(render));
}

enum class ListAlignment : uint8_t { Top, Bottom };

// A scroll position: `item_ix` (== item count: the end) and the pixels of it above the top edge.
struct ListOffset {
  size_t item_ix = 0;
  float offset_in_item = 0;
  friend bool operator==(const ListOffset&, const ListOffset&) = default;
};

struct ListScrollEvent {
  size_t visible_begin = 0, visible_end = 0;  // items at least partly in view
  size_t count = 0;
  bool at_end = false;
};

using ListScrollHandler = std::function<void(const ListScrollEvent&, Window&, App&)>;

class ListState {
 public:
  ListState(size_t count = 0, ListAlignment alignment = ListAlignment::Top, float overdraw_px = 0);

  size_t item_count() const;
  // Forgets every item and its height; the scroll position goes to the top.
  void reset(size_t count);
  // Replaces items [begin, end) by `count` new ones (measured when next in view).
  void splice(size_t begin, size_t end, size_t count);
  void scroll_to(ListOffset top);
  // Shows the end and follows appended items.
  void scroll_to_end();
  void set_pinned_to_end(bool pinned);
  bool pinned_to_end() const;
  ListOffset logical_scroll_top() const;
  // Whether the last frame showed the end of the list.
  bool at_end() const;
  void remeasure();
  void remeasure_items(size_t begin, size_t end);
  // Scrolls by `dy` px (positive: towards the end), as the wheel does.
  void scroll_by(float dy);
  void set_scroll_handler(ListScrollHandler fn);
  std::pair<size_t, size_t> visible_range() const;
  // Known height of an item, if it was laid out or measured.
  std::optional<float> item_height(size_t ix) const;

  struct Inner;
  std::shared_ptr<Inner> inner_;
};

using RenderItem = std::function<AnyElement(size_t ix, Window&, App&)>;
// Everything item `ix`'s row shows, folded; 0: render it every time.
using RowDigest = std::function<uint64_t(size_t ix, Window&, App&)>;

class List final : public Element, public StyleMethods<List> {
 public:
  List(ListState state, RenderItem render) : state_(std::move(state)), render_(std::move(render)) {}
  Style& style() { return style_; }
  List&& id(std::string v) && {
    id_ = std::move(v);
    return std::move(*this);
  }
  // Rows whose digest the last layout saw are laid out again, not rendered (see above).
  List&& keep_rows(RowDigest digest) && {
    digest_ = std::move(digest);
    return std::move(*this);
  }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override;

 private:
  ListState state_;
  RenderItem render_;
  RowDigest digest_;
  Style style_;
  std::string id_ = "list";
  std::optional<Div> outer_;
  std::vector<std::pair<size_t, Div*>> rows_;
  std::pair<size_t, size_t> painted_{0, 0};  // the rows' primitives in the scene
  uint64_t memo_id_ = 0;
};

inline List list(ListState state, RenderItem render) { return List(std::move(state), std::move(render)); }

}  // namespace gui
