// A virtualised grid: `count` cells in rows of `columns` equal columns, every row `row_height`
// high with `gap` between rows and columns, inside a scroll container named by its id. The
// grid is as tall as all its rows and builds only the cells of the rows in view, plus
// `overscan` px either side; `cell(i)` builds cell i while the frame is laid out.
//
// Decisions:
// - The rows in view come from the last frame: the band of the grid its scroll container
//   showed then, moved by how far the container scrolled since (its offset is known while the
//   frame is laid out), so a scroll builds exactly the rows it brings into view.
// - A frame where the last frame's band cannot be trusted builds every row: the first, one
//   whose viewport size differs (a resize, which renders every view anyway), and one whose
//   `key` differs. The key is the caller's word for what above the grid can move it (a
//   section shown or hidden); moves it does not cover are left to the overscan.
// - Prepaint checks the rows really in view against the rows built. When the grid moved past
//   the overscan in a way the key did not say, it asks for a frame that renders its view again
//   (with the band it has just seen); the window cannot build a frame twice on an element's
//   word, so that one frame shows those rows empty.
// - The column count is the caller's (from the width it has), so that the grids of one page
//   agree in the frame that changes it; cells are the grid's direct children in order, so
//   their ids, bounds and clicks are those of an ordinary grid.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {

using GridCell = std::function<AnyElement(size_t ix, Window&, App&)>;

class VirtualGrid final : public Element, public StyleMethods<VirtualGrid> {
 public:
  VirtualGrid(std::string id, std::string scroll_id, size_t count, GridCell cell)
      : id_(std::move(id)), scroll_id_(std::move(scroll_id)), count_(count), cell_(std::move(cell)) {}
  Style& style() { return style_; }
#define GUI_GRID_SETTER(name, type, ...) \
  VirtualGrid& name(type v)& {             \
    __VA_ARGS__;                           \
    return *this;                          \
  }                                        \
  VirtualGrid&& name(type v)&& {           \
    __VA_ARGS__;                           \
    return std::move(*this);               \
  }
  GUI_GRID_SETTER(columns, uint32_t, cols_ = v < 1 ? 1 : v)
  GUI_GRID_SETTER(row_height, float, row_h_ = v < 1 ? 1 : v)
  GUI_GRID_SETTER(cell_gap, float, gap_ = v < 0 ? 0 : v)
  GUI_GRID_SETTER(overscan, float, overscan_ = v < 0 ? 0 : v)
  GUI_GRID_SETTER(key, uint64_t, key_ = v)
#undef GUI_GRID_SETTER

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override { inner_->paint(w); }
  // Rows built in the current frame, [first, last).
  std::pair<size_t, size_t> built_rows() const { return rows_built_; }

 private:
  struct Memo {
    bool valid = false;
    Size viewport{};
    uint64_t key = 0;
    float band_top = 0, band_bottom = 0;  // what was in view, from the top of row 0
    float scroll_y = 0;                   // the container's offset then
  };
  size_t row_count() const { return cols_ ? (count_ + cols_ - 1) / cols_ : 0; }
  std::string id_, scroll_id_;
  size_t count_;
  GridCell cell_;
  Style style_;
  uint32_t cols_ = 1;
  float row_h_ = 1, gap_ = 0, overscan_ = 0;
  uint64_t key_ = 0;
  std::optional<Div> inner_;
  const Div* top_ = nullptr;  // the spacer above the built rows, inside inner_
  std::pair<size_t, size_t> rows_built_{0, 0};
  uint64_t memo_id_ = 0;
};

inline VirtualGrid virtual_grid(std::string id, std::string scroll_id, size_t count, GridCell cell) {
  return VirtualGrid(std::move(id), std::move(scroll_id), count, std::move(cell));
}

}  // namespace gui
