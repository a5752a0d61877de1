// Flexbox and grid layout against expected boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/src/layout.hpp"

namespace gui {
namespace {

struct Fixed : Measurer {
  Size size;
  std::optional<float> base;
  // Wraps like text: `words` boxes of `size.width` each, one line per fitting run.
  int words = 1;
  // With a key its results may be taken over from the previous tree; counts its measurements.
  bool keyed = false;
  int* calls = nullptr;
  uint64_t layout_key() const override {
    if (!keyed) return 0;
    return uint64_t(size.width * 1000) << 40 ^ uint64_t(size.height * 1000) << 20 ^ uint64_t(words) << 4 ^
           uint64_t(base.value_or(-1) * 100 + 1000);
  }
  MeasureResult measure(std::optional<float> kw, std::optional<float>, float avail) override {
    if (calls) ++*calls;
    float w = kw.value_or(avail);
    int per_line = std::max(1, int(w / size.width));
    if (words * size.width <= w) per_line = words;
    int lines = (words + per_line - 1) / per_line;
    return {{kw.value_or(float(std::min(words, per_line)) * size.width), size.height * float(lines)}, base};
  }
};

struct N {
  std::string name;
  std::function<void(StyleEdit&)> style;
  std::vector<N> kids;
  std::optional<Size> leaf;
  std::optional<float> baseline;
  int words = 1;
  bool replaced = false;
};

N n(std::string name, std::function<void(StyleEdit&)> st, std::vector<N> kids = {}) {
  return {std::move(name), std::move(st), std::move(kids), std::nullopt, std::nullopt};
}
// An image or icon: no children, its content its own size.
N replaced(std::string name, std::function<void(StyleEdit&)> st) {
  N r{std::move(name), std::move(st), {}, std::nullopt, std::nullopt};
  r.replaced = true;
  return r;
}
N leaf(std::string name, Size s, std::function<void(StyleEdit&)> st = {}, std::optional<float> b = {}, int words = 1) {
  return {std::move(name), std::move(st), {}, s, b, words};
}

struct Tree {
  LayoutEngine e;
  std::vector<std::unique_ptr<Style>> styles;
  std::vector<std::unique_ptr<Fixed>> leaves;
  std::map<std::string, LayoutId> ids;
  std::map<LayoutId, LayoutId> parent;
  bool keyed = false;
  int calls = 0;

  // A new frame's tree in the same engine (the last one's elements are gone, as in a window).
  LayoutId rebuild(const N& root) {
    e.clear();
    styles.clear();
    leaves.clear();
    ids.clear();
    parent.clear();
    return add(root);
  }

  LayoutId add(const N& node) {
    std::vector<LayoutId> kids;
    for (auto& k : node.kids) kids.push_back(add(k));
    auto s = std::make_unique<Style>();
    if (node.style) {
      StyleEdit ed(*s);
      node.style(ed);
    }
    Measurer* m = nullptr;
    if (node.leaf) {
      auto f = std::make_unique<Fixed>();
      f->size = *node.leaf;
      f->base = node.baseline;
      f->words = node.words;
      f->keyed = keyed;
      f->calls = &calls;
      m = f.get();
      leaves.push_back(std::move(f));
    }
    LayoutId id = e.add(*s, kids, m, node.replaced);
    styles.push_back(std::move(s));
    for (auto k : kids) parent[k] = id;
    ids[node.name] = id;
    return id;
  }
  Bounds abs(const std::string& name) {
    LayoutId id = ids.at(name);
    Bounds b = e.bounds(id);
    for (auto it = parent.find(id); it != parent.end(); it = parent.find(it->second))
      b.origin = b.origin + e.bounds(it->second).origin;
    return b;
  }
};

struct Case {
  const char* what;
  Size viewport;
  N root;
  std::vector<std::pair<std::string, Bounds>> expect;
};

Bounds B(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

std::vector<Case> cases() {
  using S = StyleEdit;
  return {
      {"grow with basis 0 and min 0 shares the row by factor",
       {300, 50},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_1(); }), n("b", [](S& s) { s.flex_1().flex_grow(2); })}),
       {{"a", B(0, 0, 100, 50)}, {"b", B(100, 0, 200, 50)}}},
      {"fixed sibling takes its width first",
       {300, 50},
       n("root", [](S& s) { s.flex_row(); },
         {n("fixed", [](S& s) { s.w(60); }), n("rest", [](S& s) { s.flex_1(); })}),
       {{"fixed", B(0, 0, 60, 50)}, {"rest", B(60, 0, 240, 50)}}},
      {"shrink is weighted by factor times basis",
       {200, 10},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_basis(150); }), n("b", [](S& s) { s.flex_basis(150).flex_shrink(3); })}),
       {{"a", B(0, 0, 125, 10)}, {"b", B(125, 0, 75, 10)}}},
      {"the automatic minimum keeps content from being crushed",
       {100, 20},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_1(); }, {leaf("a-content", {120, 20})}), n("b", [](S& s) { s.flex_1(); })}),
       {{"a", B(0, 0, 120, 20)}, {"b", B(120, 0, 0, 20)}}},
      {"min 0 lets a basis-0 item shrink below its content",
       {100, 20},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_1().min_w(0); }, {leaf("a-content", {120, 20})}),
          n("b", [](S& s) { s.flex_1(); })}),
       {{"a", B(0, 0, 50, 20)}, {"b", B(50, 0, 50, 20)}}},
      {"list area takes the free height of a column",
       {84, 500},
       n("root", [](S& s) { s.flex_col(); },
         {n("head", [](S& s) { s.h(100); }),
          n("list", [](S& s) { s.flex_col().flex_1().min_h(0).overflow_y_scroll(); }, {n("tall", [](S& s) { s.h(1000).flex_shrink_0(); })}),
          n("foot", [](S& s) { s.h(56); })}),
       {{"head", B(0, 0, 84, 100)}, {"list", B(0, 100, 84, 344)}, {"foot", B(0, 444, 84, 56)}, {"tall", B(0, 100, 84, 1000)}}},
      {"wrap with gaps starts a new line with the row gap",
       {250, 200},
       n("root", [](S& s) { s.flex_row().flex_wrap().gap_x(10).gap_y(6).content_start().items_start(); },
         {n("a", [](S& s) { s.size(100, 20); }), n("b", [](S& s) { s.size(100, 20); }),
          n("c", [](S& s) { s.size(100, 20); })}),
       {{"a", B(0, 0, 100, 20)}, {"b", B(110, 0, 100, 20)}, {"c", B(0, 26, 100, 20)}}},
      {"absolute insets in px against the padding box",
       {200, 100},
       n("root", [](S& s) { s.relative().border(2); },
         {n("abs", [](S& s) { s.absolute().top(10).right(20).size(50, 30); }),
          n("stretch", [](S& s) { s.absolute().left(0).right(0).bottom(0).h(24); })}),
       {{"abs", B(128, 12, 50, 30)}, {"stretch", B(2, 74, 196, 24)}}},
      {"absolute insets and sizes in percent, negative allowed",
       {200, 100},
       n("root", [](S& s) { s.relative(); },
         {n("zoom", [](S& s) { s.absolute().left(pct(-25)).top(pct(-25)).w(pct(150)).h(pct(150)); })}),
       {{"zoom", B(-50, -25, 300, 150)}}},
      {"negative margins keep the slot height",
       {84, 300},
       n("root", [](S& s) { s.flex_col().items_center(); },
         {n("tile", [](S& s) { s.size(66).mt(-1).mb(7); }), n("next", [](S& s) { s.size(64); })}),
       {{"tile", B(9, -1, 66, 66)}, {"next", B(10, 72, 64, 64)}}},
      {"max width with auto margins centres the box",
       {500, 40},
       n("root", [](S& s) { s.flex_col(); }, {n("box", [](S& s) { s.w_full().max_w(200).mx_auto().h(40); })}),
       {{"box", B(150, 0, 200, 40)}}},
      {"baseline alignment lines up first baselines",
       {300, 100},
       n("root", [](S& s) { s.flex_row().items_baseline(); },
         {leaf("small", {40, 14}, {}, 10.f), leaf("big", {40, 30}, {}, 24.f)}),
       {{"small", B(0, 14, 40, 14)}, {"big", B(40, 0, 40, 30)}}},
      {"grid of three columns with a column span",
       {320, 200},
       n("root", [](S& s) { s.grid_cols(3).gap(10).items_start(); },
         {n("wide", [](S& s) { s.col_span(2).h(30); }), n("one", [](S& s) { s.h(20); }),
          n("two", [](S& s) { s.h(20); })}),
       {{"wide", B(0, 0, 210, 30)}, {"one", B(220, 0, 100, 20)}, {"two", B(0, 40, 100, 20)}}},
      {"justify between and centre on the cross axis",
       {300, 60},
       n("root", [](S& s) { s.flex_row().justify_between().items_center(); },
         {n("a", [](S& s) { s.size(50, 20); }), n("b", [](S& s) { s.size(50, 40); }), n("c", [](S& s) { s.size(50, 10); })}),
       {{"a", B(0, 20, 50, 20)}, {"b", B(125, 10, 50, 40)}, {"c", B(250, 25, 50, 10)}}},
      {"padding and border inset stretched children; percent width",
       {200, 100},
       n("root", [](S& s) { s.flex_col().p(10).border(1); },
         {n("a", [](S& s) { s.h(20); }), n("half", [](S& s) { s.w(pct(50)).h(10); })}),
       {{"a", B(11, 11, 178, 20)}, {"half", B(11, 31, 89, 10)}}},
      {"aspect ratio derives the missing side",
       {300, 300},
       n("root", [](S& s) { s.flex_col().items_start(); }, {n("r", [](S& s) { s.w(100).aspect_ratio(2); })}),
       {{"r", B(0, 0, 100, 50)}}},
      {"hidden children take no space; reverse rows run from the end",
       {300, 20},
       n("root", [](S& s) { s.flex_row_reverse(); },
         {n("a", [](S& s) { s.w(50); }), n("gone", [](S& s) { s.w(50).hidden(); }), n("b", [](S& s) { s.w(30); })}),
       {{"a", B(250, 0, 50, 20)}, {"b", B(220, 0, 30, 20)}, {"gone", B(0, 0, 0, 0)}}},
      {"content-sized box wraps its text to the space offered",
       {100, 100},
       n("root", [](S& s) { s.flex_col().items_start(); },
         {n("label", [](S& s) { s.p(5); }, {leaf("text", {30, 10}, {}, std::nullopt, 5)})}),
       {{"label", B(0, 0, 100, 30)}, {"text", B(5, 5, 90, 20)}}},
      {"relative insets move a box and its content from its place, not its siblings",
       {300, 50},
       n("root", [](S& s) { s.flex_row().items_start(); },
         {n("a", [](S& s) { s.size(50, 20).top(5).left(10); }, {n("inner", [](S& s) { s.size(10); })}),
          n("b", [](S& s) { s.size(50, 20); }),
          n("c", [](S& s) { s.size(50, 20).right(4).bottom(pct(10)); })}),
       {{"a", B(10, 5, 50, 20)}, {"inner", B(10, 5, 10, 10)}, {"b", B(50, 0, 50, 20)}, {"c", B(96, -5, 50, 20)}}},
      {"auto-height column sums children, gaps and padding",
       {100, 400},
       n("root", [](S& s) { s.flex_col().items_start(); },
         {n("col", [](S& s) { s.flex_col().gap(4).pt(6).pb(14); },
            {n("x", [](S& s) { s.size(10); }), n("y", [](S& s) { s.size(20); })})}),
       {{"col", B(0, 0, 20, 54)}, {"y", B(0, 20, 20, 20)}}},
  };
}

void check(const std::vector<Case>& table) {
  for (const Case& c : table) {
    Tree t;
    LayoutId root = t.add(c.root);
    t.e.compute(root, c.viewport);
    for (auto& [name, want] : c.expect) {
      Bounds got = t.abs(name);
      EXPECT_NEAR(got.origin.x, want.origin.x, 0.01) << c.what << ": " << name << ".x";
      EXPECT_NEAR(got.origin.y, want.origin.y, 0.01) << c.what << ": " << name << ".y";
      EXPECT_NEAR(got.size.width, want.size.width, 0.01) << c.what << ": " << name << ".w";
      EXPECT_NEAR(got.size.height, want.size.height, 0.01) << c.what << ": " << name << ".h";
    }
  }
}

TEST(Layout, ExpectedBoxes) { check(cases()); }

// The cases below follow the CSS texts (Flexible Box Layout 1, Box Sizing 3, Positioned Layout
// 3, Grid Layout 1); each comment works the expected boxes out from them. Text leaves are
// `words` boxes of the leaf width: min-content one word, max-content all on one line.
using S = StyleEdit;

// Automatic minimum size: min(content size suggestion, specified size suggestion); a scroll
// container has none.
TEST(Layout, AutomaticMinimumSize) {
  check({
      // Sidebar w 240 beside a flex_1 main whose content is 320 unbreakable, in 500. Main: basis
      // 0, automatic minimum 320 (its content), so its hypothetical size is 320 and it is
      // frozen there. Sidebar: minimum min(30 = its text's longest word, 240) = 30, so it takes
      // the whole overflow 500 - 320 - 240 = -60 and ends at 180.
      {"a fixed-width sidebar shrinks beside a flexible main column in a narrow window",
       {500, 100},
       n("root", [](S& s) { s.flex_row(); },
         {n("sidebar", [](S& s) { s.w(240).flex_col(); }, {leaf("nav", {30, 10}, {}, std::nullopt, 6)}),
          n("main", [](S& s) { s.flex_1(); }, {leaf("body", {320, 10})})}),
       {{"sidebar", B(0, 0, 180, 100)}, {"nav", B(0, 0, 180, 10)}, {"main", B(180, 0, 320, 100)}}},
      // Two empty boxes w 80 in 100: content suggestion 0, so each minimum is 0 and the -60
      // is shared by equal bases: 50 each.
      {"a box with a set width and no content shrinks below its width",
       {100, 10},
       n("root", [](S& s) { s.flex_row(); }, {n("a", [](S& s) { s.w(80); }), n("b", [](S& s) { s.w(80); })}),
       {{"a", B(0, 0, 50, 10)}, {"b", B(50, 0, 50, 10)}}},
      // Avatar 32 x 32, 8 gap, text flex_1 whose longest word is 150, in 180. Text: minimum
      // 150, hypothetical 150, frozen; the avatar has no content (minimum 0) and takes the
      // overflow 32 + 8 + 150 - 180 = 10: 22 wide, still 32 tall (its set height).
      {"a chat row's set-size avatar gives way before the text's longest word",
       {180, 100},
       n("root", [](S& s) { s.flex_row().gap(8).items_start(); },
         {n("avatar", [](S& s) { s.size(32); }),
          n("text", [](S& s) { s.flex_1().flex_col(); }, {leaf("words", {150, 10}, {}, std::nullopt, 2)})}),
       {{"avatar", B(0, 0, 22, 32)}, {"text", B(30, 0, 150, 20)}}},
      // The same row with an image avatar: a replaced box's min-content size is its set size,
      // so its minimum is 32 and the text (minimum 150) overflows the 180 instead.
      {"a set-size image avatar keeps its size",
       {180, 100},
       n("root", [](S& s) { s.flex_row().gap(8).items_start(); },
         {replaced("avatar", [](S& s) { s.size(32); }),
          n("text", [](S& s) { s.flex_1().flex_col(); }, {leaf("words", {150, 10}, {}, std::nullopt, 2)})}),
       {{"avatar", B(0, 0, 32, 32)}, {"text", B(40, 0, 150, 20)}}},
      // Overflow hidden in y only still makes a scroll container (x computes to auto): no
      // automatic minimum, so both basis-0 items share 100 equally although a holds 120.
      {"a scroll container has no automatic minimum",
       {100, 20},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_1().overflow_y_hidden(); }, {leaf("a-content", {120, 20})}),
          n("b", [](S& s) { s.flex_1(); })}),
       {{"a", B(0, 0, 50, 20)}, {"b", B(50, 0, 50, 20)}}},
      // A column's min-content height is its content height, nothing inside shrunk for lack
      // of room: the flex_1 section (h 40 child, then a list h 180 that scrolls) has an
      // automatic minimum of 40 + 180, so in 100 it is not crushed.
      {"a column's automatic minimum is its content height, scroll containers included",
       {100, 100},
       n("root", [](S& s) { s.flex_col(); },
         {n("section", [](S& s) { s.flex_1().flex_col(); },
            {n("head", [](S& s) { s.h(40); }), n("list", [](S& s) { s.h(180).overflow_y_scroll(); })})}),
       {{"section", B(0, 0, 100, 220)}, {"list", B(0, 40, 100, 180)}}},
  });
}

// A full-width item in a row it fills is not laid out at its min-content width: its automatic
// minimum is capped by its set width, so it cannot bind there (asking shaped each text of a
// chat row twice more). Beside a sibling that leaves it less than its width it still binds.
TEST(Layout, ASetWidthItemIsMeasuredAtItsMinimumOnlyWhenItShrinks) {
  struct Words : Measurer {  // four unbreakable words of 70, wrapped like text
    std::vector<float> asked;
    MeasureResult measure(std::optional<float> kw, std::optional<float>, float avail) override {
      const float w = kw.value_or(avail);
      asked.push_back(w);
      const int per_line = std::clamp(int(w / 70), 1, 4);
      return {{kw.value_or(float(per_line) * 70), 10.f * float((4 + per_line - 1) / per_line)}, std::nullopt};
    }
  };
  struct Row {
    Style root, item, side, leaf;  // the engine keeps pointers to its styles
    Words words;
    LayoutEngine e;
    LayoutId item_id = 0;
    Row(float side_w) {
      StyleEdit(root).flex_row().w(300);
      StyleEdit(item).w_full().flex_col();
      StyleEdit(side).w(side_w).flex_shrink_0();
      LayoutId kids[1] = {e.add(leaf, {}, &words)};
      item_id = e.add(item, kids);
      std::vector<LayoutId> row{item_id};
      if (side_w > 0) row.push_back(e.add(side, {}));
      e.compute(e.add(root, row), {300, LayoutEngine::kInf});
    }
  };
  Row alone(0);
  EXPECT_EQ(alone.e.bounds(alone.item_id).size.width, 300);
  for (float w : alone.words.asked) EXPECT_GE(w, 300) << "measured at a width it never gets";
  // 300 - 160 leaves it 140, under its width: its minimum, the longest word, is asked for and
  // holds it at 70 x 4 lines only if it binds; 140 fits two words, so it does not.
  Row beside(160);
  EXPECT_EQ(beside.e.bounds(beside.item_id).size.width, 140);
  EXPECT_NE(std::find(beside.words.asked.begin(), beside.words.asked.end(), 0.f), beside.words.asked.end());
  // 300 - 250 leaves 50, under its longest word: the minimum binds at 70.
  Row crushed(250);
  EXPECT_EQ(crushed.e.bounds(crushed.item_id).size.width, 70);
}

// The automatic minimum clamps the hypothetical main size as well.
TEST(Layout, HypotheticalSizeHonoursAutomaticMinimum) {
  check({
      // Basis 0, no grow: frozen at the hypothetical size, which is its min-content 30 (the
      // leaf's longest word), not 0; stretched to the row's 20 height.
      {"a basis-0 item that does not grow is its content's minimum",
       {300, 20},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_basis(0); }, {leaf("a-content", {30, 10}, {}, std::nullopt, 4)})}),
       {{"a", B(0, 0, 30, 20)}}},
      // Lines break on hypothetical sizes: 150 + 150 > 200, so b starts a second line.
      {"wrapping uses hypothetical sizes clamped by the automatic minimum",
       {200, 100},
       n("root", [](S& s) { s.flex_row().flex_wrap().content_start().items_start(); },
         {n("a", [](S& s) { s.flex_basis(0); }, {leaf("a-content", {150, 10})}),
          n("b", [](S& s) { s.flex_basis(0); }, {leaf("b-content", {150, 10})})}),
       {{"a", B(0, 0, 150, 10)}, {"b", B(0, 10, 150, 10)}}},
  });
}

// Padding plus border floor every size the container gives.
TEST(Layout, PaddingAndBorderAreAFloor) {
  check({
      // Each flex_1 gets 25 of 50, less than its 40 of padding: clamped to 40 and frozen.
      {"a flexed size is at least the padding",
       {50, 20},
       n("root", [](S& s) { s.flex_row(); },
         {n("a", [](S& s) { s.flex_1().min_w(0).px(20); }), n("b", [](S& s) { s.flex_1().min_w(0).px(20); })}),
       {{"a", B(0, 0, 40, 20)}, {"b", B(40, 0, 40, 20)}}},
      // A set height 4 under 6 + 6 padding and 1 + 1 border: its hypothetical size is 14.
      {"a hypothetical size is at least padding plus border",
       {100, 100},
       n("root", [](S& s) { s.flex_col(); },
         {n("a", [](S& s) { s.h(4).py(6).border(1); }), n("next", [](S& s) { s.h(10); })}),
       {{"a", B(0, 0, 100, 14)}, {"next", B(0, 14, 100, 10)}}},
      // Stretched to a 10 high row, but 8 + 8 + 1 + 1 is 18; its width is its 2 of border.
      {"a stretched cross size is at least padding plus border",
       {100, 10},
       n("root", [](S& s) { s.flex_row(); }, {n("c", [](S& s) { s.py(8).border(1); })}),
       {{"c", B(0, 0, 2, 18)}}},
  });
}

// A percentage height resolves only against a definite height.
TEST(Layout, DefiniteAndIndefiniteHeights) {
  check({
      // The box's height comes from its content (not stretched: items_start), so 50 % is auto:
      // the half box is empty, 0 high.
      {"a percentage of a content height behaves as auto",
       {100, 300},
       n("root", [](S& s) { s.flex_row().items_start(); },
         {n("box", [](S& s) { s.flex_col().w(50); },
            {n("half", [](S& s) { s.h(pct(50)); }), n("tall", [](S& s) { s.h(40); })})}),
       {{"box", B(0, 0, 50, 40)}, {"half", B(0, 0, 50, 0)}, {"tall", B(0, 0, 50, 40)}}},
      // The column's height is its content's, so its flexed item is not definite either.
      {"a flexed item of a content-height column is not definite",
       {200, 300},
       n("root", [](S& s) { s.flex_row().items_start(); },
         {n("col", [](S& s) { s.flex_col().w(100); },
            {n("box", [](S& s) { s.flex_col(); },
               {n("half", [](S& s) { s.h(pct(50)); }), n("tall", [](S& s) { s.h(30); })})})}),
       {{"box", B(0, 0, 100, 30)}, {"half", B(0, 0, 100, 0)}}},
      // Root height 80 is definite; a stretched item of a single-line row takes it: 40.
      {"a stretched item of a definite single-line row is definite",
       {100, 80},
       n("root", [](S& s) { s.flex_row(); },
         {n("box", [](S& s) { s.flex_col().w(50); }, {n("half", [](S& s) { s.h(pct(50)); })})}),
       {{"half", B(0, 0, 50, 40)}}},
      // Column 200 definite: the flex_1 box gets 150 after flexing and that is definite: 75.
      {"a flexed item of a definite column is definite",
       {100, 200},
       n("root", [](S& s) { s.flex_col(); },
         {n("top", [](S& s) { s.h(50); }),
          n("box", [](S& s) { s.flex_1().flex_col(); }, {n("half", [](S& s) { s.h(pct(50)); })})}),
       {{"half", B(0, 50, 100, 75)}}},
      // The row's height is its content's (60); once lines are sized a stretched item's cross
      // size is treated as definite for its content (Flexbox 9.4 step 11): h_full is 60.
      {"a stretched item's final cross size is definite for its content",
       {200, 300},
       n("root", [](S& s) { s.flex_col().items_start(); },
         {n("row", [](S& s) { s.flex_row(); },
            {n("side", [](S& s) { s.flex_col().w(50); }, {n("fill", [](S& s) { s.h_full(); })}),
             n("other", [](S& s) { s.size(50, 60); })})}),
       {{"row", B(0, 0, 100, 60)}, {"fill", B(0, 0, 50, 60)}}},
  });
}

// Both insets of an axis auto: the static position of the sole flex item of the parent.
TEST(Layout, StaticPositionOfAbsoluteBoxes) {
  check({
      // justify centre and items centre in a 400 x 40 bar: (400 - 100) / 2, (40 - 16) / 2.
      {"an absolute title without insets centres in a centring title bar",
       {400, 40},
       n("root", [](S& s) { s.flex_row().justify_center().items_center(); },
         {n("title", [](S& s) { s.absolute().size(100, 16); })}),
       {{"title", B(150, 12, 100, 16)}}},
      // Content box 10..190 x 10..90; end alignment of the margin box: 190 - 5 - 40, 90 - 20.
      {"end alignment of the margin box in the content box",
       {200, 100},
       n("root", [](S& s) { s.flex_row().justify_end().items_end().p(10); },
         {n("abs", [](S& s) { s.absolute().size(40, 20).mr(5); })}),
       {{"abs", B(145, 70, 40, 20)}}},
      // In a column justify is vertical ((100 - 20) / 2 = 40) and align-self horizontal
      // (end: 200 - 40); a set inset still wins in its axis.
      {"per axis: justify along a column, align-self across, insets win",
       {200, 100},
       n("root", [](S& s) { s.flex_col().justify_center(); },
         {n("a", [](S& s) { s.absolute().left(4).size(40, 20); }),
          n("b", [](S& s) { s.absolute().top(4).size(40, 20).self_end(); })}),
       {{"a", B(4, 40, 40, 20)}, {"b", B(160, 4, 40, 20)}}},
      // Row-reverse packs from the right: justify start is the main-start edge, 200 - 40.
      {"a reversed row's start is its right edge",
       {200, 50},
       n("root", [](S& s) { s.flex_row_reverse(); }, {n("abs", [](S& s) { s.absolute().size(40, 20); })}),
       {{"abs", B(160, 0, 40, 20)}}},
      // A grid's absolute child sits in an area the size of the padding box: its start.
      {"in a grid the static position is the padding-box start",
       {200, 100},
       n("root", [](S& s) { s.grid_cols(2).p(10); }, {n("abs", [](S& s) { s.absolute().size(20); })}),
       {{"abs", B(0, 0, 20, 20)}}},
  });
}

// Both insets set and a definite size: auto margins share what is left.
TEST(Layout, AutoMarginsOfAbsoluteBoxes) {
  check({
      // Between insets 80 and 80 of a 400 x 40 bar: (400 - 160 - 120) / 2 = 60 each side,
      // so x = 80 + 60; vertically (40 - 20) / 2 = 10.
      {"a title centred between absolute insets in a title bar",
       {400, 40},
       n("root", [](S& s) { s.flex_row(); },
         {n("title", [](S& s) { s.absolute().left(80).right(80).top(0).bottom(0).size(120, 20).m(auto_len()); })}),
       {{"title", B(140, 10, 120, 20)}}},
      // One auto margin takes all that is left: 200 - 50 on the left.
      {"a single auto margin takes the rest",
       {200, 100},
       n("root", [](S& s) { s.flex_row(); },
         {n("abs", [](S& s) { s.absolute().left(0).right(0).top(0).size(50, 10).ml(auto_len()); })}),
       {{"abs", B(150, 0, 50, 10)}}},
      // Too wide by 100: across, the start margin is 0 and the end one takes the negative
      // rest; down, both share it equally (-100 each).
      {"a negative rest goes to the end margin across, is shared down",
       {200, 100},
       n("root", [](S& s) { s.flex_row(); },
         {n("wide", [](S& s) { s.absolute().left(0).right(0).top(0).h(10).w(300).mx_auto(); }),
          n("tall", [](S& s) { s.absolute().left(0).top(0).bottom(0).w(10).h(300).mt(auto_len()).mb(auto_len()); })}),
       {{"wide", B(0, 0, 300, 10)}, {"tall", B(0, -100, 10, 300)}}},
      // With a size from the insets (auto width) the auto margins are 0.
      {"auto margins are 0 when the insets size the box",
       {200, 100},
       n("root", [](S& s) { s.flex_row(); },
         {n("abs", [](S& s) { s.absolute().left(10).right(10).top(0).h(10).mx_auto(); })}),
       {{"abs", B(10, 0, 180, 10)}}},
  });
}

// A stretched cross size feeds the aspect ratio before the automatic minimum.
TEST(Layout, AspectRatioWithStretchedCrossSize) {
  check({
      // Stretched to 200 wide, ratio 2: 100 high, and that is also its automatic minimum. The
      // column of 150 is 50 short: the ratio box cannot shrink, the other (minimum 0, no
      // content) gives the whole 50.
      {"a ratio box stretched to a column's width keeps its ratio height",
       {200, 150},
       n("root", [](S& s) { s.flex_col(); },
         {n("ratio", [](S& s) { s.aspect_ratio(2); }), n("other", [](S& s) { s.h(100); })}),
       {{"ratio", B(0, 0, 200, 100)}, {"other", B(0, 100, 200, 50)}}},
  });
}

// Grid items keep a set width; an auto-width grid sizes from its content.
TEST(Layout, GridItemsAndAutoWidthGrids) {
  check({
      // Two columns of 100 with a 10 gap: a set width 40 sits at its cell's start, an auto
      // width stretches, a percentage is of the cell (50 % of 100).
      {"a grid item with a set width keeps it at its cell's start",
       {210, 100},
       n("root", [](S& s) { s.grid_cols(2).gap(10).items_start(); },
         {n("a", [](S& s) { s.w(40).h(20); }), n("b", [](S& s) { s.h(20); }),
          n("c", [](S& s) { s.w(pct(50)).h(10); })}),
       {{"a", B(0, 0, 40, 20)}, {"b", B(110, 0, 100, 20)}, {"c", B(0, 30, 50, 10)}}},
      // Cards of max-content 60 in three columns with 10 gaps: the grid is 3 x 60 + 20 = 200
      // wide beside the 150 sidebar, not the 450 left over; rows 20 high, 10 apart.
      {"an auto-width grid of cards beside a sidebar sizes from its cards",
       {600, 300},
       n("root", [](S& s) { s.flex_row().items_start(); },
         {n("sidebar", [](S& s) { s.w(150); }),
          n("grid", [](S& s) { s.grid_cols(3).gap(10); },
            {leaf("c1", {60, 20}), leaf("c2", {60, 20}), leaf("c3", {60, 20}), leaf("c4", {60, 20})})}),
       {{"grid", B(150, 0, 200, 50)}, {"c1", B(150, 0, 60, 20)}, {"c3", B(290, 0, 60, 20)},
        {"c4", B(150, 30, 60, 20)}}},
      // In 300 the two are 50 too wide: the grid's automatic minimum is its min-content
      // width (also 200: unbreakable cards), the empty sidebar's is 0, so the sidebar gives
      // way to 100.
      {"in a narrow window the sidebar gives way to the grid's min-content width",
       {300, 300},
       n("root", [](S& s) { s.flex_row().items_start(); },
         {n("sidebar", [](S& s) { s.w(150); }),
          n("grid", [](S& s) { s.grid_cols(3).gap(10); },
            {leaf("c1", {60, 20}), leaf("c2", {60, 20}), leaf("c3", {60, 20})})}),
       {{"sidebar", B(0, 0, 100, 0)}, {"grid", B(100, 0, 200, 20)}}},
      // Cards of two words (max-content 120, min-content 60) offered 300: the max-content
      // grid (3 x 120 + 20 = 380) does not fit, so the grid takes the 300 offered.
      {"a content-sized grid that does not fit takes the width offered",
       {300, 300},
       n("root", [](S& s) { s.flex_col().items_start(); },
         {n("grid", [](S& s) { s.grid_cols(3).gap(10); },
            {leaf("c1", {60, 20}, {}, std::nullopt, 2), leaf("c2", {60, 20}, {}, std::nullopt, 2),
             leaf("c3", {60, 20}, {}, std::nullopt, 2)})}),
       {{"grid", B(0, 0, 300, 40)}, {"c2", B(103.33f, 0, 93.33f, 40)}}},
  });
}

TEST(Layout, ScrollContainerReportsContentExtent) {
  Tree t;
  LayoutId root = t.add(n("root", [](StyleEdit& s) { s.flex_col().overflow_y_scroll().pb(10); },
                          {n("a", [](StyleEdit& s) { s.h(300).flex_shrink_0(); })}));
  t.e.compute(root, {100, 100});
  EXPECT_FLOAT_EQ(t.e.content_size(root).height, 310);
}

// Results taken over from the previous tree must be the ones a fresh engine works out.
struct Seen {
  Bounds b;
  Size content;
  std::optional<float> baseline;
};
std::map<std::string, Seen> seen(Tree& t) {
  std::map<std::string, Seen> out;
  for (auto& [name, id] : t.ids) out[name] = {t.abs(name), t.e.content_size(id), t.e.baseline(id)};
  return out;
}
void expect_same(const std::map<std::string, Seen>& got, const std::map<std::string, Seen>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (auto& [name, w] : want) {
    const Seen& g = got.at(name);
    EXPECT_EQ(g.b, w.b) << what << ": " << name;
    EXPECT_EQ(g.content, w.content) << what << ": " << name;
    EXPECT_EQ(g.baseline, w.baseline) << what << ": " << name;
  }
}

TEST(LayoutReuse, EveryExpectedBoxHoldsWhenTheSameTreeIsLaidOutAgain) {
  for (const Case& c : cases()) {
    Tree t;
    t.keyed = true;
    t.e.compute(t.add(c.root), c.viewport);
    auto first = seen(t);
    int before = t.calls;
    t.e.compute(t.rebuild(c.root), c.viewport);
    expect_same(seen(t), first, c.what);
    EXPECT_EQ(t.calls, before) << c.what << ": an unchanged tree measures nothing";
  }
}

// A page: a side column of labels, a main column of cards (one with wrapping text), a footer
// with an absolute badge.
N page(std::function<void(N&)> edit = {}) {
  N root = n("root", [](S& s) { s.flex_row().p(4).gap(6); },
             {n("side", [](S& s) { s.w(80).flex_col().gap(2); },
                {leaf("l1", {40, 12}, {}, 9.f), leaf("l2", {50, 12}, {}, 9.f), leaf("l3", {30, 12}, {}, 9.f)}),
              n("main", [](S& s) { s.flex_1().flex_col().gap(4); },
                {n("card1", [](S& s) { s.flex_row().items_baseline().p(3); },
                   {leaf("c1a", {20, 10}, {}, 8.f), leaf("c1b", {30, 16}, {}, 12.f)}),
                 n("card2", [](S& s) { s.p(5).relative(); },
                   {leaf("body", {25, 10}, {}, std::nullopt, 9),
                    n("badge", [](S& s) { s.absolute().top(0).right(0).size(8); })}),
                 n("foot", [](S& s) { s.h(20).justify_end(); }, {leaf("f1", {18, 10})})})});
  if (edit) edit(root);
  return root;
}
N& at(N& root, std::initializer_list<int> path) {
  N* p = &root;
  for (int i : path) p = &p->kids[size_t(i)];
  return *p;
}

TEST(LayoutReuse, AChangedTreeIsLaidOutAsAFreshEngineWould) {
  struct Edit {
    const char* what;
    std::function<void(N&)> edit;
    Size viewport = {300, 200};
    bool side_measured = false;  // whether the untouched side column is measured again
  };
  const Edit edits[] = {
      {"nothing", {}},
      {"a label in the main column grows", [](N& r) { at(r, {1, 0, 1}).leaf = Size{60, 16}; }},
      {"the wrapping text gets longer", [](N& r) { at(r, {1, 1, 0}).words = 14; }},
      {"a card's padding changes", [](N& r) { at(r, {1, 0}).style = [](S& s) { s.flex_row().items_baseline().p(9); }; }},
      {"a card is removed", [](N& r) { at(r, {1}).kids.erase(at(r, {1}).kids.begin()); }},
      {"a card is added", [](N& r) { at(r, {1}).kids.push_back(leaf("extra", {44, 14})); }},
      {"two cards swap places", [](N& r) { std::swap(at(r, {1}).kids[0], at(r, {1}).kids[1]); }},
      {"the badge moves", [](N& r) { at(r, {1, 1, 1}).style = [](S& s) { s.absolute().bottom(2).left(3).size(8); }; }},
      {"the side column is hidden", [](N& r) { at(r, {0}).style = [](S& s) { s.w(80).flex_col().gap(2).hidden(); }; }, {300, 200}, true},
      {"the window is narrower", {}, {150, 200}, true},
  };
  for (const Edit& e : edits) {
    Tree t;
    t.keyed = true;
    t.e.compute(t.add(page()), {300, 200});
    int before = t.calls;
    N edited = page(e.edit);
    t.e.compute(t.rebuild(edited), e.viewport);
    Tree fresh;
    fresh.e.compute(fresh.add(edited), e.viewport);
    expect_same(seen(t), seen(fresh), e.what);
    // The side column's three labels are measured by a fresh engine; a reused one skips them.
    if (!e.side_measured) { EXPECT_LT(t.calls - before, fresh.calls - 3) << e.what; }
  }
}

TEST(LayoutReuse, AMeasurerWithoutAKeyIsMeasuredEachTime) {
  Tree t;  // unkeyed leaves
  t.e.compute(t.add(page()), {300, 200});
  int first = t.calls;
  t.e.compute(t.rebuild(page()), {300, 200});
  EXPECT_EQ(t.calls, 2 * first);
  // Forgetting the last tree lays everything out afresh too.
  Tree k;
  k.keyed = true;
  k.e.compute(k.add(page()), {300, 200});
  int once = k.calls;
  LayoutId again = k.rebuild(page());
  k.e.forget_previous();
  k.e.compute(again, {300, 200});
  EXPECT_EQ(k.calls, 2 * once);
}

// The memo leaves out of its key the inputs a box's result cannot depend on; its boxes must be
// the ones an engine keying on every input works out, node by node, in trees where the same box
// is asked under different heights and widths (a column's clamp to the space offered, content
// minimums measured at unbounded height, percentages, wrapping text, min/max).
struct FullKeys {
  FullKeys() { LayoutEngine::set_full_memo_keys(true); }
  ~FullKeys() { LayoutEngine::set_full_memo_keys(false); }
};
struct Twin {
  std::map<std::string, Seen> memo, full;
  uint64_t memo_passes = 0, full_passes = 0;
};
Twin twin(const N& root, Size viewport) {
  Twin r;
  {
    Tree t;
    uint64_t p0 = LayoutEngine::uncached_passes();
    t.e.compute(t.add(root), viewport);
    r.memo_passes = LayoutEngine::uncached_passes() - p0;
    r.memo = seen(t);
  }
  FullKeys on;
  Tree t;
  uint64_t p0 = LayoutEngine::uncached_passes();
  t.e.compute(t.add(root), viewport);
  r.full_passes = LayoutEngine::uncached_passes() - p0;
  r.full = seen(t);
  return r;
}

// A message of a chat: avatar, a column of name line, wrapping text and a wrapping row of
// reactions.
N message(const std::string& k, int words, int chips) {
  std::vector<N> reactions;
  for (int i = 0; i < chips; ++i)
    reactions.push_back(n(k + "chip" + std::to_string(i), [](S& s) { s.flex_row().px(4).gap(2).h(18); },
                          {leaf(k + "emo" + std::to_string(i), {12, 12}), leaf(k + "cnt" + std::to_string(i), {8, 10}, {}, 8.f)}));
  return n(k, [](S& s) { s.flex_row().gap(8).px(12).py(2); },
           {replaced(k + "avatar", [](S& s) { s.size(32).flex_none(); }),
            n(k + "body", [](S& s) { s.flex_col().flex_1().min_w(0).gap(2); },
              {n(k + "head", [](S& s) { s.flex_row().items_baseline().gap(6); },
                 {leaf(k + "name", {60, 16}, {}, 12.f), leaf(k + "time", {30, 11}, {}, 9.f)}),
               leaf(k + "text", {22, 16}, {}, 12.f, words),
               n(k + "reactions", [](S& s) { s.flex_row().flex_wrap().gap(4); }, std::move(reactions))})});
}

// A window: a rail, a page column of a header, a chat list beside a member column, a composer.
N chat_window() {
  std::vector<N> msgs;
  for (int i = 0; i < 8; ++i) msgs.push_back(message("m" + std::to_string(i) + "-", 3 + i * 5, i % 3 * 2));
  std::vector<N> rail, members;
  for (int i = 0; i < 5; ++i) rail.push_back(replaced("icon" + std::to_string(i), [](S& s) { s.size(48); }));
  for (int i = 0; i < 6; ++i)
    members.push_back(n("member" + std::to_string(i), [](S& s) { s.flex_row().items_center().gap(6).h(36); },
                        {replaced("mav" + std::to_string(i), [](S& s) { s.size(24); }),
                         leaf("mname" + std::to_string(i), {50 + float(i) * 7, 14})}));
  return n("root", [](S& s) { s.flex_row(); },
           {n("rail", [](S& s) { s.w(72).flex_col().items_center().gap(8).py(12); }, std::move(rail)),
            n("page", [](S& s) { s.flex_1().flex_col().min_w(0); },
              {n("header", [](S& s) { s.h(48).flex_row().items_center().px(16); }, {leaf("title", {120, 20}, {}, 15.f)}),
               n("middle", [](S& s) { s.flex_1().min_h(0).flex_row(); },
                 {n("list", [](S& s) { s.flex_1().flex_col().overflow_hidden().justify_end(); }, std::move(msgs)),
                  n("members", [](S& s) { s.w(pct(25)).max_w(220).flex_col().gap(2).p(8); }, std::move(members))}),
               n("composer", [](S& s) { s.flex_row().items_end().gap(8).p(pct(1)).max_h(120); },
                 {n("input", [](S& s) { s.flex_1().min_w(0).flex_col(); }, {leaf("draft", {22, 16}, {}, 12.f, 30)}),
                  replaced("send", [](S& s) { s.size(32); })})})});
}

struct MemoCase {
  const char* what;
  N root;
};
std::vector<MemoCase> memo_cases() {
  return {
      {"a column clamped to the height its row offers shrinks its items",
       n("root", [](S& s) { s.flex_col(); },
         {n("top", [](S& s) { s.h(50).flex_shrink_0(); }),
          n("row", [](S& s) { s.flex_row().items_start(); },
            {n("col", [](S& s) { s.flex_col(); },
               {n("a", [](S& s) { s.min_h(0); }, {leaf("ta", {40, 80})}),
                n("b", [](S& s) { s.min_h(0); }, {leaf("tb", {40, 80})})}),
             leaf("beside", {20, 30})})})},
      {"a set basis measures the item's content minimum at unbounded height",
       n("root", [](S& s) { s.flex_col(); },
         {n("item", [](S& s) { s.flex_basis(40).flex_col(); },
            {n("inner", [](S& s) { s.flex_row(); }, {n("deep", [](S& s) { s.flex_col(); }, {leaf("t", {30, 70}), leaf("u", {30, 25})})})}),
          n("fill", [](S& s) { s.flex_1(); })})},
      {"percentage heights, widths and padding under definite and content-sized parents",
       n("root", [](S& s) { s.flex_col(); },
         {n("definite", [](S& s) { s.h(120).flex_row(); },
            {n("half", [](S& s) { s.h(pct(50)).w(pct(30)).p(pct(5)); }, {leaf("ht", {20, 10})}),
             n("tall", [](S& s) { s.flex_col().max_h(pct(80)); }, {leaf("tt", {20, 200})})}),
          n("content", [](S& s) { s.flex_row(); },
            {n("half2", [](S& s) { s.h(pct(50)).w(pct(30)).p(pct(5)); }, {leaf("ht2", {20, 30})}),
             leaf("sib", {20, 40})})})},
      {"wrapping text in nested columns in rows, at widths the flex steps give",
       n("root", [](S& s) { s.flex_row().gap(5); },
         {n("c1", [](S& s) { s.flex_col().flex_1().min_w(0); },
            {n("r1", [](S& s) { s.flex_row(); }, {n("c2", [](S& s) { s.flex_col().flex_1(); }, {leaf("w1", {18, 10}, {}, std::nullopt, 11)})}),
             leaf("w2", {25, 12}, {}, std::nullopt, 7)}),
          n("c3", [](S& s) { s.flex_col().flex_basis(60).flex_shrink(2); }, {leaf("w3", {15, 10}, {}, std::nullopt, 9)}),
          n("wrapper", [](S& s) { s.flex_row().flex_wrap().max_w(90); },
            {leaf("x1", {40, 10}), leaf("x2", {40, 14}), leaf("x3", {40, 12})})})},
      {"min and max sizes around fills, a scrolling body and a wrapping column",
       n("root", [](S& s) { s.flex_col().max_h(260).p(3); },
         {n("head", [](S& s) { s.flex_row().min_h(30).max_w(150); }, {leaf("hl", {60, 12}, {}, std::nullopt, 4)}),
          n("body", [](S& s) { s.flex_1().min_h(0).flex_col().overflow_y_scroll(); },
            {n("rows", [](S& s) { s.flex_col().flex_none(); }, {leaf("r1", {30, 90}), leaf("r2", {30, 90}), leaf("r3", {30, 90})})}),
          n("cwrap", [](S& s) { s.flex_col().flex_wrap().max_h(40).gap(2); },
            {leaf("cw1", {20, 15}), leaf("cw2", {20, 15}), leaf("cw3", {20, 15})}),
          n("foot", [](S& s) { s.flex_row().h(24).min_w(400); }, {n("ff", [](S& s) { s.flex_1().h_full(); })})})},
      {"a grid of stretched cells holding columns and an aspect ratio",
       n("root", [](S& s) { s.flex_col(); },
         {n("grid", [](S& s) { s.grid_cols(3).gap(4); },
            {n("g1", [](S& s) { s.flex_col(); }, {leaf("g1t", {20, 10}, {}, std::nullopt, 6)}),
             n("g2", [](S& s) { s.aspect_ratio(2).flex_col(); }, {leaf("g2t", {10, 10})}),
             n("g3", [](S& s) { s.col_span(2).flex_row(); }, {n("g3c", [](S& s) { s.flex_col().h(pct(100)); }, {leaf("g3t", {20, 30})})})})})},
      {"a shrinkable row squeezes the column inside it below its content",
       n("root", [](S& s) { s.flex_col(); },
         {n("top", [](S& s) { s.h(50).flex_shrink_0(); }),
          n("row", [](S& s) { s.flex_row().items_start().min_h(0); },
            {n("col", [](S& s) { s.flex_col().py(3); },
               {n("a", [](S& s) { s.min_h(0); }, {leaf("ta", {40, 80})}),
                n("b", [](S& s) { s.min_h(0).overflow_y_scroll(); }, {leaf("tb", {40, 80})})})})})},
      {"percentage padding of a box whose parent's width is first unknown, then flexed",
       n("root", [](S& s) { s.flex_row(); },
         {n("x", [](S& s) { s.flex_col().flex_1().items_start(); },
            {n("y", [](S& s) { s.w(50).p(pct(10)); }, {leaf("yt", {20, 10})})}),
          leaf("xs", {30, 10})})},
      {"a percentage min-height under a row first content-sized, then definite",
       n("root", [](S& s) { s.flex_col(); },
         {n("x", [](S& s) { s.flex_row().flex_1().items_start(); },
            {n("y", [](S& s) { s.w(50).min_h(pct(60)); }, {leaf("yt", {20, 10})})})})},
      // The one definite-width rule the key keeps: a box sized by its aspect ratio has a definite
      // height once its width is definite, and its child's percentage height resolves against
      // it, which moves the baseline a row of baselines aligns by. The two boxes have one
      // fingerprint and are asked the same width, once definite and once not.
      {"an aspect ratio box holding a percentage height, in a row of no set width and in one of a set width",
       n("root", [](S& s) { s.flex_col().items_start(); },
         {n("free", [](S& s) { s.flex_row().items_baseline(); },
            {n("ratio1", [](S& s) { s.aspect_ratio(2).flex_col().justify_end(); },
               {n("half1", [](S& s) { s.h(pct(50)); }, {leaf("ht1", {20, 30}, {}, 25.f)})}),
             leaf("by1", {10, 12}, {}, 10.f)}),
          n("set", [](S& s) { s.flex_row().items_baseline().w(120); },
            {n("ratio2", [](S& s) { s.aspect_ratio(2).flex_col().justify_end(); },
               {n("half2", [](S& s) { s.h(pct(50)); }, {leaf("ht2", {20, 30}, {}, 25.f)})}),
             leaf("by2", {10, 12}, {}, 10.f)})})},
      {"a chat window", chat_window()},
  };
}

TEST(LayoutMemo, BoxesAreTheOnesAnEngineKeyingEveryInputGives) {
  const Size viewports[] = {{400, 300}, {400, 90}, {160, 400}, {1100, 900}, {300, LayoutEngine::kInf}, {90, 40}};
  uint64_t memo = 0, full = 0;
  for (const MemoCase& c : memo_cases())
    for (Size v : viewports) {
      Twin t = twin(c.root, v);
      std::string what = std::string(c.what) + " at " + std::to_string(int(v.width)) + "x" + std::to_string(v.height);
      expect_same(t.memo, t.full, what.c_str());
      memo += t.memo_passes;
      full += t.full_passes;
    }
  // The table asks boxes again under other inputs, which the memo answers.
  EXPECT_LT(memo, full);
}

// A tree laid out again at other sizes keeps the memo's entries of unchanged subtrees (an
// entry made under unbounded height then meets smaller heights); they still give what an
// engine keying every input gives afresh.
TEST(LayoutMemo, ResultsTakenOverFromTheLastTreeMatchAColdEngine) {
  const Size frames[] = {{400, LayoutEngine::kInf}, {400, 90}, {400, 300}, {160, 60}, {1100, 900}, {160, LayoutEngine::kInf}, {160, 400}};
  for (const MemoCase& c : memo_cases()) {
    Tree t;
    t.keyed = true;
    for (Size v : frames) {
      t.e.compute(t.rebuild(c.root), v);
      FullKeys on;
      Tree cold;
      cold.e.compute(cold.add(c.root), v);
      std::string what = std::string(c.what) + " relaid at " + std::to_string(int(v.width)) + "x" + std::to_string(v.height);
      expect_same(seen(t), seen(cold), what.c_str());
    }
  }
}

// A voice room's page: a header with a ticking clock over a stage of cards laid out by content,
// beside a side column. The page column and the header are new each tick (the clock's text
// changes, its width does not); the boxes holding the stage are asked five or more sizes a pass
// (basis, content minimum, stretched, with and without a definite width), more than a node's
// own memo slots hold.
N ticking_room(int cards, int tick) {
  std::vector<N> stage;
  for (int i = 0; i < cards; ++i)
    stage.push_back(n("card" + std::to_string(i), [](S& s) { s.flex_col().gap(2).p(4).min_w(60).max_w(140).flex_grow(1); },
                      {leaf("name" + std::to_string(i), {40, 14}, {}, 11.f),
                       leaf("line" + std::to_string(i), {18, 10}, {}, std::nullopt, 5 + i % 4)}));
  // The room's column is sized by its content in the page's row (measured without a width, then
  // placed at one) and clamps the band holding the stage to its height.
  return n("page", [](S& s) { s.flex_row().size_full(); },
           {n("room", [](S& s) { s.flex_col().flex_grow(1); },
              {n("header", [](S& s) { s.flex_row().items_center().justify_between().gap(8).px(8).py(4); },
                 {leaf("title", {90, 16}, {}, 12.f), leaf("clock", {40, 14}, {}, 10.f + float(tick % 7) / 8)}),
               n("band", [](S& s) { s.flex_row().flex_1(); },
                 {n("stage", [](S& s) { s.flex_row().flex_wrap().gap(6).p(6).min_w(0); }, std::move(stage))})}),
            n("side", [](S& s) { s.w(pct(25)).max_w(120).flex_col().p(4); }, {leaf("side-text", {30, 12})})});
}

// What the window does for a tooltip or a measure between frames: its engine moved aside, a
// fresh one laid out in its place and kept, the window's moved back.
void lay_out_in_place_of(LayoutEngine& e, LayoutEngine& kept) {
  static Style tip;
  tip.width = px(30), tip.height = px(10);
  LayoutEngine saved = std::move(e);
  e = LayoutEngine();
  e.compute(e.add(tip, {}), {420, 300});
  kept = std::move(e);
  e = std::move(saved);
}

// Once the room has been laid out, a tick measures the clock and the boxes above it alone: its
// measuring passes are the same for a stage of 24 cards as for one of 40 (both overflow the
// room, so the boxes above the clock are asked the same sizes), the stage's leaves are not
// measured again, and every box is a cold engine's. So too when another engine is laid out in
// the engine's place between ticks.
TEST(LayoutMemo, AColumnAskingABoxSeveralSizesAPassHitsItsMemoOnTheNextPass) {
  uint64_t tick_passes[2][2] = {};  // [an engine laid out in its place][24 cards, 40]
  for (int aside = 0; aside < 2; ++aside)
    for (int k = 0; k < 2; ++k) {
      const int cards = k ? 40 : 24;
      SCOPED_TRACE(testing::Message() << cards << " cards" << (aside ? ", another engine in its place" : ""));
      Tree t;
      t.keyed = true;
      LayoutEngine other;
      for (int tick = 0; tick < 3; ++tick) t.e.compute(t.rebuild(ticking_room(cards, tick)), {420, 300});
      for (int tick = 3; tick < 6; ++tick) {
        if (aside) lay_out_in_place_of(t.e, other);
        const int calls = t.calls;
        const uint64_t p0 = LayoutEngine::uncached_passes();
        t.e.compute(t.rebuild(ticking_room(cards, tick)), {420, 300});
        const uint64_t passes = LayoutEngine::uncached_passes() - p0;
        if (tick > 3) { EXPECT_EQ(passes, tick_passes[aside][k]) << "tick " << tick; }
        tick_passes[aside][k] = passes;
        // The clock is measured a few times (asked several sizes); nothing else is.
        EXPECT_LE(t.calls - calls, 8) << "tick " << tick;
        Tree cold;
        cold.e.compute(cold.add(ticking_room(cards, tick)), {420, 300});
        expect_same(seen(t), seen(cold), "a tick");
      }
    }
  EXPECT_EQ(tick_passes[0][0], tick_passes[0][1]) << "a tick's passes grow with the stage";
  EXPECT_EQ(tick_passes[1][0], tick_passes[0][0]) << "an engine laid out in its place voids what the engine kept";
  EXPECT_EQ(tick_passes[1][1], tick_passes[0][1]);
  EXPECT_GT(tick_passes[0][0], 0u);
}

// A row laid out on its own to measure it (as a list measures one ahead of its view) is taken
// over by a later tree that shows it at the width it was measured at: none of its leaves is
// measured again and every box is a cold engine's. At another width, or once its content
// changed, it is laid out afresh and still comes out as a cold engine's.
TEST(LayoutReuse, ARowMeasuredOnItsOwnIsTakenOverByTheTreeThatShowsIt) {
  struct Show {
    const char* what;
    float width;  // the list's width when the row comes into view
    int words;    // the row's text then
    bool taken_over;
  };
  const Show shows[] = {
      {"at the measured width", 300, 9, true},
      {"narrower", 200, 9, false},
      {"its text changed", 300, 12, false},
  };
  constexpr float kMeasured = 300;
  for (const Show& c : shows) {
    const N measured_row = message("in-", 9, 2);
    // The list: a column of rows, one in view before the measured row enters.
    auto list = [&](float w, bool with_row) {
      std::vector<N> rows{message("top-", 4, 0)};
      if (with_row) rows.push_back(message("in-", c.words, 2));
      return n("list", [w](S& s) { s.w(w).flex_col(); }, std::move(rows));
    };
    Tree t;
    t.keyed = true;
    t.e.compute(t.add(list(c.width, false)), {c.width, LayoutEngine::kInf});
    // The measure: the row alone in a column of the list's width, in an engine of its own.
    {
      Tree m;
      m.keyed = true;
      const LayoutId row = m.add(measured_row);
      Style wrap;
      wrap.width = kMeasured;
      wrap.direction = FlexDirection::Column;
      wrap.align_items = Align::Stretch;
      const LayoutId kids[1] = {row};
      m.e.compute(m.e.add(wrap, kids), {kMeasured, LayoutEngine::kInf});
      t.e.keep_measured(m.e, row);
    }
    EXPECT_GT(t.e.measured_node_count(), 0u) << c.what;
    const int before = t.calls;
    t.e.compute(t.rebuild(list(c.width, true)), {c.width, LayoutEngine::kInf});
    Tree cold;
    cold.e.compute(cold.add(list(c.width, true)), {c.width, LayoutEngine::kInf});
    expect_same(seen(t), seen(cold), c.what);
    if (c.taken_over) {
      EXPECT_EQ(t.calls, before) << c.what << ": the measured row's leaves are measured again";
    } else {
      EXPECT_GT(t.calls, before) << c.what;
    }
    // A tree that holds the row no longer needs the measured copy.
    t.e.compute(t.rebuild(list(c.width, true)), {c.width, LayoutEngine::kInf});
    if (c.words == 9) {
      EXPECT_EQ(t.e.measured_node_count(), 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace gui
