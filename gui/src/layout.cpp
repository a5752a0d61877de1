#include "gui/src/layout.hpp"

#include <algorithm>
#include <cmath>

namespace gui {
namespace {

using Opt = std::optional<float>;
constexpr float kInf = LayoutEngine::kInf;

float clampf(float v, Opt lo, Opt hi) {
  if (hi) v = std::min(v, *hi);
  if (lo) v = std::max(v, *lo);  // min wins over max
  return v;
}

Opt resolve(const Length& l, Opt base) { return l.resolve(base); }

bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool is_reverse(FlexDirection d) {
  return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
}

struct Margins {
  float t = 0, r = 0, b = 0, l = 0;
  bool auto_t = false, auto_r = false, auto_b = false, auto_l = false;
};

Margins resolve_margins(const Style& s, Opt base) {
  Margins m;
  m.auto_t = s.margin.top.is_auto();
  m.auto_r = s.margin.right.is_auto();
  m.auto_b = s.margin.bottom.is_auto();
  m.auto_l = s.margin.left.is_auto();
  m.t = s.margin.top.resolve_or(base, 0);
  m.r = s.margin.right.resolve_or(base, 0);
  m.b = s.margin.bottom.resolve_or(base, 0);
  m.l = s.margin.left.resolve_or(base, 0);
  return m;
}

bool same(Opt a, Opt b) { return a.has_value() == b.has_value() && (!a || *a == *b); }

struct Item {
  LayoutId id;
  const Style* s;
  Margins m;
  float m_main_s, m_main_e, m_cross_s, m_cross_e;
  bool auto_main_s, auto_main_e, auto_cross_s, auto_cross_e;
  Align align;
  Opt size_main, size_cross;
  float base, hypo, target;
  Opt min_main;
  float max_main;
  Opt min_cross, max_cross;
  bool content_basis, min_auto, frozen;
  float cross;
  Opt baseline;
  float pos_main, pos_cross;
  float unclamped;
  float outer_target() const { return target + m_main_s + m_main_e; }
  float outer_hypo() const { return hypo + m_main_s + m_main_e; }
};
struct Line {
  size_t begin, end;
  float cross = 0, max_above = 0, offset = 0;
};

// Scratch vectors reused across calls (layout recurses, so each call leases its own).
template <class T>
struct Scratch {
  static std::vector<std::vector<T>>& pool() {
    thread_local std::vector<std::vector<T>> p;
    return p;
  }
  Scratch() {
    auto& p = pool();
    if (!p.empty()) {
      v = std::move(p.back());
      p.pop_back();
      v.clear();
    }
  }
  ~Scratch() { pool().push_back(std::move(v)); }
  std::vector<T> v;
};
}  // namespace

void LayoutEngine::clear() {
  nodes_.clear();
  child_ids_.clear();
}

LayoutId LayoutEngine::add(const Style& style, std::span<const LayoutId> children, Measurer* m) {
  Node n{};
  n.style = &style;
  n.first_child = static_cast<uint32_t>(child_ids_.size());
  n.child_count = static_cast<uint32_t>(children.size());
  n.measurer = m;
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  nodes_.push_back(n);
  return static_cast<LayoutId>(nodes_.size() - 1);
}

void LayoutEngine::compute(LayoutId root, Size available) {
  for (auto& n : nodes_) n.cache_len = n.cache_next = 0;
  const Style& s = *nodes_[root].style;
  Opt w = resolve(s.width, available.width).value_or(available.width);
  Opt h = resolve(s.height, available.height).value_or(available.height);
  nodes_[root].bounds = {{0, 0}, {*w, *h}};
  layout(root, w, h, available.width, available.height, *w, *h, true);
}

void LayoutEngine::zero_subtree(LayoutId id) {
  Node& n = nodes_[id];
  n.bounds = {};
  n.content = {};
  for (LayoutId c : children(n)) zero_subtree(c);
}

LayoutEngine::Result LayoutEngine::layout(LayoutId id, Opt kw, Opt kh, Opt pw, Opt ph, float aw,
                                          float ah, bool perform) {
  Node& n = nodes_[id];
  if (!perform) {
    for (int i = 0; i < n.cache_len; ++i) {
      const CacheEntry& e = n.cache[i];
      if (same(e.kw, kw) && same(e.kh, kh) && same(e.pw, pw) && same(e.ph, ph) && e.aw == aw &&
          e.ah == ah)
        return {e.size, e.baseline};
    }
  }
  if (perform && (!kw || !kh)) {
    Result r = layout(id, kw, kh, pw, ph, aw, ah, false);
    kw = r.size.width;
    kh = r.size.height;
  }
  Result r = layout_uncached(id, kw, kh, pw, ph, aw, ah, perform);
  Node& n2 = nodes_[id];
  if (perform) {
    n2.baseline = r.baseline;
  } else {
    n2.cache[n2.cache_next] = {kw, kh, pw, ph, aw, ah, r.size, r.baseline};
    n2.cache_next = (n2.cache_next + 1) % 4;
    n2.cache_len = std::min<uint8_t>(4, n2.cache_len + 1);
  }
  return r;
}

LayoutEngine::Result LayoutEngine::layout_uncached(LayoutId id, Opt kw, Opt kh, Opt pw, Opt ph,
                                                   float aw, float ah, bool perform) {
  Node& n = nodes_[id];
  const Style& s = *n.style;
  if (s.display == Display::None) {
    if (perform) zero_subtree(id);
    return {};
  }
  Edges<float> pad{s.padding.top.resolve_or(pw, 0), s.padding.right.resolve_or(pw, 0),
                   s.padding.bottom.resolve_or(pw, 0), s.padding.left.resolve_or(pw, 0)};
  Edges<float> brd = s.border;
  float pb_w = pad.left + pad.right + brd.left + brd.right;
  float pb_h = pad.top + pad.bottom + brd.top + brd.bottom;

  Opt min_w = resolve(s.min_width, pw), max_w = resolve(s.max_width, pw);
  Opt min_h = resolve(s.min_height, ph), max_h = resolve(s.max_height, ph);
  Opt w = kw, h = kh;
  if (!w) {
    if (auto v = resolve(s.width, pw)) w = std::max(clampf(*v, min_w, max_w), pb_w);
  }
  if (!h) {
    if (auto v = resolve(s.height, ph)) h = std::max(clampf(*v, min_h, max_h), pb_h);
  }
  if (s.aspect_ratio && *s.aspect_ratio > 0) {
    if (w && !h) h = clampf(*w / *s.aspect_ratio, min_h, max_h);
    else if (h && !w) w = clampf(*h * *s.aspect_ratio, min_w, max_w);
  }

  Opt inner_w = w ? Opt(std::max(0.f, *w - pb_w)) : std::nullopt;
  Opt inner_h = h ? Opt(std::max(0.f, *h - pb_h)) : std::nullopt;
  float avail_w = inner_w ? *inner_w : std::max(0.f, std::min(aw, max_w.value_or(kInf)) - pb_w);
  float avail_h = inner_h ? *inner_h : std::max(0.f, std::min(ah, max_h.value_or(kInf)) - pb_h);

  Size content;
  Opt baseline;
  if (n.measurer) {
    MeasureResult m = n.measurer->measure(inner_w, inner_h, avail_w);
    content = m.size;
    if (m.baseline) baseline = *m.baseline + pad.top + brd.top;
  } else if (n.child_count > 0) {
    Opt use_w = inner_w, use_h = inner_h;
    if (s.display == Display::Grid) {
      content = grid_container(n, use_w, use_h, avail_w, pad, brd, false, baseline);
    } else {
      content = flex_container(n, use_w, use_h, avail_w, avail_h, pad, brd, false, baseline);
    }
  }
  float out_w = w ? *w : std::max(clampf(content.width + pb_w, min_w, max_w), pb_w);
  float out_h = h ? *h : std::max(clampf(content.height + pb_h, min_h, max_h), pb_h);
  if (s.aspect_ratio && *s.aspect_ratio > 0 && !w && !h) out_h = out_w / *s.aspect_ratio;

  if (perform) {
    Node& me = nodes_[id];
    if (!me.measurer && me.child_count > 0) {
      Opt iw = std::max(0.f, out_w - pb_w), ih = std::max(0.f, out_h - pb_h);
      if (s.display == Display::Grid)
        grid_container(me, iw, ih, *iw, pad, brd, true, baseline);
      else
        flex_container(me, iw, ih, *iw, *ih, pad, brd, true, baseline);
      place_absolute(nodes_[id], {out_w, out_h}, brd, pad, true);
      offset_relative(nodes_[id], *iw, *ih);
    }
    Node& me2 = nodes_[id];
    float ex = 0, ey = 0;
    for (LayoutId c : children(me2)) {
      const Node& cn = nodes_[c];
      if (cn.style->display == Display::None) continue;
      ex = std::max(ex, cn.bounds.right() + std::max(0.f, cn.style->margin.right.resolve_or(pw, 0)));
      ey = std::max(ey, cn.bounds.bottom() + std::max(0.f, cn.style->margin.bottom.resolve_or(pw, 0)));
    }
    if (me2.measurer) {
      ex = content.width + pb_w;
      ey = content.height + pb_h;
    }
    me2.content = {std::max(out_w, ex + pad.right + brd.right),
                   std::max(out_h, ey + pad.bottom + brd.bottom)};
  }
  return {{out_w, out_h}, baseline};
}

Size LayoutEngine::flex_container(Node& node, Opt inner_w, Opt inner_h, float avail_w,
                                  float avail_h, Edges<float> pad, Edges<float> brd, bool perform,
                                  Opt& baseline) {
  const Style& cs = *node.style;
  const bool row = is_row(cs.direction);
  const bool reverse = is_reverse(cs.direction);
  const bool wrap = cs.wrap == FlexWrap::Wrap;
  Opt inner_main = row ? inner_w : inner_h;
  Opt inner_cross = row ? inner_h : inner_w;
  float avail_main = row ? avail_w : avail_h;
  float avail_cross = row ? avail_h : avail_w;
  float gap_main = resolve(row ? cs.gap_x : cs.gap_y, inner_main).value_or(0);
  float gap_cross = resolve(row ? cs.gap_y : cs.gap_x, inner_cross).value_or(0);
  const Align align_items = cs.align_items.value_or(Align::Stretch);

  Scratch<Item> item_scratch;
  std::vector<Item>& items = item_scratch.v;
  items.reserve(node.child_count);

  auto kmain = [&](Opt main, Opt cross) -> std::pair<Opt, Opt> {
    return row ? std::pair{main, cross} : std::pair{cross, main};
  };
  auto child_layout = [&](const Item& it, Opt main, Opt cross, float a_main, float a_cross,
                          bool perf) {
    auto [kw, kh] = kmain(main, cross);
    float aw = row ? a_main : a_cross, ah = row ? a_cross : a_main;
    return layout(it.id, kw, kh, inner_w, inner_h, aw, ah, perf);
  };
  auto main_of = [&](Size s) { return row ? s.width : s.height; };
  auto cross_of = [&](Size s) { return row ? s.height : s.width; };

  for (LayoutId c : children(node)) {
    const Style& s = *nodes_[c].style;
    if (s.display == Display::None) {
      if (perform) zero_subtree(c);
      continue;
    }
    if (s.position == Position::Absolute) continue;
    Item it{};
    it.id = c;
    it.s = &s;
    it.m = resolve_margins(s, inner_w);
    if (row) {
      it.m_main_s = it.m.l; it.m_main_e = it.m.r; it.m_cross_s = it.m.t; it.m_cross_e = it.m.b;
      it.auto_main_s = it.m.auto_l; it.auto_main_e = it.m.auto_r;
      it.auto_cross_s = it.m.auto_t; it.auto_cross_e = it.m.auto_b;
    } else {
      it.m_main_s = it.m.t; it.m_main_e = it.m.b; it.m_cross_s = it.m.l; it.m_cross_e = it.m.r;
      it.auto_main_s = it.m.auto_t; it.auto_main_e = it.m.auto_b;
      it.auto_cross_s = it.m.auto_l; it.auto_cross_e = it.m.auto_r;
    }
    it.align = s.align_self.value_or(align_items);
    if (it.align == Align::Baseline && !row) it.align = Align::Start;
    it.size_main = resolve(row ? s.width : s.height, inner_main);
    it.size_cross = resolve(row ? s.height : s.width, inner_cross);
    it.min_main = resolve(row ? s.min_width : s.min_height, inner_main);
    it.max_main = resolve(row ? s.max_width : s.max_height, inner_main).value_or(kInf);
    it.min_cross = resolve(row ? s.min_height : s.min_width, inner_cross);
    it.max_cross = resolve(row ? s.max_height : s.max_width, inner_cross);
    if (it.size_cross) it.size_cross = clampf(*it.size_cross, it.min_cross, it.max_cross);
    Overflow ov = row ? s.overflow_x : s.overflow_y;
    it.min_auto = !it.min_main && ov == Overflow::Visible;

    // Cross size the item will be stretched to in a single-line container with a known cross.
    Opt stretch_cross;
    if (!it.size_cross && it.align == Align::Stretch && !it.auto_cross_s && !it.auto_cross_e &&
        inner_cross && !wrap)
      stretch_cross = clampf(*inner_cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross);
    Opt known_cross = it.size_cross ? it.size_cross : stretch_cross;

    Opt b = resolve(s.basis, inner_main);
    if (!b) b = it.size_main;
    if (!b) {
      Result r = child_layout(it, std::nullopt, known_cross,
                              std::max(0.f, avail_main - it.m_main_s - it.m_main_e),
                              inner_cross ? *inner_cross : avail_cross, false);
      b = main_of(r.size);
      it.content_basis = true;
    }
    it.base = *b;
    it.hypo = clampf(it.base, it.min_main.value_or(0), it.max_main);
    items.push_back(it);
  }

  auto content_min = [&](Item& it) -> float {
    // The automatic minimum: min-content size, capped by a specified size.
    Opt known_cross = it.size_cross;
    Result r = child_layout(it, std::nullopt, known_cross, 0,
                            inner_cross ? *inner_cross : avail_cross, false);
    float v = main_of(r.size);
    if (it.size_main) v = std::min(v, *it.size_main);
    return std::min(v, it.max_main);
  };

  // Lines.
  Scratch<Line> line_scratch;
  std::vector<Line>& lines = line_scratch.v;
  float line_limit = inner_main ? *inner_main : avail_main;
  {
    size_t start = 0;
    float sum = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      float add = items[i].outer_hypo() + (i > start ? gap_main : 0);
      if (wrap && i > start && sum + add > line_limit + 0.001f) {
        lines.push_back({start, i});
        start = i;
        sum = items[i].outer_hypo();
      } else {
        sum += add;
      }
    }
    lines.push_back({start, items.size()});
  }

  // Used main size of the container.
  float used_main;
  if (inner_main) {
    used_main = *inner_main;
  } else {
    float longest = 0;
    for (auto& ln : lines) {
      float sum = 0;
      for (size_t i = ln.begin; i < ln.end; ++i) sum += items[i].outer_hypo() + (i > ln.begin ? gap_main : 0);
      longest = std::max(longest, sum);
    }
    used_main = std::isfinite(avail_main) ? std::min(longest, avail_main) : longest;
    if (!std::isfinite(avail_main) || longest <= avail_main) used_main = longest;
  }

  // Resolve flexible lengths.
  for (auto& ln : lines) {
    size_t k = ln.end - ln.begin;
    float gaps = k > 1 ? gap_main * float(k - 1) : 0;
    float sum_hypo = 0;
    for (size_t i = ln.begin; i < ln.end; ++i) sum_hypo += items[i].outer_hypo();
    bool growing = used_main - gaps - sum_hypo > 0;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      it.target = it.hypo;
      float factor = growing ? it.s->grow : it.s->shrink;
      it.frozen = factor == 0 || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
    }
    float initial_free = used_main - gaps;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      initial_free -= it.frozen ? it.outer_target() : it.base + it.m_main_s + it.m_main_e;
    }
    for (int guard = 0; guard < 16; ++guard) {
      bool any = false;
      float remaining = used_main - gaps, sum_factor = 0, sum_scaled = 0;
      for (size_t i = ln.begin; i < ln.end; ++i) {
        Item& it = items[i];
        if (it.frozen) {
          remaining -= it.outer_target();
        } else {
          any = true;
          remaining -= it.base + it.m_main_s + it.m_main_e;
          sum_factor += growing ? it.s->grow : it.s->shrink;
          sum_scaled += it.s->shrink * it.base;
        }
      }
      if (!any) break;
      if (sum_factor < 1 && std::abs(initial_free * sum_factor) < std::abs(remaining))
        remaining = initial_free * sum_factor;
      float total_violation = 0;
      for (size_t i = ln.begin; i < ln.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float t = it.base;
        if (growing) {
          if (sum_factor > 0) t = it.base + remaining * it.s->grow / sum_factor;
        } else if (sum_scaled > 0) {
          t = it.base + remaining * (it.s->shrink * it.base) / sum_scaled;
        }
        it.unclamped = t;
        float lo = it.min_main.value_or(0);
        if (it.min_auto && (!it.content_basis || t < it.hypo)) {
          float cm = content_min(it);
          it.min_main = cm;  // remember for later rounds
          it.min_auto = false;
          lo = cm;
        }
        float c = clampf(t, lo, it.max_main);
        c = std::max(c, 0.f);
        it.target = c;
        total_violation += c - t;
      }
      for (size_t i = ln.begin; i < ln.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float t = it.unclamped;
        if (total_violation == 0 || (total_violation > 0 && it.target > t) ||
            (total_violation < 0 && it.target < t))
          it.frozen = true;
      }
    }
  }

  // A box sized by its content is at least as long as its items after their minimums.
  if (!inner_main) {
    for (auto& ln : lines) {
      float sum = 0;
      for (size_t i = ln.begin; i < ln.end; ++i) sum += items[i].outer_target() + (i > ln.begin ? gap_main : 0);
      used_main = std::max(used_main, sum);
    }
  }

  // Cross sizes.
  for (auto& it : items) {
    float a_cross = inner_cross ? *inner_cross : avail_cross;
    if (it.size_cross) {
      it.cross = *it.size_cross;
      if (it.align == Align::Baseline || &it == &items.front())
        it.baseline = child_layout(it, it.target, it.cross, it.target, a_cross, false).baseline;
    } else {
      Opt stretch_cross;
      if (it.align == Align::Stretch && !it.auto_cross_s && !it.auto_cross_e && inner_cross && !wrap)
        stretch_cross = clampf(*inner_cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross);
      Result r = child_layout(it, it.target, stretch_cross,
                              it.target, std::max(0.f, a_cross - it.m_cross_s - it.m_cross_e), false);
      it.cross = cross_of(r.size);
      it.baseline = r.baseline;
    }
  }

  // Line cross sizes.
  for (auto& ln : lines) {
    float above = 0, below = 0, mx = 0;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      float outer = it.cross + it.m_cross_s + it.m_cross_e;
      if (it.align == Align::Baseline && row) {
        float b = it.baseline.value_or(it.cross) + it.m_cross_s;
        above = std::max(above, b);
        below = std::max(below, outer - b);
      } else {
        mx = std::max(mx, outer);
      }
    }
    ln.max_above = above;
    ln.cross = std::max(mx, above + below);
  }
  float used_cross;
  if (inner_cross) {
    used_cross = *inner_cross;
  } else {
    used_cross = 0;
    for (size_t i = 0; i < lines.size(); ++i) used_cross += lines[i].cross + (i ? gap_cross : 0);
  }
  if (!wrap && lines.size() == 1) {
    lines[0].cross = used_cross;
  } else {
    float total = 0;
    for (size_t i = 0; i < lines.size(); ++i) total += lines[i].cross + (i ? gap_cross : 0);
    float free = used_cross - total;
    AlignContent ac = cs.align_content.value_or(AlignContent::Stretch);
    float lead = 0, between = 0;
    size_t nl = lines.size();
    if (free > 0) {
      switch (ac) {
        case AlignContent::Stretch:
          for (auto& ln : lines) ln.cross += free / float(nl);
          break;
        case AlignContent::End: lead = free; break;
        case AlignContent::Center: lead = free / 2; break;
        case AlignContent::SpaceBetween: between = nl > 1 ? free / float(nl - 1) : 0; break;
        case AlignContent::SpaceAround: between = free / float(nl); lead = between / 2; break;
        case AlignContent::Start: break;
      }
    }
    float y = lead;
    for (auto& ln : lines) {
      ln.offset = y;
      y += ln.cross + gap_cross + between;
    }
  }

  // Stretch, then positions.
  Justify justify = cs.justify.value_or(Justify::Start);
  for (auto& ln : lines) {
    size_t k = ln.end - ln.begin;
    float used = 0;
    int auto_count = 0;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      used += it.outer_target();
      auto_count += int(it.auto_main_s) + int(it.auto_main_e);
      if (it.align == Align::Stretch && !it.size_cross && !it.auto_cross_s && !it.auto_cross_e)
        it.cross = std::max(0.f, clampf(ln.cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross));
    }
    float gaps = k > 1 ? gap_main * float(k - 1) : 0;
    float free = used_main - used - gaps;
    float auto_share = 0;
    if (auto_count > 0 && free > 0) {
      auto_share = free / float(auto_count);
      free = 0;
    }
    float lead = 0, between = 0;
    switch (justify) {
      case Justify::Start: break;
      case Justify::End: lead = free; break;
      case Justify::Center: lead = free / 2; break;
      case Justify::SpaceBetween:
        if (free > 0 && k > 1) between = free / float(k - 1);
        break;
      case Justify::SpaceAround:
        if (free > 0) { between = free / float(k); lead = between / 2; }
        else lead = free / 2;
        break;
      case Justify::SpaceEvenly:
        if (free > 0) { between = free / float(k + 1); lead = between; }
        else lead = free / 2;
        break;
    }
    float cursor = lead;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      float ms = it.m_main_s + (it.auto_main_s ? auto_share : 0);
      float me = it.m_main_e + (it.auto_main_e ? auto_share : 0);
      it.pos_main = cursor + ms;
      cursor += ms + it.target + me + gap_main + between;
      if (reverse) it.pos_main = used_main - it.pos_main - it.target;

      float outer = it.cross + it.m_cross_s + it.m_cross_e;
      float pc;
      if (it.auto_cross_s || it.auto_cross_e) {
        float f = std::max(0.f, ln.cross - outer);
        if (it.auto_cross_s && it.auto_cross_e) pc = it.m_cross_s + f / 2;
        else if (it.auto_cross_s) pc = it.m_cross_s + f;
        else pc = it.m_cross_s;
      } else {
        switch (it.align) {
          case Align::End: pc = ln.cross - it.cross - it.m_cross_e; break;
          case Align::Center: pc = (ln.cross - outer) / 2 + it.m_cross_s; break;
          case Align::Baseline:
            pc = ln.max_above - it.baseline.value_or(it.cross);
            break;
          default: pc = it.m_cross_s; break;
        }
      }
      it.pos_cross = ln.offset + pc;
    }
  }

  // Baseline of the container: its first line's baseline-aligned item, else its first item.
  if (!items.empty()) {
    const Item* first = &items.front();
    if (row)
      for (size_t i = lines[0].begin; i < lines[0].end; ++i)
        if (items[i].align == Align::Baseline) { first = &items[i]; break; }
    float off_y = row ? first->pos_cross : first->pos_main;
    float b = first->baseline.value_or(row ? first->cross : first->target);
    baseline = pad.top + brd.top + off_y + b;
  }

  if (perform) {
    for (auto& it : items) {
      float x = row ? it.pos_main : it.pos_cross;
      float y = row ? it.pos_cross : it.pos_main;
      float wv = row ? it.target : it.cross, hv = row ? it.cross : it.target;
      nodes_[it.id].bounds = {{pad.left + brd.left + x, pad.top + brd.top + y}, {wv, hv}};
      layout(it.id, wv, hv, inner_w, inner_h, wv, hv, true);
    }
  }
  return row ? Size{used_main, used_cross} : Size{used_cross, used_main};
}

Size LayoutEngine::grid_container(Node& node, Opt inner_w, Opt inner_h, float avail_w,
                                  Edges<float> pad, Edges<float> brd, bool perform, Opt& baseline) {
  const Style& cs = *node.style;
  int cols = std::max(1, cs.grid_cols);
  float gx = resolve(cs.gap_x, inner_w).value_or(0), gy = resolve(cs.gap_y, inner_h).value_or(0);
  std::vector<LayoutId> kids;
  for (LayoutId c : children(node)) {
    const Style& s = *nodes_[c].style;
    if (s.display == Display::None) {
      if (perform) zero_subtree(c);
      continue;
    }
    if (s.position != Position::Absolute) kids.push_back(c);
  }
  float used_w;
  if (inner_w) {
    used_w = *inner_w;
  } else if (std::isfinite(avail_w)) {
    used_w = avail_w;
  } else {
    float widest = 0;
    for (LayoutId c : kids) {
      Result r = layout(c, std::nullopt, std::nullopt, std::nullopt, inner_h, kInf, kInf, false);
      widest = std::max(widest, r.size.width / float(std::clamp(nodes_[c].style->col_span, 1, cols)));
    }
    used_w = widest * float(cols) + gx * float(cols - 1);
  }
  float col_w = std::max(0.f, (used_w - gx * float(cols - 1)) / float(cols));
  struct Cell {
    LayoutId id;
    int row, col, span;
    float w, h;
    Margins m;
  };
  std::vector<Cell> cells;
  std::vector<float> row_h;
  int r = 0, c = 0;
  for (LayoutId id : kids) {
    const Style& s = *nodes_[id].style;
    int span = std::clamp(s.col_span, 1, cols);
    if (c + span > cols) { ++r; c = 0; }
    Cell cell{id, r, c, span, 0, 0, resolve_margins(s, inner_w)};
    cell.w = std::max(0.f, col_w * float(span) + gx * float(span - 1) - cell.m.l - cell.m.r);
    Opt hh = resolve(s.height, inner_h);
    cell.h = hh ? *hh : layout(id, cell.w, std::nullopt, inner_w, inner_h, cell.w, kInf, false).size.height;
    if (row_h.size() <= size_t(r)) row_h.resize(r + 1, 0);
    row_h[r] = std::max(row_h[r], cell.h + cell.m.t + cell.m.b);
    cells.push_back(cell);
    c += span;
    if (c >= cols) { ++r; c = 0; }
  }
  std::vector<float> row_y(row_h.size(), 0);
  float y = 0;
  for (size_t i = 0; i < row_h.size(); ++i) {
    row_y[i] = y;
    y += row_h[i] + (i + 1 < row_h.size() ? gy : 0);
  }
  Align ai = cs.align_items.value_or(Align::Stretch);
  for (auto& cell : cells) {
    const Style& s = *nodes_[cell.id].style;
    Align a = s.align_self.value_or(ai);
    float h = cell.h;
    float rh = row_h[cell.row] - cell.m.t - cell.m.b;
    float oy = 0;
    if (a == Align::Stretch && s.height.is_auto()) h = rh;
    else if (a == Align::Center) oy = (rh - h) / 2;
    else if (a == Align::End) oy = rh - h;
    if (&cell == &cells.front()) {
      Result fr = layout(cell.id, cell.w, h, inner_w, inner_h, cell.w, h, false);
      baseline = pad.top + brd.top + oy + cell.m.t + fr.baseline.value_or(h);
    }
    if (perform) {
      float x = float(cell.col) * (col_w + gx) + cell.m.l;
      nodes_[cell.id].bounds = {{pad.left + brd.left + x, pad.top + brd.top + row_y[cell.row] + cell.m.t + oy},
                                {cell.w, h}};
      layout(cell.id, cell.w, h, inner_w, inner_h, cell.w, h, true);
    }
  }
  return {used_w, y};
}

// Insets on an in-flow box move it (and everything inside it) from where the flow put it,
// without moving its siblings; left wins over right and top over bottom.
void LayoutEngine::offset_relative(Node& node, float cb_w, float cb_h) {
  for (LayoutId c : children(node)) {
    const Style& s = *nodes_[c].style;
    if (s.position != Position::Relative || s.display == Display::None) continue;
    Opt l = resolve(s.inset.left, cb_w), r = resolve(s.inset.right, cb_w);
    Opt t = resolve(s.inset.top, cb_h), b = resolve(s.inset.bottom, cb_h);
    nodes_[c].bounds.origin.x += l ? *l : r ? -*r : 0;
    nodes_[c].bounds.origin.y += t ? *t : b ? -*b : 0;
  }
}

void LayoutEngine::place_absolute(Node& node, Size outer, Edges<float> brd, Edges<float> pad,
                                  bool perform) {
  if (!perform) return;
  float cb_w = std::max(0.f, outer.width - brd.left - brd.right);
  float cb_h = std::max(0.f, outer.height - brd.top - brd.bottom);
  std::vector<LayoutId> abs;
  for (LayoutId c : children(node))
    if (nodes_[c].style->position == Position::Absolute && nodes_[c].style->display != Display::None)
      abs.push_back(c);
  for (LayoutId c : abs) {
    const Style& s = *nodes_[c].style;
    Opt l = resolve(s.inset.left, cb_w), r = resolve(s.inset.right, cb_w);
    Opt t = resolve(s.inset.top, cb_h), b = resolve(s.inset.bottom, cb_h);
    Margins m = resolve_margins(s, cb_w);
    Opt min_w = resolve(s.min_width, cb_w), max_w = resolve(s.max_width, cb_w);
    Opt min_h = resolve(s.min_height, cb_h), max_h = resolve(s.max_height, cb_h);
    Opt w = resolve(s.width, cb_w), h = resolve(s.height, cb_h);
    if (!w && l && r) w = std::max(0.f, cb_w - *l - *r - m.l - m.r);
    if (!h && t && b) h = std::max(0.f, cb_h - *t - *b - m.t - m.b);
    if (w) w = clampf(*w, min_w, max_w);
    if (h) h = clampf(*h, min_h, max_h);
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
      if (w && !h) h = *w / *s.aspect_ratio;
      else if (h && !w) w = *h * *s.aspect_ratio;
    }
    if (!w || !h) {
      float aw = std::max(0.f, cb_w - l.value_or(0) - r.value_or(0) - m.l - m.r);
      float ah = std::max(0.f, cb_h - t.value_or(0) - b.value_or(0) - m.t - m.b);
      Result res = layout(c, w, h, cb_w, cb_h, aw, ah, false);
      w = res.size.width;
      h = res.size.height;
    }
    float x = l ? brd.left + *l + m.l
                : r ? brd.left + cb_w - *r - *w - m.r : brd.left + pad.left + m.l;
    float y = t ? brd.top + *t + m.t
                : b ? brd.top + cb_h - *b - *h - m.b : brd.top + pad.top + m.t;
    nodes_[c].bounds = {{x, y}, {*w, *h}};
    layout(c, *w, *h, cb_w, cb_h, *w, *h, true);
  }
}

}  // namespace gui
