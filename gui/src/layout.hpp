// Our flexbox engine. Nodes are added children-first for each frame; `compute` then sizes and
// places the whole tree. It implements the CSS flexbox subset the views use (direction, wrap,
// gap, padding, borders, margins incl. negative and auto, grow, shrink, basis, min/max incl. the
// automatic content minimum, percentages, aspect ratio, align/justify/self/content, baseline),
// absolute positioning with insets against the padding box, and simple grids of N equal columns
// with column spans.
//
// Decisions:
// - Sizes are border-box. Percent padding/margins resolve against the container's width.
// - Content sizing (no definite size) is fit-content: max-content clamped to the space offered,
//   a column's content height included (CSS does not clamp heights); min-content is measured
//   by offering 0 width (text then breaks at every opportunity) and unbounded height.
// - Every size a container gives a box (flexed, stretched, grid cell) is at least the box's
//   padding plus border.
// - Every box is the containing block of its absolute children (there is no `position: static`).
//   An absolute child with both insets of an axis auto sits where it would as the sole flex item
//   of its parent (justify-content, align-self); in a grid, at the padding-box start.
// - Definite sizes: a percentage height resolves only against a definite height (set, imposed as
//   definite by the parent: a flexed item of a definite main size, a stretched item, a grid
//   cell's width); a height measured from content is not, even in the placing pass. Widths keep
//   resolving against the used width of the parent, which is known in the placing pass.
// - The automatic minimum of a flex item is min(min-content of its content, its set size),
//   measured with its own main size ignored (an image, icon or canvas keeps its set size); a
//   scroll container (overflow not visible in either axis) has none. It clamps the hypothetical
//   size as well.
// - A grid item with a set width keeps it at its cell's start; an auto width stretches. A grid
//   without a given width is as wide as its items' contributions, within the space offered.
// - Measurements are memoised per node and input within one compute (and carried to the next).
//   The key is the request less the inputs the result provably does not read, so a box asked
//   under ancestors of other heights hits: the percentage bases when no percentage of the box's
//   own style resolves against them (children resolve theirs against its inner size); the
//   available width or height once that side is imposed or set in px (the inner size, in the
//   key, replaces it); the available height of a subtree that cannot read it, flagged per node
//   as it is added: a measured leaf (text sees only its width), an empty box, a grid (it offers
//   unbounded height), a row of such children (its height sums its lines, never clamped). A
//   column clamps its content height to what is offered; one whose items are all flagged,
//   offered at least the height it took under unbounded height, comes out as then (what is left
//   for its content, after padding, min and max height, is at least the content's height), so
//   that entry answers. The test twin keys on every input instead (set_full_memo_keys).
// - A node's result depends only on its subtree (styles, measurer keys) and its inputs, so each
//   node carries a fingerprint of its subtree and the previous tree's measurements and placements
//   are taken over for equal fingerprints: a small change re-lays out only the boxes around it.
//   A measurer without a key (0) opts its node and its ancestors out.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "gui/src/geometry.hpp"
#include "gui/src/style.hpp"

namespace gui {

using LayoutId = uint32_t;

struct MeasureResult {
  Size size;
  std::optional<float> baseline;  // from the top of the content box
};

// A leaf whose size comes from its content (text, images).
class Measurer {
 public:
  virtual ~Measurer() = default;
  // known_*: the content-box size imposed on the leaf, if any; avail_width: the content width
  // it may use (infinity when unbounded, 0 for the min-content size).
  virtual MeasureResult measure(std::optional<float> known_width, std::optional<float> known_height,
                                float avail_width) = 0;
  // A hash of everything `measure` reads besides its arguments; 0 when that is not known.
  virtual uint64_t layout_key() const { return 0; }
};

class LayoutEngine {
 public:
  static constexpr float kInf = std::numeric_limits<float>::infinity();

  // Starts a new tree; the last computed one is kept to take results over from.
  void clear();
  // Drops the kept tree too: the next compute works everything out afresh.
  void forget_previous();
  // `replaced`: an image, icon or canvas, whose content is its own size: with a set size its
  // automatic minimum is that size, where an empty box's is 0.
  LayoutId add(const Style& style, std::span<const LayoutId> children, Measurer* measurer = nullptr,
               bool replaced = false);
  // The engine keeps a pointer to `style` until the next clear(): a temporary would dangle.
  LayoutId add(Style&&, std::span<const LayoutId>, Measurer* = nullptr, bool = false) = delete;
  void compute(LayoutId root, Size available);
  // Adds the previous tree's subtree [first, root] (its nodes as they were added, children
  // first) again, for elements kept from the last frame; returns the new root. `serial` is the
  // compute() that tree came from: nothing is added (nullopt) when the kept tree is another.
  std::optional<LayoutId> add_previous(LayoutId first, LayoutId root, uint64_t serial);
  // Whether the nodes from `first` to `root` came out of compute() as the previous tree's
  // nodes from `prev_first` did.
  bool same_as_previous(LayoutId first, LayoutId root, LayoutId prev_first) const;
  // The previous tree's nodes `first`..`last` again, for a kept box whose nested subtrees were
  // built anew (a view kept around its dirty nested views), one part between them at a time, in
  // order. `map` holds, per previous node from `base` on, its node in this tree (kNoNode: none
  // yet; a nested subtree's root maps to its new root) and gets this part's; `above` marks, per
  // node from `base`, the boxes above a new subtree: they are worked out afresh, the others
  // taken over. False, and nothing added, when the part reaches a node not mapped or the kept
  // tree is another.
  static constexpr LayoutId kNoNode = ~LayoutId(0);
  bool add_previous_part(LayoutId base, LayoutId first, LayoutId last, std::vector<LayoutId>& map,
                         std::vector<char>& above, uint64_t serial);
  // The compute() the next one will be (and the one the kept tree came from).
  uint64_t next_serial() const { return computes_ + 1; }
  // Keeps what `measured` (an engine that laid a subtree out on its own, to measure it) worked
  // out for its nodes up to `root`, so that a later tree holding the same subtree takes it over
  // by fingerprint as it does the previous tree's. Kept for a while; dropped once a tree took it
  // over, and with forget_previous.
  void keep_measured(const LayoutEngine& measured, LayoutId root);
  size_t measured_node_count() const { return measured_nodes_.size(); }

  // Border box relative to the parent's border box.
  Bounds bounds(LayoutId id) const { return nodes_[id].bounds; }
  std::optional<float> baseline(LayoutId id) const { return nodes_[id].baseline; }
  // Extent of the children (for scroll containers), measured from the border box origin.
  Size content_size(LayoutId id) const { return nodes_[id].content; }
  size_t node_count() const { return nodes_.size(); }
  // Measuring passes the memo could not answer, over every engine of this thread.
  static uint64_t uncached_passes();
  // Keys the memo on every input of a request, leaving nothing out, in every engine of this
  // thread: the twin the memo's results are checked against, and the count it is measured
  // against.
  static void set_full_memo_keys(bool on);

 private:
  // Flags of a layout request: which imposed sizes are definite (percentage bases for the
  // children), and which of the box's own sizes to ignore (content-only min-content sizing).
  enum Flags : uint8_t { kDefW = 1, kDefH = 2, kNoSizeW = 4, kNoSizeH = 8 };
  // A measurement's inputs as bit patterns (an absent size is a NaN no sum produces), so
  // a look-up compares plain words.
  struct CacheKey {
    uint32_t kw, kh, pw, ph, aw, ah;
    uint8_t flags;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
  };
  struct CacheEntry {
    CacheKey key;
    Size size;
    std::optional<float> baseline;
  };
  struct Node {
    // Every box of every frame gets one: the fields add() sets and the measurement slots past
    // cache_len are left unwritten here.
    Node() {}
    const Style* style;
    uint32_t first_child, child_count;
    // Padding plus border along x and y, worked out once when no padding is a percentage.
    float pb_x, pb_y;
    bool pb_pct;
    bool replaced;
    // What the memo's key may leave out (see the header comment): the width or height
    // percentage base (no percentage of the box's own resolves against it), and the available
    // height (nothing in the subtree reads it).
    bool free_pw, free_ph, free_ah;
    Measurer* measurer;
    Bounds bounds;
    std::optional<float> baseline;
    Size content;
    CacheEntry cache[4];
    uint8_t cache_len = 0, cache_next = 0;
    // Fingerprint of the subtree (0: not reusable); the previous tree's node of the same
    // fingerprint (index + 1, 0: none).
    uint64_t fp = 0;
    uint32_t prev = 0;
    // The placing pass this subtree last had: its inputs and the size it gave.
    bool placed = false;
    CacheKey placed_key{};
    Size placed_size;
    // Added by add_previous as a copy of the previous tree's node (index + 1): its results and
    // its subtree's are taken over whole when its inputs are the same.
    uint32_t copy_of = 0;
  };
  struct Result {
    Size size;
    std::optional<float> baseline;
  };

  Result layout(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                std::optional<float> pct_w, std::optional<float> pct_h, float avail_w,
                float avail_h, bool perform, uint8_t flags = 0);
  Result layout_uncached(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                         std::optional<float> pct_w, std::optional<float> pct_h, float avail_w,
                         float avail_h, bool perform, uint8_t flags);
  // inner_*: the content-box size, when known; pct_*: the same when definite (percentage base).
  Size flex_container(Node& n, std::optional<float> inner_w, std::optional<float> inner_h,
                      std::optional<float> pct_w, std::optional<float> pct_h, float avail_w,
                      float avail_h, Edges<float> pad, Edges<float> brd, bool perform,
                      std::optional<float>& baseline);
  Size grid_container(Node& n, std::optional<float> inner_w, std::optional<float> inner_h,
                      std::optional<float> pct_h, float avail_w, Edges<float> pad,
                      Edges<float> brd, bool perform, std::optional<float>& baseline);
  void place_absolute(Node& n, Size outer, Edges<float> brd, Edges<float> pad, bool perform);
  void offset_relative(Node& n, float cb_w, float cb_h);
  void zero_subtree(LayoutId id);
  void set_free_ah(Node& n) const;
  uint64_t fingerprint(LayoutId id) const;
  // Copies the placements of the previous tree's subtree `from` onto `id`'s.
  bool adopt(LayoutId id, LayoutId from);
  float pb_x_of(LayoutId id, std::optional<float> base) const;
  float pb_y_of(LayoutId id, std::optional<float> base) const;
  std::span<const LayoutId> children(const Node& n) const {
    return {child_ids_.data() + n.first_child, n.child_count};
  }

  std::vector<Node> nodes_;
  std::vector<LayoutId> child_ids_;
  std::vector<Node> prev_nodes_;
  std::vector<LayoutId> prev_child_ids_;
  // The previous tree's nodes by fingerprint, rebuilt each frame: open addressing in one
  // array (a node-based map allocated and freed an entry per box per frame).
  struct FpIndex {
    std::vector<std::pair<uint64_t, LayoutId>> slots;  // fingerprint 0: empty
    void reset(size_t n);
    // The slot holding `fp`, or the empty one it would take.
    std::pair<uint64_t, LayoutId>& slot(uint64_t fp);
    const LayoutId* find(uint64_t fp) const;
  };
  FpIndex prev_index_;
  uint64_t computes_ = 0, prev_serial_ = 0;
  // Names the engine's memo spill table (layout.cpp): a moved engine takes its table along, and
  // one made in a moved-from engine's place (the window's measures, its tooltip) gets its own.
  static uint64_t new_id();
  uint64_t id_ = new_id();
  // Subtrees kept by keep_measured, one part each, appended after the previous tree's nodes
  // when a tree is cleared.
  struct MeasuredPart {
    uint32_t first, count;  // in measured_nodes_; the part's root is its last node
    uint64_t kept_at;       // the compute it was kept at (computes_)
  };
  std::vector<Node> measured_nodes_;
  std::vector<LayoutId> measured_child_ids_;
  std::vector<MeasuredPart> measured_parts_;
  // Appends a part after the previous tree's nodes and indexes it where the tree has no node of
  // the same fingerprint.
  void append_measured(const MeasuredPart& part);
  void prune_measured();
  void compact_measured();  // drops the nodes of parts no longer kept
};

}  // namespace gui
