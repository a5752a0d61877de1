/*
 * Checks where a keyed list is scrolled to after its keys, its scope or its end change. The
 * fixture renders the list from its own fields; a test edits a field, calls settle() to redraw,
 * and compares row positions in window coordinates. Rows are found by key, so a row that moved to
 * another index is still the one measured.
 */
#include "zuna-app/src/ui/keyed_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "gui/tests/support.hpp"

namespace zuna::ui {
namespace {

std::vector<std::string> range(int begin, int end) {
  std::vector<std::string> out;
  for (int n = begin; n < end; ++n) out.push_back("k" + std::to_string(n));
  return out;
}

// Rows 40 px tall in a 200 x 300 window, each with its key as its id.
struct Fixture {
  // The window must be declared last: its render callback reads scope, keys and options through
  // this, so they have to exist before it opens and outlive it.
  gui::TestApp t;
  std::string scope = "a";
  std::vector<std::string> keys;
  KeyedListOptions options;
  gui::TestWindow w;
  Fixture(std::vector<std::string> ks, KeyedListOptions opts = {})
      : keys(std::move(ks)), options(opts), w(gui::test::open_probe(t, {200, 300}, [this](gui::Window&, auto&) {
          // The row callback owns this copy, so its indexes match the keys of the render that made
          // it.
          auto shown = keys;
          return KeyedList("rows", scope, keys,
                           [shown](size_t ix, gui::Window&, gui::App&) -> gui::AnyElement {
                             return gui::div().id(shown[ix]).h(40);
                           },
                           options)
              .size_full();
        })) {
    settle();
  }
  void settle() {
    w.window().refresh();
    // The cap keeps a list that asks for a frame on every frame from hanging the test.
    for (int i = 0; i < 5 && w.draw_if_needed(); ++i) {
    }
  }
  float top_of(const std::string& key) { return w.bounds_of(key).top(); }
};

TEST(KeyedList, KeysChangingAroundTheViewKeepWhatIsInView) {
  struct Case {
    const char* what;
    std::vector<std::string> next;
  };
  std::vector<std::string> moved = range(0, 40);
  // k2 lands at index 29 and k3 to k29 move up one, so holding k10 still takes a scroll offset 40
  // px smaller.
  std::rotate(moved.begin() + 2, moved.begin() + 3, moved.begin() + 30);  // k2 goes below the view
  const Case cases[] = {
      {"insert above", [] {
         auto ks = range(0, 40);
         ks.insert(ks.begin() + 3, {"n1", "n2"});
         return ks;
       }()},
      {"remove above", [] {
         auto ks = range(0, 40);
         ks.erase(ks.begin() + 1, ks.begin() + 4);
         return ks;
       }()},
      {"move from above to below", moved},
      {"replace below", [] {
         auto ks = range(0, 20);
         ks.insert(ks.end(), {"n1", "n2"});
         return ks;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(range(0, 40));
    // Row k10 starts at 400, so an offset of 407 puts its top at -7, partly cut off.
    f.w.scroll("rows", {0, 10 * 40 + 7});
    f.settle();
    ASSERT_FLOAT_EQ(f.top_of("k10"), -7);
    const float below = f.top_of("k12");
    f.keys = c.next;
    f.settle();
    EXPECT_FLOAT_EQ(f.top_of("k10"), -7);
    EXPECT_FLOAT_EQ(f.top_of("k12"), below);
  }
}

TEST(KeyedList, AnotherScopeStartsAtTheTop) {
  Fixture f(range(0, 40));
  f.w.scroll("rows", {0, 10 * 40 + 7});
  f.settle();
  f.scope = "b";
  f.settle();
  EXPECT_FLOAT_EQ(f.top_of("k0"), 0);
}

TEST(KeyedList, FollowsRowsAppendedAtTheEndOnlyWhenLeftPinned) {
  for (const bool unpin : {true, false}) {
    SCOPED_TRACE(unpin ? "unpinned" : "left pinned");
    Fixture f(range(0, 20), {.unpin = unpin});
    // Far past the end, so the offset stops at 20 × 40 - 300 = 500.
    f.w.scroll("rows", {0, 1e6f});
    f.settle();
    ASSERT_FLOAT_EQ(f.w.bounds_of("k19").bottom(), 300);
    f.keys = range(0, 22);
    f.settle();
    if (unpin) {
      EXPECT_FLOAT_EQ(f.w.bounds_of("k19").bottom(), 300);
    } else {
      EXPECT_FLOAT_EQ(f.w.bounds_of("k21").bottom(), 300);
    }
  }
}

}  // namespace
}  // namespace zuna::ui
