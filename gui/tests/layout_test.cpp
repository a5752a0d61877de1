// Flexbox and grid layout against expected boxes.
#include <gtest/gtest.h>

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
  MeasureResult measure(std::optional<float> kw, std::optional<float>, float avail) override {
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
};

N n(std::string name, std::function<void(StyleEdit&)> st, std::vector<N> kids = {}) {
  return {std::move(name), std::move(st), std::move(kids), std::nullopt, std::nullopt};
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
      m = f.get();
      leaves.push_back(std::move(f));
    }
    LayoutId id = e.add(*s, kids, m);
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

TEST(Layout, ExpectedBoxes) {
  for (const Case& c : cases()) {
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

TEST(Layout, ScrollContainerReportsContentExtent) {
  Tree t;
  LayoutId root = t.add(n("root", [](StyleEdit& s) { s.flex_col().overflow_y_scroll().pb(10); },
                          {n("a", [](StyleEdit& s) { s.h(300).flex_shrink_0(); })}));
  t.e.compute(root, {100, 100});
  EXPECT_FLOAT_EQ(t.e.content_size(root).height, 310);
}

}  // namespace
}  // namespace gui
