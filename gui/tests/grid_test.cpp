#include <gtest/gtest.h>

#include <vector>

#include "gui/src/grid.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

// A 300 x 400 window: a bar above a scroll container holding a lead box and a grid of 100
// cells in 3 columns, rows 50 px high with 10 px between them (34 rows, 2030 px), built with
// one row's height of overscan.
struct GridPage {
  static constexpr size_t kCount = 100;
  static constexpr uint32_t kCols = 3;
  static constexpr float kRow = 50, kGap = 10;
  TestApp t;
  float bar_h = 40, lead_h = 100;
  uint64_t key = 0;
  size_t built = 0;  // cells built by the last frame
  TestWindow w;
  GridPage()
      : w(test::open_probe(t, {300, 400}, [this](Window&, Context<test::Probe>&) {
          built = 0;
          return div().size_full().flex_col().child(div().h(bar_h).flex_none()).child(
              div()
                  .id("page")
                  .flex_1()
                  .min_h(0)
                  .overflow_y_scroll()
                  .flex_col()
                  .child(div().h(lead_h).flex_none())
                  .child(virtual_grid("g", "page", kCount,
                                      [this](size_t i, Window&, App&) -> AnyElement {
                                        ++built;
                                        return div().id(element_id("c", i)).h(kRow);
                                      })
                             .columns(kCols)
                             .row_height(kRow)
                             .cell_gap(kGap)
                             .overscan(kRow)
                             .key(key))
                  .child(div().id("after").h(30).flex_none()));
        })) {
    w.draw_if_needed();
  }
  void redraw() {
    w.window().refresh();
    w.draw_if_needed();
  }
  // Rows the container shows whose cells are missing from the frame.
  std::vector<size_t> blank_rows() {
    std::vector<size_t> out;
    const Bounds g = w.bounds_of("g"), page = w.bounds_of("page");
    for (size_t r = 0; r * kCols < kCount; ++r) {
      const float top = g.top() + float(r) * (kRow + kGap);
      if (top + kRow <= page.top() || top >= page.bottom()) continue;
      for (size_t i = r * kCols; i < std::min(kCount, (r + 1) * kCols); ++i)
        if (!w.bounds(element_id("c", i))) {
          out.push_back(r);
          break;
        }
    }
    return out;
  }
  size_t rows_in_view() {
    const Bounds g = w.bounds_of("g"), page = w.bounds_of("page");
    size_t n = 0;
    for (size_t r = 0; r * kCols < kCount; ++r) {
      const float top = g.top() + float(r) * (kRow + kGap);
      n += top + kRow > page.top() && top < page.bottom();
    }
    return n;
  }
};

TEST(VirtualGrid, KeepsTheHeightOfAllRowsAndBuildsOnlyThoseInViewAsItScrolls) {
  GridPage p;
  // The first frame knows nothing of the last: every row.
  EXPECT_EQ(p.built, GridPage::kCount);
  EXPECT_EQ(p.w.bounds_of("g").size.height, 34 * 60 - 10);
  p.redraw();
  EXPECT_EQ(p.w.bounds_of("g").size.height, 34 * 60 - 10) << "the height of the rows not built";
  EXPECT_EQ(p.w.bounds_of("c4").origin.x, p.w.bounds_of("c1").origin.x) << "cells of one column line up";
  EXPECT_LE(p.built, (p.rows_in_view() + 2) * GridPage::kCols);
  // Wheel steps within a row, across rows, to the end, back up and to the top: each frame
  // builds the rows it shows, in that frame, and asks for no other.
  for (float dy : {25.f, 300.f, 1000.f, 1e5f, -170.f, -900.f, -1e5f}) {
    SCOPED_TRACE(dy);
    const uint64_t frames = p.w.window().frame_count();
    p.w.scroll("page", {0, dy});
    EXPECT_EQ(p.w.window().frame_count(), frames + 1);
    EXPECT_EQ(p.blank_rows(), std::vector<size_t>{});
    EXPECT_LE(p.built, (p.rows_in_view() + 2) * GridPage::kCols);
    EXPECT_FALSE(p.w.window().needs_frame()) << "a scroll that built the wrong rows";
  }
  EXPECT_TRUE(p.w.bounds("after"));
}

TEST(VirtualGrid, AMoveOfTheGridShowsNoBlankRows) {
  struct Case {
    const char* what;
    std::function<void(GridPage&)> change;
    bool same_frame;  // whether the changed frame itself is whole
  };
  const Case cases[] = {
      {"a resize", [](GridPage& p) { p.w.window().set_test_size({300, 700}, 1); }, true},
      {"the box above it grows, with a new key",
       [](GridPage& p) {
         p.lead_h = 600;
         ++p.key;
       },
       true},
      {"the bar above the container shrinks within the overscan", [](GridPage& p) { p.bar_h = 0; }, true},
      {"the box above it shrinks past what was built", [](GridPage& p) { p.lead_h = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridPage p;
    p.w.scroll("page", {0, 700});
    ASSERT_EQ(p.blank_rows(), std::vector<size_t>{});
    ASSERT_LT(p.built, GridPage::kCount);
    c.change(p);
    p.redraw();
    if (c.same_frame) {
      EXPECT_EQ(p.blank_rows(), std::vector<size_t>{});
    } else {
      EXPECT_TRUE(p.w.window().needs_frame()) << "the missing rows ask for a frame";
    }
    p.w.draw_if_needed();
    EXPECT_EQ(p.blank_rows(), std::vector<size_t>{});
    EXPECT_FALSE(p.w.window().needs_frame());
    p.redraw();
    EXPECT_EQ(p.blank_rows(), std::vector<size_t>{});
    EXPECT_LE(p.built, (p.rows_in_view() + 2) * GridPage::kCols) << "back to the rows in view";
  }
}

}  // namespace
}  // namespace gui
