#include <gtest/gtest.h>

#include "gui/src/list.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

TEST(UniformList, RendersOnlyVisibleRowsAndKeepsItsOffset) {
  TestApp t;
  size_t rendered = 0;
  auto w = test::open_probe(t, {200, 300}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().flex_col().child(
        uniform_list("rows", 10000, [&](size_t b, size_t e, Window&, App&) {
          std::vector<AnyElement> out;
          for (size_t i = b; i < e; ++i) out.push_back(div().id(element_id("row-", i)).h(30).child(std::to_string(i)));
          rendered += e - b;
          return out;
        }).flex_1().min_h(0));
  });
  w.draw_if_needed();  // settles on the list's own height
  rendered = 0;
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_LE(rendered, 13u);  // 10 in view, plus overdraw
  EXPECT_TRUE(w.bounds("row-0"));
  EXPECT_FALSE(w.bounds("row-50"));
  w.scroll("rows", {0, 30 * 5000});
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 150000);
  ASSERT_TRUE(w.bounds("row-5000"));
  EXPECT_EQ(w.bounds_of("row-5000").origin.y, 0);
  EXPECT_FALSE(w.bounds("row-0"));
  w.window().refresh();
  w.draw_if_needed();
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 150000);
  w.scroll("rows", {0, 1e9f});
  EXPECT_EQ(w.window().scroll_offset("rows")->y, 10000 * 30 - 300);
  EXPECT_TRUE(w.bounds("row-9999"));
}

TEST(UniformList, MeasuresRowZeroWhenNoHeightIsGiven) {
  TestApp t;
  auto w = test::open_probe(t, {200, 100}, [&](Window&, Context<test::Probe>&) {
    return uniform_list("rows", 100, [](size_t b, size_t e, Window&, App&) {
      std::vector<AnyElement> out;
      for (size_t i = b; i < e; ++i) out.push_back(div().id(element_id("r", i)).h(25).p(2));
      return out;
    }).size_full();
  });
  w.draw_if_needed();
  EXPECT_EQ(w.bounds_of("r3").origin.y, 75);
  EXPECT_FALSE(w.bounds("r10"));
}

}  // namespace
}  // namespace gui
