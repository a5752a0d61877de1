#include "gui/src/list.hpp"

#include <cmath>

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
