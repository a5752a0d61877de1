#include "gui/src/list.hpp"

#include <cmath>
#include <unordered_map>

#include "gui/src/animation.hpp"
#include "gui/src/retained.hpp"

namespace gui {

LayoutId UniformList::request_layout(Window& w) {
  uint64_t gid = w.peek_element_id(id_);
  memo_id_ = gid ^ 0x6c697374ULL;
  Memo& memo = w.element_state<Memo>(memo_id_);
  Point& offset = w.element_state<Point>(gid);
  Size vp = w.viewport_size();
  float height = memo.height > 0 ? memo.height : vp.height;
  float width = memo.width > 0 ? memo.width : vp.width;
  float h = item_h_.value_or(memo.item_h);
  if (h <= 0 && count_ > 0) {
    // Measure row 0 on its own at the list's width.
    auto rows = render_(0, 1, w, w.app());
    if (!rows.empty()) h = w.measure_element(rows.front(), width).height;
  }
  h = std::max(h, 1.f);
  memo.item_h = h;
  float max_off = std::max(0.f, float(count_) * h - height);
  offset.y = std::clamp(offset.y, 0.f, max_off);
  size_t first = size_t(std::max(0.f, std::floor(offset.y / h) - 1));
  size_t last = std::min(count_, size_t(std::ceil((offset.y + height) / h)) + 1);
  if (first > last) first = last;
  range_ = {first, last};
  Div d = div();
  d.style() = style_;
  d.id(id_).overflow_y_scroll().relative();
  d.child(div().w_full().h(float(count_) * h).flex_shrink_0());
  std::vector<AnyElement> rows = render_(first, last, w, w.app());
  for (size_t i = 0; i < rows.size(); ++i)
    d.child(div().absolute().left(0).right(0).top(float(first + i) * h).h(h).flex_col().child(std::move(rows[i])));
  inner_.emplace(std::move(d));
  return inner_->request_layout(w);
}

void UniformList::prepaint(Window& w, Point o) {
  inner_->prepaint(w, o);
  Memo& memo = w.element_state<Memo>(memo_id_);
  Size s = inner_->bounds().size;
  if (s.height != memo.height || s.width != memo.width) {
    bool first_frame = memo.height == 0 && memo.width == 0;
    memo.width = s.width;
    memo.height = s.height;
    if (!first_frame || s.height != w.viewport_size().height) w.refresh();
  }
}

}  // namespace gui

namespace gui {
namespace {
// A box painted and hit `d` away from where it is laid out: its layout inputs stay the same
// when only the scroll moves it, so the memoised results of its rows hold.
// Its primitives' range in the scene goes to `painted`, for the window to move their pixels
// when the next frame only scrolled them.
class Shifted final : public Element {
 public:
  Shifted(Div inner, Point d, std::pair<size_t, size_t>* painted) : inner_(std::move(inner)), d_(d), painted_(painted) {}
  LayoutId request_layout(Window& w) override { return inner_.request_layout(w); }
  void prepaint(Window& w, Point o) override { inner_.prepaint(w, o + d_); }
  void paint(Window& w) override {
    painted_->first = w.scene().size();
    inner_.paint(w);
    painted_->second = w.scene().size();
  }

 private:
  Div inner_;
  Point d_;
  std::pair<size_t, size_t>* painted_;
};

// A row the list may lay out again in a later layout: its element and whether laying it out
// consumed part of it.
struct KeptRow {
  explicit KeptRow(AnyElement e) : el(std::move(e)) {}
  AnyElement el;
  bool single = false;
  uint64_t placed = 0;  // the layout that last put it into the tree
  size_t ix = 0;        // the item it was measured or placed for
};

// A kept row in the tree: what it lays out, prepaints and paints is the shared element's.
class SharedRow final : public Element {
 public:
  explicit SharedRow(std::shared_ptr<KeptRow> row) : row_(std::move(row)) {}
  LayoutId request_layout(Window& w) override {
    const uint64_t before = detail::single_layouts;
    const LayoutId id = row_->el->request_layout(w);
    if (detail::single_layouts != before) row_->single = true;
    return id;
  }
  void prepaint(Window& w, Point o) override { row_->el->prepaint(w, o); }
  void paint(Window& w) override { row_->el->paint(w); }

 private:
  std::shared_ptr<KeptRow> row_;
};
}  // namespace

struct ListState::Inner {
  std::vector<float> heights;  // < 0: not measured; written through `set` and `clear_heights`
  // The measured heights' sum and count, kept with every write: the scrollbar of a long list
  // then walks the rows on one side of the top row only, not all of them every frame.
  double known = 0;
  size_t known_n = 0;
  void set(size_t i, float h) {
    float& old = heights[i];
    if (old >= 0) known -= old, --known_n;
    old = h;
    if (h >= 0) known += h, ++known_n;
  }
  void clear_heights(size_t count) {
    heights.assign(count, -1.f);
    known = 0;
    known_n = 0;
  }
  ListOffset top;
  ListAlignment alignment = ListAlignment::Top;
  float overdraw = 0;
  bool pinned = false, at_end = false, scrolled = false, report_scroll = false;
  ListScrollHandler handler;
  std::pair<size_t, size_t> visible{0, 0};
  std::optional<ListScrollEvent> reported;
  Size size{};  // the list's size in the last frame
  float layout_w = 0;  // the width the heights were measured at
  // Moves with every change made through the handle (items, scroll position, pinning): a view
  // that laid the list out is kept only while it holds what it held then.
  uint64_t revision = 0;
  // The rows of the last layout by digest (`List::keep_rows`), and that layout's count.
  std::unordered_map<uint64_t, std::shared_ptr<KeptRow>> kept;
  uint64_t layouts = 0;
};

ListState::ListState(size_t count, ListAlignment alignment, float overdraw_px) : inner_(std::make_shared<Inner>()) {
  inner_->clear_heights(count);
  inner_->alignment = alignment;
  inner_->overdraw = std::max(0.f, overdraw_px);
}

size_t ListState::item_count() const { return inner_->heights.size(); }

void ListState::reset(size_t count) {
  ++inner_->revision;
  inner_->clear_heights(count);
  inner_->top = {};
  inner_->kept.clear();
}

void ListState::splice(size_t begin, size_t end, size_t count) {
  ++inner_->revision;
  auto& h = inner_->heights;
  begin = std::min(begin, h.size());
  end = std::clamp(end, begin, h.size());
  for (size_t i = begin; i < end; ++i) inner_->set(i, -1.f);
  h.erase(h.begin() + ptrdiff_t(begin), h.begin() + ptrdiff_t(end));
  h.insert(h.begin() + ptrdiff_t(begin), count, -1.f);
  ListOffset& t = inner_->top;
  if (t.item_ix >= end) t.item_ix = t.item_ix - (end - begin) + count;
  else if (t.item_ix >= begin) t = {begin, 0};
}

void ListState::scroll_to(ListOffset top) {
  top.item_ix = std::min(top.item_ix, item_count());
  ++inner_->revision;
  inner_->top = top;
  inner_->pinned = false;
}

void ListState::scroll_to_end() {
  ++inner_->revision;
  inner_->top = {item_count(), 0};
  inner_->pinned = true;
}

void ListState::set_pinned_to_end(bool pinned) {
  if (pinned != inner_->pinned) ++inner_->revision;
  inner_->pinned = pinned;
}
bool ListState::pinned_to_end() const { return inner_->pinned; }
ListOffset ListState::logical_scroll_top() const { return inner_->top; }
bool ListState::at_end() const { return inner_->at_end; }
void ListState::remeasure() { remeasure_items(0, item_count()); }

void ListState::remeasure_items(size_t begin, size_t end) {
  end = std::min(end, item_count());
  ++inner_->revision;
  for (size_t i = begin; i < end; ++i) inner_->set(i, -1.f);
}

void ListState::scroll_by(float dy) {
  if (dy == 0) return;
  ++inner_->revision;
  inner_->top.offset_in_item += dy;
  if (dy < 0) inner_->pinned = false;
  inner_->scrolled = true;
}

void ListState::set_scroll_handler(ListScrollHandler fn) { inner_->handler = std::move(fn); }
std::pair<size_t, size_t> ListState::visible_range() const { return inner_->visible; }

std::optional<float> ListState::item_height(size_t ix) const {
  if (ix >= item_count() || inner_->heights[ix] < 0) return std::nullopt;
  return inner_->heights[ix];
}

LayoutId List::request_layout(Window& w) {
  ListState::Inner& s = *state_.inner_;
  App& app = w.app();
  Size vp = w.viewport_size();
  float H = s.size.height > 0 ? s.size.height : vp.height;
  float W = s.size.width > 0 ? s.size.width : vp.width;
  size_t n = s.heights.size();
  s.layout_w = W;
  w.note_revision(std::shared_ptr<const uint64_t>(state_.inner_, &s.revision));
  // An item measured here is rendered again for the frame's tree unless its row is kept and its
  // layout consumed nothing: an animation hands its content to the frame it builds, so a
  // measured copy would go into the tree empty, 0 px high, and a 0 px row at the bottom edge is
  // never in view to be measured again.
  // Kept rows: those of the last layout, and this layout's own as it places or measures them.
  const uint64_t layout = ++s.layouts;
  // A frame that keeps nothing renders the rows it places, but the rows measured ahead stay for
  // the next that keeps: dropped there, the rows a conversation measured as it opened were
  // rendered again on their way into view.
  std::unordered_map<uint64_t, std::shared_ptr<KeptRow>> kept;
  const bool keeping = digest_ && detail::ViewElement::keeping(w);
  if (digest_) kept.swap(s.kept);
  else s.kept.clear();
  auto height_of = [&](size_t i) -> float {
    if (s.heights[i] < 0) {
      const uint64_t d = digest_ ? digest_(i, w, app) : 0;
      auto row = std::make_shared<KeptRow>(render_(i, w, app));
      const uint64_t before = detail::single_layouts;
      s.set(i, row->el ? w.measure_element(row->el, W, true).height : 0.f);
      row->single = detail::single_layouts != before;
      row->ix = i;
      if (d && row->el && !row->single) s.kept.insert_or_assign(d, std::move(row));
    }
    return s.heights[i];
  };
  // The row element of item `i` for the tree: kept when its digest was seen, else rendered.
  auto row_of = [&](size_t i) -> AnyElement {
    const uint64_t d = digest_ ? digest_(i, w, app) : 0;
    if (!d) return render_(i, w, app);
    std::shared_ptr<KeptRow> row;
    if (auto it = s.kept.find(d); it != s.kept.end() && it->second->placed != layout) row = it->second;
    else if (auto old = keeping ? kept.find(d) : kept.end(); old != kept.end() && old->second && !old->second->single)
      row = std::move(old->second);
    if (!row) {
      AnyElement e = render_(i, w, app);
      if (!e) return e;
      row = std::make_shared<KeptRow>(std::move(e));
    }
    row->placed = layout;
    row->ix = i;
    s.kept.insert_or_assign(d, row);
    return AnyElement(SharedRow(std::move(row)));
  };
  auto end_position = [&]() -> ListOffset {
    float acc = 0;
    size_t i = n;
    while (i > 0 && acc < H) acc += height_of(--i);
    return acc < H ? ListOffset{0, 0} : ListOffset{i, acc - H};
  };

  ListOffset& top = s.top;
  if (s.pinned || top.item_ix >= n) {
    top = end_position();
  } else {
    while (top.offset_in_item < 0 && top.item_ix > 0) top.offset_in_item += height_of(--top.item_ix);
    if (top.offset_in_item < 0) top.offset_in_item = 0;
    while (top.item_ix < n && top.offset_in_item >= height_of(top.item_ix)) top.offset_in_item -= height_of(top.item_ix++);
    float below = -top.offset_in_item;
    for (size_t i = top.item_ix; i < n && below < H; ++i) below += height_of(i);
    if (below < H) top = end_position();
  }

  size_t begin = std::min(top.item_ix, n);
  for (float acc = 0; begin > 0 && acc < s.overdraw;) acc += height_of(--begin);
  float above = 0;
  for (size_t i = begin; i < top.item_ix && i < n; ++i) above += s.heights[i];
  size_t end = std::min(top.item_ix, n), vis_end = end;
  float y = -top.offset_in_item;
  while (end < n && y < H + s.overdraw) {
    y += height_of(end++);
    if (y - s.heights[end - 1] < H) vis_end = end;
  }
  s.at_end = end == n && y <= H + 0.5f;
  if (s.scrolled && s.at_end) s.pinned = true;
  s.report_scroll = s.report_scroll || s.scrolled;
  s.scrolled = false;
  s.visible = {std::min(top.item_ix, n), vis_end};

  float total_rendered = above + y + top.offset_in_item;
  float col_top = -above - top.offset_in_item;
  if (s.alignment == ListAlignment::Bottom && begin == 0 && end == n && total_rendered < H) col_top = H - total_rendered;

  // Scrollbar from known heights, the average standing in for unmeasured items. What lies
  // before the top row is walked from whichever end is nearer (a list that follows its end has
  // a few rows after it), the other side worked out from the totals.
  const size_t top_ix = std::min(top.item_ix, n);
  const bool from_start = top_ix <= n - top_ix;
  double walked = 0;
  size_t walked_unknown = 0;
  for (size_t i = from_start ? 0 : top_ix, stop = from_start ? top_ix : n; i < stop; ++i)
    if (s.heights[i] >= 0) walked += s.heights[i];
    else ++walked_unknown;
  const size_t unknown_n = n - s.known_n;
  const double known_before = from_start ? walked : s.known - walked;
  const size_t unknown_before = from_start ? walked_unknown : unknown_n - walked_unknown;
  const double avg = s.known_n ? s.known / double(s.known_n) : 0;
  const float before = float(known_before + avg * double(unknown_before));
  const float content = float(s.known + avg * double(unknown_n));

  // Only the rows in view go into the tree: the overdraw either side is measured ahead (above),
  // and laying it out again every frame was most of a scroll step's cost.
  const size_t first_in = std::min(top.item_ix, n);
  col_top += above;
  rows_.clear();
  // The column is laid out at the top and shifted where it is painted: at `top(col_top)` every
  // scroll step offered its rows another height, so each row was measured afresh.
  Div col = div();
  col.absolute().left(0).right(0).top(0).flex_col();
  for (size_t i = first_in; i < vis_end; ++i) {
    AnyElement item = row_of(i);
    AnyElement row(div().flex_col().flex_shrink_0().child(std::move(item)));
    rows_.emplace_back(i, static_cast<Div*>(row.get()));
    col.child(std::move(row));
  }
  // The rows measured ahead in the overdraw stay kept while they are in it: dropped after one
  // layout, a row measured on its way in was rendered again when it reached the view. An index
  // a splice moved only keeps a row a while longer or drops it; the digest still decides.
  for (auto& [d, row] : kept)
    if (row && !row->single && row->ix >= begin && row->ix < end) s.kept.try_emplace(d, std::move(row));
  painted_ = {0, 0};
  AnyElement moved(Shifted(std::move(col), {0, col_top}, &painted_));
  auto st = state_;
  Div outer = div();
  outer.style() = style_;
  outer.id(id_).relative().overflow_hidden().child(std::move(moved))
      .on_scroll_wheel([st](const ScrollWheelEvent& e, Window& win, App&) mutable {
        st.scroll_by(e.delta.y);
        win.stop_propagation();
        win.redraw();  // the revision it moved renders the views that laid this list out
      })
      .child(canvas([](Bounds b, Window&, App&) { return b; },
                    [content, before, offset = top.offset_in_item](Bounds b, Bounds&, Window& win, App&) {
                      paint_scrollbar(win, b, content, before + offset);
                    })
                 .still()
                 .absolute().inset(0));
  outer_.emplace(std::move(outer));
  return outer_->request_layout(w);
}

void List::paint(Window& w) {
  outer_->paint(w);
  if (painted_.first >= painted_.second) return;
  std::vector<std::pair<size_t, float>> rows;
  rows.reserve(rows_.size());
  for (const auto& [ix, row] : rows_) rows.emplace_back(ix, row->bounds().origin.y);
  w.note_scrolled_content(reinterpret_cast<uintptr_t>(state_.inner_.get()), painted_.first, painted_.second,
                          std::move(rows));
}

void List::prepaint(Window& w, Point o) {
  outer_->prepaint(w, o);
  ListState::Inner& s = *state_.inner_;
  bool again = false;
  Size size = outer_->bounds().size;
  if (size != s.size) {
    bool first = s.size.width == 0 && s.size.height == 0;
    s.size = size;
    if (!first || size.height != w.viewport_size().height || size.width != w.viewport_size().width) again = true;
  }
  if (std::abs(size.width - s.layout_w) > 0.25f) {
    // Heights measured at another width (the first frame's guess, a resize) no longer hold.
    s.clear_heights(s.heights.size());
    rows_.clear();
    again = true;
  }
  for (auto& [ix, row] : rows_) {
    float h = row->bounds().size.height;
    if (ix < s.heights.size() && std::abs(h - s.heights[ix]) > 0.25f) {
      s.set(ix, h);
      again = true;
    }
  }
  if (again) w.refresh();
  if (!s.handler) return;
  ListScrollEvent ev{s.visible.first, s.visible.second, s.heights.size(), s.at_end};
  bool changed = !s.reported || s.reported->visible_begin != ev.visible_begin ||
                 s.reported->visible_end != ev.visible_end || s.reported->count != ev.count;
  if (!changed && !s.report_scroll) return;
  s.reported = ev;
  s.report_scroll = false;
  std::weak_ptr<ListState::Inner> weak = state_.inner_;
  Window* win = &w;
  w.app().defer([weak, ev, win](App& a) {
    if (auto in = weak.lock())
      if (in->handler) {
        auto fn = in->handler;
        fn(ev, *win, a);
      }
  });
}

}  // namespace gui
