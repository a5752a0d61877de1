// The embedded asset table and its lookup rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/src/assets.hpp"

// Runs EmbeddedAssets over the span that gui_test_assets() returns: first the order of the table
// itself, then lookup by exact path, then listing by prefix. Each test builds its own
// EmbeddedAssets, so the tests pass no state to one another.
std::span<const gui::EmbeddedFile> gui_test_assets();

namespace gui {
namespace {

TEST(Assets, TableIsSortedByBytesWithoutDuplicates) {
  auto table = gui_test_assets();
  ASSERT_GE(table.size(), 7u);
  // Strict less-than between neighbours rules out equal paths as well as wrong order.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  EmbeddedAssets a(table);
  auto f = a.lookup("icons/hash.svg");
  ASSERT_TRUE(f);
  std::string_view body(reinterpret_cast<const char*>(f->data.data()), f->data.size());
  EXPECT_TRUE(body.starts_with("<svg"));
  EXPECT_TRUE(body.ends_with("</svg>\n"));  // exact size, no trailing padding
}

TEST(Assets, LookupRules) {
  EmbeddedAssets a(gui_test_assets());
  struct Case {
    const char* path;
    bool found;
  };
  for (const Case& c : std::vector<Case>{
           {"icons/hash.svg", true},
           {"icons\\hash.svg", true},  // backslash is the only rewrite
           {"/icons/hash.svg", false},
           {"./icons/hash.svg", false},
           {"Icons/hash.svg", false},
           {"icons/hash", false},
           {"icons/", false},
           {"icons", false},
           {"", false},
       }) {
    EXPECT_EQ(a.lookup(c.path).has_value(), c.found) << c.path;
    auto loaded = a.load(c.path);
    // A path that is not found is no error: the outer value is still there and only the inner one
    // is empty.
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->has_value(), c.found) << c.path;
  }
}

TEST(Assets, ListByBytePrefixInTableOrder) {
  EmbeddedAssets a(gui_test_assets());
  EXPECT_EQ(*a.list("avatars/128/"),
            (std::vector<std::string>{"avatars/128/01.png", "avatars/128/02.png", "avatars/128/03.png"}));
  // The prefix may stop inside a file name, and an empty one matches the whole table.
  EXPECT_EQ(*a.list("icons/s"), (std::vector<std::string>{"icons/square.svg"}));
  EXPECT_TRUE(a.list("nothing/")->empty());
  EXPECT_EQ(a.list("")->size(), gui_test_assets().size());
}

}  // namespace
}  // namespace gui
