#include "gui/src/layout.hpp"

#include <algorithm>
#include <bit>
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

// Padding plus border of a box along x and y: the floor of any size given to it.
float pb_x(const Style& s, Opt base) {
  return s.padding.left.resolve_or(base, 0) + s.padding.right.resolve_or(base, 0) + s.border.left +
         s.border.right;
}
float pb_y(const Style& s, Opt base) {
  return s.padding.top.resolve_or(base, 0) + s.padding.bottom.resolve_or(base, 0) + s.border.top +
         s.border.bottom;
}

uint32_t key_bits(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t key_bits(Opt v) { return v ? std::bit_cast<uint32_t>(*v) : 0x7fc0beefu; }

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
  Opt stretch_cross;       // the definite cross size a stretch gives before layout
  float pb_main, pb_cross;  // padding plus border: the floor of every size given
  bool content_basis, set_basis, min_auto, frozen, stretched;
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

namespace {
// Node::prev before the node's first look-up in a compute.
constexpr uint32_t kUnseen = 0xffffffffu;
thread_local uint64_t t_uncached = 0;
thread_local bool t_full_keys = false;

// The requests a node's four memo slots give up, kept by subtree fingerprint and request. A
// column asking a box five to seven sizes in one pass (basis, content minimum, stretched sizes,
// under two widths) evicted the box's own slots each pass, and every request ran the box's flex
// again; more slots in the node cost more than they saved, as every kept node is copied into
// each new tree. A fingerprint names the subtree's whole input, so an entry serves any node
// holding it, in this compute and the next (read or stored since then), as the kept tree's do.
struct SpillKey {
  uint32_t w[6];
  uint8_t flags;
  friend bool operator==(const SpillKey&, const SpillKey&) = default;
};
// A memo key as the spill table keys it.
template <class Key>
SpillKey spill_key(const Key& k) {
  return {{k.kw, k.kh, k.pw, k.ph, k.aw, k.ah}, k.flags};
}
struct SpillSlot {
  uint64_t fp = 0;
  uint64_t stamp = 0;  // when it was last stored or read (t_spill_stamp)
  SpillKey key{};
  Size size;
  std::optional<float> baseline;
};
constexpr size_t kSpillSlots = 1024, kSpillProbe = 8;

// One engine's spill table, found by the engine's id. One whose computes do not follow on from
// the table's, or that forgot its previous tree, starts it afresh. Stamps count every compute of
// the thread, so entries a table held for an engine since gone are void for the next.
struct Spill {
  uint64_t engine = 0;               // 0: free
  uint64_t serial = 0;               // the engine's compute the table was last checked at
  uint64_t now = 0, since = 0;       // this compute's stamp; entries older than `since` are void
  uint64_t used = 0;                 // recency among the thread's tables
  bool full_keys = false;
  std::vector<SpillSlot> slots;
};
// A few engines a thread: a window's, its tooltip's, a test's twin.
thread_local Spill t_spills[8];
thread_local uint64_t t_spill_stamp = 0;
thread_local uint64_t t_engine_ids = 0;

Spill* spill_of(uint64_t engine) {
  for (Spill& sp : t_spills)
    if (sp.engine == engine) return &sp;
  return nullptr;
}

// At each compute of `engine`: entries of its last compute stay live while it follows on.
void spill_next_compute(uint64_t engine, uint64_t serial) {
  Spill* sp = spill_of(engine);
  if (!sp) return;
  const uint64_t last = sp->now;
  sp->now = sp->used = ++t_spill_stamp;
  if (sp->serial + 1 == serial && sp->full_keys == t_full_keys) {
    sp->since = std::max(sp->since, last);
  } else {
    sp->since = sp->now;
    sp->full_keys = t_full_keys;
  }
  sp->serial = serial;
}

void spill_forget(uint64_t engine) {
  if (Spill* sp = spill_of(engine)) sp->since = ++t_spill_stamp;
}

size_t spill_hash(uint64_t fp, const SpillKey& k) {
  uint64_t h = fp;
  for (uint32_t v : k.w) h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
  h = (h ^ k.flags) * 0x9e3779b97f4a7c15ULL;
  return size_t(h ^ (h >> 32));
}

const SpillSlot* spill_find(uint64_t engine, uint64_t fp, const SpillKey& key) {
  Spill* sp = spill_of(engine);
  if (!sp || sp->slots.empty()) return nullptr;
  const size_t mask = kSpillSlots - 1, at = spill_hash(fp, key);
  for (size_t i = 0; i < kSpillProbe; ++i) {
    SpillSlot& e = sp->slots[(at + i) & mask];
    if (e.fp == fp && e.key == key && e.stamp >= sp->since) {
      e.stamp = sp->now;  // carried to the next compute
      return &e;
    }
  }
  return nullptr;
}

void spill_put(uint64_t engine, uint64_t serial, uint64_t fp, const SpillKey& key, Size size,
               std::optional<float> baseline) {
  Spill* sp = spill_of(engine);
  if (!sp) {
    // An engine on its first compute (a one-off measure) takes a free table or another such
    // engine's, never the table of one that computes frame after frame.
    for (Spill& t : t_spills)
      if (!t.engine || ((serial > 1 || t.serial <= 1) && (!sp || t.used < sp->used))) sp = &t;
    if (!sp) return;
    sp->engine = engine;
    sp->serial = serial;
    sp->now = sp->since = ++t_spill_stamp;
    sp->full_keys = t_full_keys;
  }
  sp->used = ++t_spill_stamp;
  if (sp->slots.empty()) sp->slots.resize(kSpillSlots);
  const size_t mask = kSpillSlots - 1, at = spill_hash(fp, key);
  SpillSlot* into = nullptr;
  for (size_t i = 0; i < kSpillProbe; ++i) {
    SpillSlot& e = sp->slots[(at + i) & mask];
    if (e.stamp < sp->since || (e.fp == fp && e.key == key)) {
      into = &e;
      break;
    }
    if (!into || e.stamp < into->stamp) into = &e;
  }
  *into = {fp, sp->now, key, size, baseline};
}
}  // namespace

void LayoutEngine::clear() {
  // Only a computed tree is worth keeping (a cleared one without a compute keeps the last).
  bool computed = false;
  for (const Node& n : nodes_) computed |= n.placed;
  if (computed) {
    prev_serial_ = computes_;
    nodes_.swap(prev_nodes_);
    child_ids_.swap(prev_child_ids_);
    prev_index_.reset(prev_nodes_.size());
    for (LayoutId i = 0; i < prev_nodes_.size(); ++i) {
      const Node& p = prev_nodes_[i];
      if (!p.fp || (!p.placed && !p.cache_len)) continue;
      // Of equal subtrees, one that was placed serves both passes.
      auto& e = prev_index_.slot(p.fp);
      if (p.placed || !e.first) e = {p.fp, i};
    }
    // Measured parts the tree now holds (taken over or laid out anew) or that waited too long
    // go; the rest follow the tree's nodes for the next one.
    prune_measured();
    for (const MeasuredPart& part : measured_parts_) append_measured(part);
  }
  nodes_.clear();
  child_ids_.clear();
}

void LayoutEngine::forget_previous() {
  spill_forget(id_);
  prev_serial_ = 0;
  prev_nodes_.clear();
  prev_child_ids_.clear();
  prev_index_.slots.clear();
  measured_nodes_.clear();
  measured_child_ids_.clear();
  measured_parts_.clear();
}

namespace {
// A measured part waits this many computes for a tree to take it over: a list measures rows a
// screen ahead of the view (its overdraw), and a scroll brings them in a few steps later. The
// parts are copied after each previous tree, so fewer kept is cheaper (rows measured on the far
// side of a scroll never come in).
constexpr uint64_t kMeasuredKeep = 32;
// Nodes kept at most (a row of a chat is a few dozen).
constexpr size_t kMeasuredMax = 2048;
}  // namespace

void LayoutEngine::keep_measured(const LayoutEngine& m, LayoutId root) {
  if (root >= m.nodes_.size() || !m.nodes_[root].fp || !m.nodes_[root].placed) return;
  // The subtree as added, children first: [lo, root] with no box of another in between.
  LayoutId lo = root;
  size_t count = 0;
  std::vector<LayoutId> stack{root};
  while (!stack.empty()) {
    const LayoutId id = stack.back();
    stack.pop_back();
    lo = std::min(lo, id);
    ++count;
    for (LayoutId c : m.children(m.nodes_[id])) stack.push_back(c);
  }
  if (count != size_t(root - lo) + 1 || count > kMeasuredMax) return;
  const uint64_t fp = m.nodes_[root].fp;
  // The same subtree measured again replaces its part.
  std::erase_if(measured_parts_, [&](const MeasuredPart& p) { return measured_nodes_[p.first + p.count - 1].fp == fp; });
  size_t total = count;
  for (const MeasuredPart& p : measured_parts_) total += p.count;
  while (total > kMeasuredMax && !measured_parts_.empty()) {
    total -= measured_parts_.front().count;
    measured_parts_.erase(measured_parts_.begin());
  }
  compact_measured();
  MeasuredPart part{uint32_t(measured_nodes_.size()), uint32_t(count), computes_};
  for (LayoutId id = lo; id <= root; ++id) {
    const Node& src = m.nodes_[id];
    Node& n = measured_nodes_.emplace_back(src);
    // The measured elements are gone: only results are read from a kept node.
    n.style = nullptr;
    n.measurer = nullptr;
    n.copy_of = 0;
    n.prev = 0;
    n.first_child = uint32_t(measured_child_ids_.size());
    for (LayoutId c : m.children(src)) measured_child_ids_.push_back(c - lo);  // part-relative
  }
  measured_parts_.push_back(part);
  // A tree being built now (the measure ran inside its layout) may hold the subtree already.
  if (prev_serial_) append_measured(part);
}

void LayoutEngine::append_measured(const MeasuredPart& part) {
  const LayoutId base = LayoutId(prev_nodes_.size());
  for (uint32_t k = 0; k < part.count; ++k) {
    const Node& src = measured_nodes_[part.first + k];
    Node& n = prev_nodes_.emplace_back(src);
    n.first_child = uint32_t(prev_child_ids_.size());
    for (uint32_t c = 0; c < src.child_count; ++c) prev_child_ids_.push_back(base + measured_child_ids_[src.first_child + c]);
  }
  if (prev_index_.slots.size() < 2 * prev_nodes_.size()) {
    // Grown past the index's room: index the whole previous tree again, its own nodes first.
    prev_index_.reset(prev_nodes_.size());
    for (LayoutId i = 0; i < base; ++i) {
      const Node& p = prev_nodes_[i];
      if (!p.fp || (!p.placed && !p.cache_len)) continue;
      auto& e = prev_index_.slot(p.fp);
      if (p.placed || !e.first) e = {p.fp, i};
    }
  }
  for (LayoutId i = base; i < prev_nodes_.size(); ++i) {
    const Node& p = prev_nodes_[i];
    if (!p.fp || (!p.placed && !p.cache_len)) continue;
    if (auto& e = prev_index_.slot(p.fp); !e.first) e = {p.fp, i};
  }
}

void LayoutEngine::prune_measured() {
  std::erase_if(measured_parts_, [&](const MeasuredPart& p) {
    if (computes_ > p.kept_at + kMeasuredKeep) return true;
    const uint64_t fp = measured_nodes_[p.first + p.count - 1].fp;
    const LayoutId* at = prev_index_.find(fp);
    return at && prev_nodes_[*at].placed;
  });
  compact_measured();
}

void LayoutEngine::compact_measured() {
  size_t live = 0;
  for (const MeasuredPart& p : measured_parts_) live += p.count;
  if (live == measured_nodes_.size()) return;
  std::vector<Node> nodes;
  std::vector<LayoutId> ids;
  nodes.reserve(live);
  for (MeasuredPart& p : measured_parts_) {
    const uint32_t first = uint32_t(nodes.size());
    for (uint32_t k = 0; k < p.count; ++k) {
      const Node& src = measured_nodes_[p.first + k];
      Node& n = nodes.emplace_back(src);
      n.first_child = uint32_t(ids.size());
      ids.insert(ids.end(), measured_child_ids_.begin() + src.first_child,
                 measured_child_ids_.begin() + src.first_child + src.child_count);
    }
    p.first = first;
  }
  measured_nodes_ = std::move(nodes);
  measured_child_ids_ = std::move(ids);
}

namespace {
size_t fp_slot(uint64_t fp, size_t mask) { return size_t((fp ^ fp >> 29) * 0x9e3779b97f4a7c15ULL >> 32) & mask; }
}  // namespace

void LayoutEngine::FpIndex::reset(size_t n) {
  size_t cap = 16;
  while (cap < 2 * n) cap *= 2;
  slots.assign(cap, {0, 0});
}

std::pair<uint64_t, LayoutId>& LayoutEngine::FpIndex::slot(uint64_t fp) {
  size_t mask = slots.size() - 1;
  for (size_t i = fp_slot(fp, mask);; i = (i + 1) & mask)
    if (slots[i].first == fp || !slots[i].first) return slots[i];
}

const LayoutId* LayoutEngine::FpIndex::find(uint64_t fp) const {
  if (slots.empty()) return nullptr;
  size_t mask = slots.size() - 1;
  for (size_t i = fp_slot(fp, mask);; i = (i + 1) & mask) {
    if (slots[i].first == fp) return &slots[i].second;
    if (!slots[i].first) return nullptr;
  }
}

uint64_t LayoutEngine::uncached_passes() { return t_uncached; }
uint64_t LayoutEngine::new_id() { return ++t_engine_ids; }
void LayoutEngine::set_full_memo_keys(bool on) { t_full_keys = on; }

namespace {

struct Fp {
  uint64_t h = 0x84222325cbf29ce4ULL;
  void add(uint64_t v) {
    h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 29;
  }
  void add(float v) { add(uint64_t(std::bit_cast<uint32_t>(v))); }
  void add(Length l) { add(uint64_t(l.kind) << 32 | std::bit_cast<uint32_t>(l.value)); }
  void add(const Edges<Length>& e) { add(e.top), add(e.right), add(e.bottom), add(e.left); }
  template <class T>
  void add(const std::optional<T>& v) {
    add(uint64_t(v.has_value()));
    if (v) add(uint64_t(*v));
  }
  void add(const std::optional<float>& v) {
    add(uint64_t(v.has_value()));
    if (v) add(*v);
  }
};

// What the engine reads of a style; paint-only fields stay out so that a colour change keeps
// the layout.
void add_style(Fp& f, const Style& s) {
  f.add(uint64_t(s.display) | uint64_t(s.position) << 8 | uint64_t(s.direction) << 16 |
        uint64_t(s.wrap) << 24 | uint64_t(s.overflow_x) << 32 | uint64_t(s.overflow_y) << 40);
  f.add(s.inset);
  f.add(s.width), f.add(s.height), f.add(s.min_width), f.add(s.min_height);
  f.add(s.max_width), f.add(s.max_height);
  // Every box of every frame is fingerprinted: small fields go in pairs and bytes per word.
  auto pair = [](float a, float b) { return uint64_t(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b); };
  auto opt = [](const auto& v) { return v ? uint64_t(0x100) | uint64_t(uint8_t(*v)) : 0; };
  f.add(s.aspect_ratio ? uint64_t(1) << 32 | std::bit_cast<uint32_t>(*s.aspect_ratio) : 0);
  f.add(s.margin);
  f.add(s.padding);
  f.add(pair(s.border.top, s.border.right)), f.add(pair(s.border.bottom, s.border.left));
  f.add(s.gap_x), f.add(s.gap_y);
  f.add(pair(s.grow, s.shrink)), f.add(s.basis);
  f.add(opt(s.align_items) | opt(s.align_self) << 16 | opt(s.align_content) << 32 | opt(s.justify) << 48);
  f.add(uint64_t(uint32_t(s.grid_cols)) << 32 | uint32_t(s.col_span));
}
}  // namespace

uint64_t LayoutEngine::fingerprint(LayoutId id) const {
  const Node& n = nodes_[id];
  Fp f;
  if (n.measurer) {
    uint64_t k = n.measurer->layout_key();
    if (!k) return 0;
    f.add(k);
  }
  add_style(f, *n.style);
  f.add(uint64_t(n.replaced) << 1 | uint64_t(n.measurer != nullptr));
  f.add(uint64_t(n.child_count));
  for (LayoutId c : children(n)) {
    if (!nodes_[c].fp) return 0;
    f.add(nodes_[c].fp);
  }
  return f.h ? f.h : 1;
}

bool LayoutEngine::adopt(LayoutId id, LayoutId from) {
  Node& n = nodes_[id];
  if (n.copy_of == from + 1) return true;  // it and its subtree hold that node's results already
  const Node& p = prev_nodes_[from];
  if (n.child_count != p.child_count) return false;
  n.baseline = p.baseline;
  n.content = p.content;
  n.placed = p.placed;  // a child the last tree never placed (under a hidden box) stays unplaced
  n.placed_key = p.placed_key;
  n.placed_size = p.placed_size;
  for (uint32_t i = 0; i < n.child_count; ++i) {
    LayoutId c = child_ids_[n.first_child + i], pc = prev_child_ids_[p.first_child + i];
    Node& cn = nodes_[c];
    const Node& pn = prev_nodes_[pc];
    cn.bounds = pn.bounds;
    if (cn.prev == kUnseen) {
      // Its measurements go on to the next frame, which may need them.
      cn.prev = pc + 1;
      std::copy(pn.cache, pn.cache + pn.cache_len, cn.cache);
      cn.cache_len = pn.cache_len;
      cn.cache_next = pn.cache_next;
    }
    if (!adopt(c, pc)) return false;
  }
  return true;
}

LayoutId LayoutEngine::add(const Style& style, std::span<const LayoutId> children, Measurer* m,
                           bool replaced) {
  Node& n = nodes_.emplace_back();
  n.style = &style;
  n.first_child = static_cast<uint32_t>(child_ids_.size());
  n.child_count = static_cast<uint32_t>(children.size());
  n.measurer = m;
  n.replaced = replaced;
  const Edges<Length>& pd = style.padding;
  n.pb_pct = pd.top.kind == Length::Kind::Percent || pd.right.kind == Length::Kind::Percent ||
             pd.bottom.kind == Length::Kind::Percent || pd.left.kind == Length::Kind::Percent;
  n.pb_x = pb_x(style, std::nullopt);
  n.pb_y = pb_y(style, std::nullopt);
  auto pct = [](const Length& l) { return l.kind == Length::Kind::Percent; };
  n.free_pw = !n.pb_pct && !pct(style.width) && !pct(style.min_width) && !pct(style.max_width);
  n.free_ph = !pct(style.height) && !pct(style.min_height) && !pct(style.max_height);
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  set_free_ah(n);
  return static_cast<LayoutId>(nodes_.size() - 1);
}

// Only a column reads its available height itself (its content height is clamped to it); a row
// hands it to its items as theirs, a grid offers them unbounded height.
void LayoutEngine::set_free_ah(Node& n) const {
  n.free_ah = true;
  if (n.measurer || n.style->display != Display::Flex || n.child_count == 0) return;
  if (!is_row(n.style->direction)) n.free_ah = false;
  for (uint32_t c = 0; c < n.child_count; ++c) n.free_ah = n.free_ah && nodes_[child_ids_[n.first_child + c]].free_ah;
}

std::optional<LayoutId> LayoutEngine::add_previous(LayoutId first, LayoutId root, uint64_t serial) {
  if (serial != prev_serial_ || first > root || root >= prev_nodes_.size()) return std::nullopt;
  const size_t nodes0 = nodes_.size(), ids0 = child_ids_.size();
  const LayoutId delta = LayoutId(nodes0) - first;
  for (LayoutId i = first; i <= root; ++i) {
    const Node& p = prev_nodes_[i];
    Node& n = nodes_.emplace_back(p);
    n.copy_of = i + 1;
    n.first_child = static_cast<uint32_t>(child_ids_.size());
    for (uint32_t c = 0; c < p.child_count; ++c) {
      LayoutId pc = prev_child_ids_[p.first_child + c];
      if (pc < first || pc > root) {
        // Not a subtree as added: undo, so the caller builds it afresh.
        nodes_.resize(nodes0);
        child_ids_.resize(ids0);
        return std::nullopt;
      }
      child_ids_.push_back(pc + delta);
    }
  }
  return root + delta;
}

bool LayoutEngine::add_previous_part(LayoutId base, LayoutId first, LayoutId last, std::vector<LayoutId>& map,
                                     std::vector<char>& above, uint64_t serial) {
  if (serial != prev_serial_ || first < base || first > last || last >= prev_nodes_.size() || last - base >= map.size() ||
      map.size() != above.size())
    return false;
  const size_t nodes0 = nodes_.size(), ids0 = child_ids_.size();
  for (LayoutId i = first; i <= last; ++i) {
    const Node& p = prev_nodes_[i];
    Node& n = nodes_.emplace_back(p);
    n.first_child = static_cast<uint32_t>(child_ids_.size());
    bool up = false;
    for (uint32_t c = 0; c < p.child_count; ++c) {
      const LayoutId pc = prev_child_ids_[p.first_child + c];
      const LayoutId nc = pc >= base && pc < i ? map[pc - base] : kNoNode;
      if (nc == kNoNode) {
        for (LayoutId k = first; k < i; ++k) map[k - base] = kNoNode, above[k - base] = 0;
        nodes_.resize(nodes0);
        child_ids_.resize(ids0);
        return false;
      }
      up |= above[pc - base] != 0;
      child_ids_.push_back(nc);
    }
    map[i - base] = LayoutId(nodes_.size() - 1);
    above[i - base] = up;
    if (up) {
      // Laid out again as a new box would be, and its memo's key decided by its new children.
      set_free_ah(n);
      n.copy_of = 0;
      n.bounds = {};
      n.content = {};
      n.baseline.reset();
    } else {
      n.copy_of = i + 1;
    }
  }
  return true;
}

bool LayoutEngine::same_as_previous(LayoutId first, LayoutId root, LayoutId prev_first) const {
  if (root >= nodes_.size() || prev_first + (root - first) >= prev_nodes_.size()) return false;
  for (LayoutId k = 0; k <= root - first; ++k) {
    const Node& n = nodes_[first + k];
    const Node& p = prev_nodes_[prev_first + k];
    if (!(n.bounds == p.bounds) || !(n.content == p.content) || n.baseline != p.baseline || n.placed != p.placed)
      return false;
  }
  return true;
}

void LayoutEngine::compute(LayoutId root, Size available) {
  ++computes_;
  spill_next_compute(id_, computes_);
  // Children come before their parents, so one pass fingerprints every subtree.
  for (LayoutId id = 0; id < nodes_.size(); ++id) {
    Node& n = nodes_[id];
    if (n.copy_of) {
      // A kept subtree: its fingerprint, measurements and placing are the previous node's.
      n.prev = n.copy_of;
      continue;
    }
    n.cache_len = n.cache_next = 0;
    n.placed = false;
    n.prev = kUnseen;  // looked up when first asked, as most boxes of a kept subtree never are
    n.fp = fingerprint(id);
  }
  const Style& s = *nodes_[root].style;
  // A finite viewport side is a definite size; an unbounded one leaves the root content-sized.
  auto side = [](const Length& l, float avail) -> Opt {
    if (auto v = l.resolve(std::isfinite(avail) ? Opt(avail) : std::nullopt)) return v;
    return std::isfinite(avail) ? Opt(avail) : std::nullopt;
  };
  Opt w = side(s.width, available.width), h = side(s.height, available.height);
  Opt pw = std::isfinite(available.width) ? Opt(available.width) : std::nullopt;
  Opt ph = std::isfinite(available.height) ? Opt(available.height) : std::nullopt;
  uint8_t flags = uint8_t((w ? kDefW : 0) | (h ? kDefH : 0));
  Result r = layout(root, w, h, pw, ph, w.value_or(available.width), h.value_or(available.height),
                    true, flags);
  nodes_[root].bounds = {{0, 0}, r.size};
}

float LayoutEngine::pb_x_of(LayoutId id, Opt base) const {
  const Node& n = nodes_[id];
  return n.pb_pct ? pb_x(*n.style, base) : n.pb_x;
}
float LayoutEngine::pb_y_of(LayoutId id, Opt base) const {
  const Node& n = nodes_[id];
  return n.pb_pct ? pb_y(*n.style, base) : n.pb_y;
}

void LayoutEngine::zero_subtree(LayoutId id) {
  Node& n = nodes_[id];
  n.bounds = {};
  n.content = {};
  for (LayoutId c : children(n)) zero_subtree(c);
}

LayoutEngine::Result LayoutEngine::layout(LayoutId id, Opt kw, Opt kh, Opt pw, Opt ph, float aw,
                                          float ah, bool perform, uint8_t flags) {
  Node& n = nodes_[id];
  if (n.prev == kUnseen) {
    n.prev = 0;
    const LayoutId* from = n.fp ? prev_index_.find(n.fp) : nullptr;
    if (from) {
      const Node& p = prev_nodes_[*from];
      n.prev = *from + 1;
      std::copy(p.cache, p.cache + p.cache_len, n.cache);
      n.cache_len = p.cache_len;
      n.cache_next = p.cache_next;
    }
  }
  const CacheKey key{key_bits(kw), key_bits(kh), key_bits(pw), key_bits(ph), key_bits(aw), key_bits(ah), flags};
  // The memo's key leaves out what this request's result cannot depend on (layout.hpp).
  CacheKey memo_key = key;
  if (!perform) {
    const Style& s = *n.style;
    // A side set in px is known whatever is offered (layout_uncached's own_w / own_h).
    const bool own_w = (!(flags & kNoSizeW) || n.replaced) && s.width.kind == Length::Kind::Px;
    const bool own_h = (!(flags & kNoSizeH) || n.replaced) && s.height.kind == Length::Kind::Px;
    constexpr uint32_t kLeftOut = 0x7fc0f00du;
    if (!t_full_keys) {
      if (n.free_pw) memo_key.pw = kLeftOut;
      if (n.free_ph) memo_key.ph = kLeftOut;
      if (kw || own_w) memo_key.aw = kLeftOut;
      if (kh || own_h || n.free_ah) memo_key.ah = kLeftOut;
      // The flags reach only the box's own set sides (kNoSize*) and, as definite sides, its
      // children's percentage bases and stretches (kDefH; kDefW through an aspect ratio): a
      // text asked with and without a definite width was two entries.
      uint8_t unread = 0;
      if (n.replaced || s.width.kind == Length::Kind::Auto) unread |= kNoSizeW;
      if (n.replaced || s.height.kind == Length::Kind::Auto) unread |= kNoSizeH;
      if (!n.child_count || !s.aspect_ratio) unread |= kDefW;
      if (!n.child_count) unread |= kDefH;
      memo_key.flags &= uint8_t(~unread);
    }
    for (int i = 0; i < n.cache_len; ++i) {
      const CacheEntry& e = n.cache[i];
      if (e.key == memo_key) return {e.size, e.baseline};
    }
    // A column whose items ignore the height offered reads it only to clamp its content
    // height to it: offered at least the height it takes when offered unbounded height, it
    // comes out as it did then (max-height, padding and min-height included: at that height
    // what is left for the content is at least the content's height, or the same as then).
    if (!t_full_keys && memo_key.ah != kLeftOut && std::isfinite(ah) && !n.measurer && n.child_count &&
        s.display == Display::Flex && !is_row(s.direction) && s.wrap == FlexWrap::NoWrap && !s.aspect_ratio) {
      bool items_free = true;
      for (LayoutId c : children(n)) items_free = items_free && nodes_[c].free_ah;
      if (items_free) {
        CacheKey unbounded = memo_key;
        unbounded.ah = key_bits(kInf);
        for (int i = 0; i < n.cache_len; ++i) {
          const CacheEntry& e = n.cache[i];
          if (e.key == unbounded && ah >= e.size.height) return {e.size, e.baseline};
        }
      }
    }
    // Only a node whose slots are full can have given entries up (its own, or its previous
    // tree's node it took them from).
    if (n.cache_len == 4 && n.fp) {
      if (const SpillSlot* e = spill_find(id_, n.fp, spill_key(memo_key))) return {e->size, e->baseline};
    }
    ++t_uncached;
  }
  if (perform && n.prev) {
    LayoutId from = n.prev - 1;
    const Node& p = prev_nodes_[from];
    if (p.placed && p.placed_key == key && adopt(id, from)) return {p.placed_size, p.baseline};
  }
  if (perform && (!kw || !kh)) {
    // The measured sides are used sizes, not definite ones: the flags keep saying so.
    Result r = layout(id, kw, kh, pw, ph, aw, ah, false, flags);
    kw = r.size.width;
    kh = r.size.height;
  }
  Result r = layout_uncached(id, kw, kh, pw, ph, aw, ah, perform, flags);
  Node& n2 = nodes_[id];
  if (perform) {
    n2.baseline = r.baseline;
    n2.placed = true;
    n2.placed_key = key;
    n2.placed_size = r.size;
  } else {
    if (n2.cache_len == 4 && n2.fp) {
      const CacheEntry& out = n2.cache[n2.cache_next];
      spill_put(id_, computes_, n2.fp, spill_key(out.key), out.size, out.baseline);
    }
    n2.cache[n2.cache_next] = {memo_key, r.size, r.baseline};
    n2.cache_next = (n2.cache_next + 1) % 4;
    n2.cache_len = std::min<uint8_t>(4, n2.cache_len + 1);
  }
  return r;
}

LayoutEngine::Result LayoutEngine::layout_uncached(LayoutId id, Opt kw, Opt kh, Opt pw, Opt ph,
                                                   float aw, float ah, bool perform,
                                                   uint8_t flags) {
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
  // Sizes the parent imposes are floored at padding plus border like the box's own.
  Opt w, h;
  if (kw) w = std::max(*kw, pb_w);
  if (kh) h = std::max(*kh, pb_h);
  bool def_w = w && (flags & kDefW), def_h = h && (flags & kDefH);
  if (n.replaced) flags &= uint8_t(~(kNoSizeW | kNoSizeH));
  Opt own_w = flags & kNoSizeW ? std::nullopt : resolve(s.width, pw);
  Opt own_h = flags & kNoSizeH ? std::nullopt : resolve(s.height, ph);
  if (!w && own_w) w = std::max(clampf(*own_w, min_w, max_w), pb_w);
  if (!h && own_h) h = std::max(clampf(*own_h, min_h, max_h), pb_h);
  def_w = def_w || own_w;
  def_h = def_h || own_h;
  if (s.aspect_ratio && *s.aspect_ratio > 0) {
    if (w && !h) {
      h = std::max(clampf(*w / *s.aspect_ratio, min_h, max_h), pb_h);
      def_h = def_w;
    } else if (h && !w) {
      w = std::max(clampf(*h * *s.aspect_ratio, min_w, max_w), pb_w);
      def_w = def_h;
    }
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
  } else if (n.child_count > 0 && !perform) {
    // A placing pass knows both sides; its own pass below gives the baseline.
    Opt pct_h = def_h ? inner_h : std::nullopt;
    if (s.display == Display::Grid) {
      content = grid_container(n, inner_w, inner_h, pct_h, avail_w, pad, brd, false, baseline);
    } else {
      content = flex_container(n, inner_w, inner_h, inner_w, pct_h, avail_w, avail_h, pad, brd,
                               false, baseline);
    }
  }
  float out_w = w ? *w : std::max(clampf(content.width + pb_w, min_w, max_w), pb_w);
  float out_h = h ? *h : std::max(clampf(content.height + pb_h, min_h, max_h), pb_h);
  if (s.aspect_ratio && *s.aspect_ratio > 0 && !w && !h) out_h = out_w / *s.aspect_ratio;

  if (perform) {
    Node& me = nodes_[id];
    if (!me.measurer && me.child_count > 0) {
      Opt iw = std::max(0.f, out_w - pb_w), ih = std::max(0.f, out_h - pb_h);
      Opt pct_h = def_h ? ih : std::nullopt;
      if (s.display == Display::Grid)
        grid_container(me, iw, ih, pct_h, *iw, pad, brd, true, baseline);
      else
        flex_container(me, iw, ih, iw, pct_h, *iw, *ih, pad, brd, true, baseline);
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

Size LayoutEngine::flex_container(Node& node, Opt inner_w, Opt inner_h, Opt pct_w, Opt pct_h,
                                  float avail_w, float avail_h, Edges<float> pad, Edges<float> brd,
                                  bool perform, Opt& baseline) {
  const Style& cs = *node.style;
  const bool row = is_row(cs.direction);
  const bool reverse = is_reverse(cs.direction);
  const bool wrap = cs.wrap == FlexWrap::Wrap;
  Opt inner_main = row ? inner_w : inner_h;
  Opt inner_cross = row ? inner_h : inner_w;
  // Definite sides: percentage bases for the items, and what makes their given sizes definite.
  Opt pct_main = row ? pct_w : pct_h;
  Opt pct_cross = row ? pct_h : pct_w;
  const uint8_t def_main_flag = row ? kDefW : kDefH, def_cross_flag = row ? kDefH : kDefW;
  const uint8_t no_main_flag = row ? kNoSizeW : kNoSizeH;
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
                          bool perf, uint8_t flags) {
    auto [kw, kh] = kmain(main, cross);
    float aw = row ? a_main : a_cross, ah = row ? a_cross : a_main;
    return layout(it.id, kw, kh, pct_w, pct_h, aw, ah, perf, flags);
  };
  // A main size given after flexing is definite when the container's main size is; a cross
  // size given by a stretch before layout is definite (it comes from a definite cross size).
  const uint8_t main_def = pct_main ? def_main_flag : 0;
  auto cross_def = [&](const Item& it) -> uint8_t { return it.stretch_cross ? def_cross_flag : 0; };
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
    it.size_main = resolve(row ? s.width : s.height, pct_main);
    it.size_cross = resolve(row ? s.height : s.width, pct_cross);
    it.min_main = resolve(row ? s.min_width : s.min_height, pct_main);
    it.max_main = resolve(row ? s.max_width : s.max_height, pct_main).value_or(kInf);
    it.min_cross = resolve(row ? s.min_height : s.min_width, pct_cross);
    it.max_cross = resolve(row ? s.max_height : s.max_width, pct_cross);
    it.pb_main = row ? pb_x_of(c, inner_w) : pb_y_of(c, inner_w);
    it.pb_cross = row ? pb_y_of(c, inner_w) : pb_x_of(c, inner_w);
    if (it.size_cross) it.size_cross = std::max(clampf(*it.size_cross, it.min_cross, it.max_cross), it.pb_cross);
    // A scroll container has no automatic minimum, whichever axis scrolls.
    it.min_auto = !it.min_main && s.overflow_x == Overflow::Visible && s.overflow_y == Overflow::Visible;
    it.stretched = !it.size_cross && it.align == Align::Stretch && !it.auto_cross_s && !it.auto_cross_e;

    // Cross size the item will be stretched to in a single-line container with a definite cross.
    if (it.stretched && pct_cross && inner_cross && !wrap)
      it.stretch_cross = std::max(
          clampf(*inner_cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross), it.pb_cross);
    Opt known_cross = it.size_cross ? it.size_cross : it.stretch_cross;

    Opt b = resolve(s.basis, pct_main);
    it.set_basis = b.has_value();
    if (!b) b = it.size_main;
    if (!b) {
      Result r = child_layout(it, std::nullopt, known_cross,
                              std::max(0.f, avail_main - it.m_main_s - it.m_main_e),
                              inner_cross ? *inner_cross : avail_cross, false, cross_def(it));
      b = main_of(r.size);
      it.content_basis = true;
    }
    it.base = *b;
    items.push_back(it);
  }

  auto content_min = [&](Item& it) -> float {
    // The automatic minimum: the min-content size of the content (the item's own main size
    // ignored, its definite cross size fed through an aspect ratio), capped by a set size. A
    // height's min-content is its content height (nothing inside shrinks for lack of room),
    // so a column offers unbounded height; a row offers no width.
    Opt known_cross = it.size_cross ? it.size_cross : it.stretch_cross;
    Result r = child_layout(it, std::nullopt, known_cross, row ? 0.f : kInf,
                            inner_cross ? *inner_cross : avail_cross, false,
                            uint8_t(no_main_flag | cross_def(it)));
    float v = main_of(r.size);
    if (it.size_main) v = std::min(v, *it.size_main);
    return std::min(v, it.max_main);
  };
  // The hypothetical size is clamped by the automatic minimum too. Only a set basis can fall
  // below it (a content basis is at least the min-content size, and the minimum is capped by a
  // set size), so only such items are measured now; the others when they flex.
  for (auto& it : items) {
    if (it.min_auto && it.set_basis) {
      it.min_main = content_min(it);
      it.min_auto = false;
    }
    it.hypo = std::max(clampf(it.base, it.min_main.value_or(0), it.max_main), it.pb_main);
  }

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
        // The automatic minimum is capped by a set size, so at or above that size it cannot
        // bind: measuring it then laid the whole item out at its min-content width for nothing
        // (a full-width chat row in a row whose space it fills: every text shaped twice more).
        const bool can_bind = !it.size_main || t < *it.size_main;
        if (it.min_auto && can_bind && (!it.content_basis || t < it.hypo)) {
          float cm = content_min(it);
          it.min_main = cm;  // remember for later rounds
          it.min_auto = false;
          lo = cm;
        }
        float c = std::max(clampf(t, lo, it.max_main), it.pb_main);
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
        it.baseline = child_layout(it, it.target, it.cross, it.target, a_cross, false, main_def).baseline;
    } else {
      // Measured at the cross size a single-line stretch will give, even an indefinite one.
      Opt stretch_cross;
      if (it.stretched && inner_cross && !wrap)
        stretch_cross = std::max(
            clampf(*inner_cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross), it.pb_cross);
      Result r = child_layout(it, it.target, stretch_cross, it.target,
                              std::max(0.f, a_cross - it.m_cross_s - it.m_cross_e), false,
                              uint8_t(main_def | cross_def(it)));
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
      if (it.stretched)
        it.cross = std::max(it.pb_cross, clampf(ln.cross - it.m_cross_s - it.m_cross_e, it.min_cross, it.max_cross));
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
      // A stretched item's cross size is definite for its content once the lines are sized.
      uint8_t f = uint8_t(main_def | (it.stretched ? def_cross_flag : 0));
      layout(it.id, wv, hv, pct_w, pct_h, wv, hv, true, f);
    }
  }
  return row ? Size{used_main, used_cross} : Size{used_cross, used_main};
}

Size LayoutEngine::grid_container(Node& node, Opt inner_w, Opt inner_h, Opt pct_h, float avail_w,
                                  Edges<float> pad, Edges<float> brd, bool perform, Opt& baseline) {
  const Style& cs = *node.style;
  int cols = std::max(1, cs.grid_cols);
  float gx = resolve(cs.gap_x, inner_w).value_or(0), gy = resolve(cs.gap_y, inner_h).value_or(0);
  float gaps_x = gx * float(cols - 1);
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
  } else {
    // Sized by its content: equal columns as wide as the largest share of an item's
    // contribution (a span shares it, less the gaps it crosses); the max-content width when it
    // fits the space offered, else that space but not below the min-content width.
    auto content_w = [&](float offer) {
      float share = 0;
      for (LayoutId c : kids) {
        const Style& s = *nodes_[c].style;
        int span = std::clamp(s.col_span, 1, cols);
        Margins m = resolve_margins(s, std::nullopt);
        float w = layout(c, std::nullopt, std::nullopt, std::nullopt, pct_h, offer, kInf, false).size.width;
        share = std::max(share, (w + m.l + m.r - gx * float(span - 1)) / float(span));
      }
      return share * float(cols) + gaps_x;
    };
    used_w = content_w(kInf);
    if (std::isfinite(avail_w) && used_w > avail_w) used_w = std::max(content_w(0), avail_w);
  }
  float col_w = std::max(0.f, (used_w - gaps_x) / float(cols));
  struct Cell {
    LayoutId id;
    int row, col;
    float area_w, w, h;
    Margins m;
    bool def_h;
  };
  std::vector<Cell> cells;
  std::vector<float> row_h;
  int r = 0, c = 0;
  for (LayoutId id : kids) {
    const Style& s = *nodes_[id].style;
    int span = std::clamp(s.col_span, 1, cols);
    if (c + span > cols) { ++r; c = 0; }
    float area_w = col_w * float(span) + gx * float(span - 1);
    Cell cell{id, r, c, area_w, 0, 0, resolve_margins(s, area_w), false};
    // A set width is kept (the item then sits at its cell's start); only an auto width stretches.
    Opt min_w = resolve(s.min_width, area_w), max_w = resolve(s.max_width, area_w);
    Opt own_w = resolve(s.width, area_w);
    float w = own_w ? *own_w : area_w - cell.m.l - cell.m.r;
    cell.w = std::max(clampf(w, min_w, max_w), pb_x(s, area_w));
    Opt hh = resolve(s.height, pct_h);
    if (hh) {
      cell.h = std::max(clampf(*hh, resolve(s.min_height, pct_h), resolve(s.max_height, pct_h)),
                        pb_y(s, area_w));
      cell.def_h = true;
    } else {
      cell.h = layout(id, cell.w, std::nullopt, area_w, pct_h, cell.w, kInf, false, kDefW).size.height;
    }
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
    if (a == Align::Stretch && s.height.is_auto()) {
      h = std::max(clampf(rh, std::nullopt, resolve(s.max_height, pct_h)), pb_y(s, cell.area_w));
      cell.def_h = true;
    } else if (a == Align::Center) {
      oy = (rh - h) / 2;
    } else if (a == Align::End) {
      oy = rh - h;
    }
    uint8_t f = uint8_t(kDefW | (cell.def_h ? kDefH : 0));
    if (&cell == &cells.front()) {
      Result fr = layout(cell.id, cell.w, h, cell.area_w, pct_h, cell.w, h, false, f);
      baseline = pad.top + brd.top + oy + cell.m.t + fr.baseline.value_or(h);
    }
    if (perform) {
      float x = float(cell.col) * (col_w + gx) + cell.m.l;
      nodes_[cell.id].bounds = {{pad.left + brd.left + x, pad.top + brd.top + row_y[cell.row] + cell.m.t + oy},
                                {cell.w, h}};
      layout(cell.id, cell.w, h, cell.area_w, pct_h, cell.w, h, true, f);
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

namespace {
// Where an absolute box with both insets of an axis auto sits along it: as the sole item of
// the parent, its margin box aligned in the content box [lo, hi] (`at_end` flips start and end).
float static_pos(float lo, float hi, float size, float m_s, float m_e, int where) {
  float free = hi - lo - size - m_s - m_e;
  if (where > 0) return lo + free + m_s;
  if (where == 0) return lo + free / 2 + m_s;
  return lo + m_s;
}
// Start (-1), centre (0) or end (1) of justify-content for a sole item.
int justify_where(Justify j) {
  switch (j) {
    case Justify::End: return 1;
    case Justify::Center:
    case Justify::SpaceAround:
    case Justify::SpaceEvenly: return 0;
    default: return -1;
  }
}
int align_where(Align a) {
  if (a == Align::End) return 1;
  if (a == Align::Center) return 0;
  return -1;
}
// Auto margins of an axis with both insets and a definite size share what is left; in x a
// negative share goes wholly to the right margin.
void share_auto_margins(float left, float& ms, float& me, bool auto_s, bool auto_e, bool is_x) {
  if (auto_s && auto_e) {
    if (is_x && left < 0) {
      ms = 0;
      me = left;
    } else {
      ms = me = left / 2;
    }
  } else if (auto_s) {
    ms = left;
  } else if (auto_e) {
    me = left;
  }
}
}  // namespace

void LayoutEngine::place_absolute(Node& node, Size outer, Edges<float> brd, Edges<float> pad,
                                  bool perform) {
  if (!perform) return;
  const Style& ps = *node.style;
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
    float pbw = pb_x(s, cb_w), pbh = pb_y(s, cb_w);
    Opt w = resolve(s.width, cb_w), h = resolve(s.height, cb_h);
    bool set_w = w.has_value(), set_h = h.has_value();
    if (!w && l && r) w = std::max(0.f, cb_w - *l - *r - m.l - m.r);
    if (!h && t && b) h = std::max(0.f, cb_h - *t - *b - m.t - m.b);
    if (w) w = std::max(clampf(*w, min_w, max_w), pbw);
    if (h) h = std::max(clampf(*h, min_h, max_h), pbh);
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
      if (w && !h) h = std::max(*w / *s.aspect_ratio, pbh), set_h = set_w;
      else if (h && !w) w = std::max(*h * *s.aspect_ratio, pbw), set_w = set_h;
    }
    bool def_w = w.has_value(), def_h = h.has_value();
    if (!w || !h) {
      float aw = std::max(0.f, cb_w - l.value_or(0) - r.value_or(0) - m.l - m.r);
      float ah = std::max(0.f, cb_h - t.value_or(0) - b.value_or(0) - m.t - m.b);
      Result res = layout(c, w, h, cb_w, cb_h, aw, ah, false,
                          uint8_t((def_w ? kDefW : 0) | (def_h ? kDefH : 0)));
      w = res.size.width;
      h = res.size.height;
    }
    if (l && r && set_w) share_auto_margins(cb_w - *l - *r - *w - m.l - m.r, m.l, m.r, m.auto_l, m.auto_r, true);
    if (t && b && set_h) share_auto_margins(cb_h - *t - *b - *h - m.t - m.b, m.t, m.b, m.auto_t, m.auto_b, false);

    // Static position, per axis with both insets auto.
    float sx = brd.left + m.l, sy = brd.top + m.t;  // a grid's: its padding-box start
    if (ps.display != Display::Grid && ((!l && !r) || (!t && !b))) {
      bool row = is_row(ps.direction), rev = is_reverse(ps.direction);
      int jw = justify_where(ps.justify.value_or(Justify::Start));
      if (rev) jw = -jw;
      int aw = align_where(s.align_self.value_or(ps.align_items.value_or(Align::Stretch)));
      float x0 = brd.left + pad.left, x1 = outer.width - brd.right - pad.right;
      float y0 = brd.top + pad.top, y1 = outer.height - brd.bottom - pad.bottom;
      sx = static_pos(x0, x1, *w, m.l, m.r, row ? jw : aw);
      sy = static_pos(y0, y1, *h, m.t, m.b, row ? aw : jw);
    }
    float x = l ? brd.left + *l + m.l : r ? brd.left + cb_w - *r - *w - m.r : sx;
    float y = t ? brd.top + *t + m.t : b ? brd.top + cb_h - *b - *h - m.b : sy;
    nodes_[c].bounds = {{x, y}, {*w, *h}};
    layout(c, *w, *h, cb_w, cb_h, *w, *h, true, uint8_t((def_w ? kDefW : 0) | (def_h ? kDefH : 0)));
  }
}

}  // namespace gui
