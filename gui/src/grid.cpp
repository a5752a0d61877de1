#include "gui/src/grid.hpp"

#include <algorithm>
#include <cmath>

namespace gui {

LayoutId VirtualGrid::request_layout(Window& w) {
  memo_id_ = w.peek_element_id(id_) ^ 0x76677269640aULL;
  Memo& memo = w.element_state<Memo>(memo_id_);
  const size_t rows = row_count();
  const float pitch = row_h_ + gap_;
  size_t first = 0, last = rows;
  if (memo.valid && memo.viewport == w.viewport_size() && memo.key == key_) {
    // Known while laying out: the container was entered before its children.
    const float scrolled = w.scroll_offset(scroll_id_).value_or(Point{0, memo.scroll_y}).y - memo.scroll_y;
    const float top = memo.band_top + scrolled - overscan_, bottom = memo.band_bottom + scrolled + overscan_;
    first = size_t(std::clamp(std::floor(top / pitch), 0.f, float(rows)));
    last = size_t(std::clamp(std::floor(bottom / pitch) + 1, float(first), float(rows)));
  }
  rows_built_ = {first, last};

  const size_t n = last - first;
  const float total = rows ? float(rows) * pitch - gap_ : 0;
  const float above = float(first) * pitch, built = n ? float(n) * pitch - gap_ : 0;
  Div d = div();
  d.style() = style_;
  d.id(id_).flex_col();
  // The same three children every frame, so that the cells' ids keep their paths.
  AnyElement spacer = div().w_full().h(above).flex_none();
  top_ = static_cast<Div*>(spacer.get());
  Div block = div();
  block.grid_cols(int(cols_)).gap(gap_).flex_none();
  const size_t end = std::min(count_, last * cols_);
  for (size_t i = first * cols_; i < end; ++i) block.child(cell_(i, w, w.app()));
  d.child(std::move(spacer)).child(std::move(block)).child(div().w_full().h(std::max(0.f, total - above - built)).flex_none());
  inner_.emplace(std::move(d));
  return inner_->request_layout(w);
}

void VirtualGrid::prepaint(Window& w, Point o) {
  inner_->prepaint(w, o);
  // The spacer above the built rows starts where row 0 does.
  const float row0 = top_->bounds().top();
  Bounds area{{0, 0}, w.viewport_size()};
  if (auto clip = w.current_clip()) area = area.intersect(*clip);
  Memo& memo = w.element_state<Memo>(memo_id_);
  memo.valid = true;
  memo.viewport = w.viewport_size();
  memo.key = key_;
  memo.band_top = area.top() - row0;
  memo.band_bottom = area.bottom() - row0;
  memo.scroll_y = w.scroll_offset(scroll_id_).value_or(Point{}).y;
  // Rows in view that were not built: the grid moved past the overscan without a key change.
  const size_t rows = row_count();
  const float pitch = row_h_ + gap_;
  if (rows == 0 || area.empty() || memo.band_bottom <= 0 || memo.band_top >= float(rows) * pitch - gap_) return;
  const size_t need_first = size_t(std::clamp(std::floor(memo.band_top / pitch), 0.f, float(rows)));
  const size_t need_last = size_t(std::clamp(std::floor(memo.band_bottom / pitch) + 1, float(need_first), float(rows)));
  if (need_first < rows_built_.first || need_last > rows_built_.second) w.refresh();
}

}  // namespace gui
