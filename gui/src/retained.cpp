#include "gui/src/retained.hpp"

#include <algorithm>
#include <unordered_set>

#include "gui/src/animation.hpp"
#include "gui/src/damage_splice.hpp"
#include "gui/src/paint_motion.hpp"
#include "gui/src/window.hpp"

namespace gui {
namespace detail {

const std::vector<Motion>* find_motions(const KeptLog* l) { return l->motions.empty() ? nullptr : &l->motions; }

namespace {
uint64_t view_key(uint64_t parent, uint32_t position, EntityId entity) {
  uint64_t h = parent ^ 0x7f4a7c15ULL;
  for (uint64_t v : {uint64_t(position), uint64_t(entity)}) {
    h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 31;
  }
  return h;
}

// The walk prepaint and paint of a view kept around its nested views share: of the last
// frame's range [0, total) (hit areas or primitives), what lies between the nested views that
// render in place is copied (`copy(from, to)`), and `redo(rec, child)` runs each of those
// views again, answering where its new share starts (relative to this view's) and how long it
// is; the offsets of the kept nested views after it shift by the difference. `off`, `len` and
// `reached` pick the pass's fields of a record.
template <typename Around, typename Copy, typename Redo>
void walk_around(std::vector<KeptLog::Nested>& nested, size_t total, size_t KeptLog::Nested::*off,
                 size_t KeptLog::Nested::*len, bool KeptLog::Nested::*reached, Around around, Copy copy, Redo redo) {
  size_t done = 0;  // of the last frame's range, copied or replaced
  int64_t shift = 0;
  for (size_t i = 0; i < nested.size(); ++i) {
    KeptLog::Nested& rec = nested[i];
    if (!around(i)) {
      rec.*off = size_t(int64_t(rec.*off) + shift);
      continue;
    }
    if (!(rec.*reached)) {
      rec.*len = 0;
      continue;
    }
    const size_t at = std::clamp(rec.*off, done, total), old_len = std::min(rec.*len, total - at);
    copy(done, at);
    const auto [first, new_len] = redo(rec, *rec.view());
    rec.*off = first;
    shift += int64_t(new_len) - int64_t(old_len);
    rec.*len = new_len;
    done = at + old_len;
  }
  copy(done, total);
}
}  // namespace

bool ViewElement::keeping(const Window& w) { return w.keep_views_; }

LayoutId ViewElement::request_layout(Window& w) {
  ++single_layouts;
  Window::IdLevel& top = w.id_stack_.back();
  key_ = view_key(top.id, top.next_child, view_.entity_id());
  around_ = false;
  if (!w.logs_.empty()) {
    auto& nested = w.logs_.back()->nested;
    slot_ = nested.size();
    nested.emplace_back().cell = cell_;
  }
  if (w.keep_views_) {
    auto it = w.kept_prev_.find(key_);
    if (it != w.kept_prev_.end() && it->second) {
      ViewElement* old = std::exchange(it->second, nullptr);
      if (take_over(w, *old) || keep_around(w, *old)) {
        note_in_parent_layout(w);
        return log_.node_root;
      }
    }
  }
  LayoutId root = render_afresh(w);
  note_in_parent_layout(w);
  return root;
}

LayoutId ViewElement::render_afresh(Window& w) {
  Window::IdLevel& top = w.id_stack_.back();
  kept_ = false;
  around_ = false;
  // Views nested in the last tree may still be taken over from it this frame.
  if (inner_) w.retired_.push_back(std::move(inner_));
  log_ = KeptLog{};
  log_.window_root = window_root_;
  log_.parent_id = top.id;
  log_.next_child_before = top.next_child;
  log_.text_style = w.text_style();
  log_.focused = w.focused_;
  log_.layout_serial = w.layout_.next_serial();
  log_.node_first = LayoutId(w.layout_.node_count());
  w.logs_.push_back(&log_);
  std::unordered_set<EntityId> reads;
  App& app = w.app();
  auto* outer = app.swap_read_tracker(&reads);
  app.record_read(view_.entity_id());
  inner_ = view_.render(w, app);
  if (!inner_) inner_ = Div();
  LayoutId root = inner_->request_layout(w);
  app.swap_read_tracker(outer);
  w.logs_.pop_back();
  // Nested views' reads are theirs: the enclosing view gathers them, the outermost reports.
  log_.own.reads.assign(reads.begin(), reads.end());
  for (const KeptLog::Nested& n : log_.nested)
    if (const ViewElement* v = n.view()) reads.insert(v->log_.reads.begin(), v->log_.reads.end());
  log_.reads.assign(reads.begin(), reads.end());
  if (w.logs_.empty())
    for (EntityId id : log_.reads) app.record_read(id);
  log_.node_root = root;
  log_.next_child_after = w.id_stack_.back().next_child;
  return root;
}

// Takes the last frame's subtree of `old` when nothing it depends on changed.
bool ViewElement::take_over(Window& w, ViewElement& old) {
  const KeptLog& l = old.log_;
  const Window::IdLevel& top = w.id_stack_.back();
  if (l.window_root || l.uncacheable || !old.inner_ || l.parent_id != top.id || l.next_child_before != top.next_child ||
      l.focused != w.focused_ || !(l.text_style == w.text_style()))
    return false;
  App& app = w.app();
  for (EntityId id : l.reads)
    if (w.frame_notified_.count(id) || app.notify_pending(id)) return false;
  for (const KeptLog::Query& q : l.queries)
    if (((q.active ? w.active_ : w.hovered_).count(q.frame_id) != 0) != q.value) return false;
  for (const KeptLog::GroupQuery& g : l.groups)
    if (((g.active ? w.active_groups_ : w.hovered_groups_).count(g.group) != 0) != g.value) return false;
  for (const auto& [rev, seen] : l.revisions) {
    auto now = rev.lock();
    if (!now || *now != seen) return false;
  }
  if (!w.frame_scrolled_.empty()) {
    for (uint64_t s : l.states)
      if (w.frame_scrolled_.count(s)) return false;
    // Inside a container that scrolled it comes out elsewhere: rendering it now spares a
    // second build of the frame.
    for (const Window::IdLevel& level : w.id_stack_)
      if (w.frame_scrolled_.count(level.id)) return false;
  }
  std::optional<LayoutId> root = w.layout_.add_previous(l.node_first, l.node_root, l.layout_serial);
  if (!root) return false;

  kept_ = true;
  inner_ = std::move(old.inner_);
  log_ = std::move(old.log_);
  prev_node_first_ = log_.node_first;
  prev_hit_first_ = log_.hit_first;
  prev_hit_last_ = log_.hit_last;
  prev_prim_first_ = log_.prim_first;
  prev_prim_last_ = log_.prim_last;
  log_.node_first = *root - (log_.node_root - log_.node_first);
  log_.node_root = *root;
  log_.layout_serial = w.layout_.next_serial();
  w.id_stack_.back().next_child = log_.next_child_after;
  // Its element states live on even when a hidden box above it skips its prepaint.
  for (uint64_t s : log_.states)
    if (auto it = w.state_.find(s); it != w.state_.end()) it->second.frame = w.frame_;
  if (w.logs_.empty())
    for (EntityId id : log_.reads) app.record_read(id);
  for (const KeptLog::GroupQuery& g : log_.groups) w.referenced_groups_.insert(g.group);
  for (auto& [slot, gid] : log_.frame_ids) {
    slot->gid = gid;
    slot->gid_build = w.build_serial_;
  }
  for (KeptLog* outer : w.logs_) {
    if (outer->window_root) continue;  // its lists are its own share's
    outer->queries.insert(outer->queries.end(), log_.queries.begin(), log_.queries.end());
    outer->groups.insert(outer->groups.end(), log_.groups.begin(), log_.groups.end());
    outer->frame_ids.insert(outer->frame_ids.end(), log_.frame_ids.begin(), log_.frame_ids.end());
    outer->revisions.insert(outer->revisions.end(), log_.revisions.begin(), log_.revisions.end());
  }
  w.kept_now_.push_back(this);
  return true;
}

void ViewElement::prepaint(Window& w, Point o) {
  if (around_) {
    prepaint_around(w, o);
    note_in_parent_prepaint(w, o);
    return;
  }
  if (kept_) {
    if (!(o == log_.origin) || w.current_clip() != log_.clip) {
      w.kept_failed_ = true;
      return;
    }
    log_.hit_first = w.hits_.size();
    for (size_t i = prev_hit_first_; i < prev_hit_last_; ++i) {
      w.note_sensitive(w.prev_hits_[i]);
      w.hits_.push_back(w.prev_hits_[i]);
    }
    log_.hit_last = w.hits_.size();
    for (auto& [slot, b] : log_.bounds) {
      slot->bounds = b;
      slot->bounds_build = w.build_serial_;
    }
    if (!log_.focus_below.empty()) {
      w.focus_path_ = w.div_stack_;
      w.focus_path_.insert(w.focus_path_.end(), log_.focus_below.begin(), log_.focus_below.end());
      ++w.focus_sets_;
    }
    if (log_.root_div && !w.root_div_) w.root_div_ = log_.root_div;
    for (KeptLog* outer : w.logs_) {
      if (outer->window_root) continue;  // its lists are its own share's
      outer->states.insert(outer->states.end(), log_.states.begin(), log_.states.end());
      outer->bounds.insert(outer->bounds.end(), log_.bounds.begin(), log_.bounds.end());
    }
    note_in_parent_prepaint(w, o);
    return;
  }
  log_.origin = o;
  log_.clip = w.current_clip();
  log_.hit_first = w.hits_.size();
  focus_sets_ = w.focus_sets_;
  div_depth_ = w.div_stack_.size();
  log_.div_depth = div_depth_;
  had_root_div_ = w.root_div_ != nullptr;
  w.logs_.push_back(&log_);
  inner_->prepaint(w, o);
  w.logs_.pop_back();
  log_.hit_last = w.hits_.size();
  log_.focus_below.clear();
  if (w.focus_sets_ != focus_sets_ && w.focus_path_.size() > div_depth_)
    log_.focus_below.assign(w.focus_path_.begin() + std::ptrdiff_t(div_depth_), w.focus_path_.end());
  log_.root_div = had_root_div_ ? nullptr : w.root_div_;
  note_in_parent_prepaint(w, o);
}

void ViewElement::paint(Window& w) {
  ++motion_frame(&w).views_painted;
  if (around_) return paint_around(w);
  painted_ = true;
  log_.prim_first = w.scene_.size();
  const std::vector<Motion>* motions = kept_ ? find_motions(&log_) : nullptr;
  if (motions) {
    // Kept with motions: the ranges between them are copied (and noted for the damage), each
    // motion paints again in its place. One that ended or painted another length leaves this
    // frame right, and the view renders next frame.
    MotionFrame& frame = motion_frame(&w);
    frame.spliced.push_back(this);
    const std::vector<Primitive>& old = w.prev_scene_.primitives();
    const size_t end = std::min(prev_prim_last_, old.size());
    size_t at = prev_prim_first_;
    auto copy = [&](size_t to) {
      if (to <= at) return;
      const size_t first = w.scene_.size();
      for (size_t i = at; i < to; ++i) w.scene_.push(old[i]);
      w.around_copies_.push_back({at, to, first, w.scene_.size()});
      at = to;
    };
    bool stale = false;
    for (const Motion& m : *motions) {
      const size_t from = prev_prim_first_ + m.off;
      if (from < at || from + m.len > end) {
        stale = true;
        break;
      }
      copy(from);
      const size_t first = w.scene_.size();
      frame.ended = false;
      m.element->paint(w);
      stale |= frame.ended || w.scene_.size() - first != m.len;
      at = from + m.len;
    }
    copy(end);
    if (stale) {
      log_.uncacheable = log_.own_uncacheable = true;
      w.note_uncacheable();
      w.refresh_frame();
    }
  } else if (kept_) {
    const std::vector<Primitive>& old = w.prev_scene_.primitives();
    for (size_t i = prev_prim_first_; i < prev_prim_last_ && i < old.size(); ++i) w.scene_.push(old[i]);
  } else {
    w.logs_.push_back(&log_);
    inner_->paint(w);
    w.logs_.pop_back();
  }
  log_.prim_last = w.scene_.size();
  note_in_parent_paint(w);
  // One whose nested views alone cannot be kept may be kept around them.
  if (log_.own_uncacheable) return;
  auto [it, fresh] = w.kept_next_.emplace(key_, this);
  if (!fresh) it->second = nullptr;  // two views in one place: keep neither
  if (kept_) offer_nested(w);
}

namespace {
template <class V>
void append(V& to, const V& from) {
  to.insert(to.end(), from.begin(), from.end());
}
}  // namespace

// A nested view that cannot be kept makes the views around it render next frame, or be kept
// around it; their own shares stay as they are.
void ViewElement::note_nested_uncacheable(Window& w) {
  log_.uncacheable = true;
  for (KeptLog* l : w.logs_) l->uncacheable = true;
}

// Whether what the view (own: its own share) read and asked for is as it was.
bool ViewElement::clean(Window& w, const KeptLog& l, bool own) {
  App& app = w.app();
  for (EntityId id : own ? l.own.reads : l.reads)
    if (w.frame_notified_.count(id) || app.notify_pending(id)) return false;
  for (const KeptLog::Query& q : own ? l.own.queries : l.queries)
    if (((q.active ? w.active_ : w.hovered_).count(q.frame_id) != 0) != q.value) return false;
  for (const KeptLog::GroupQuery& g : own ? l.own.groups : l.groups)
    if (((g.active ? w.active_groups_ : w.hovered_groups_).count(g.group) != 0) != g.value) return false;
  for (const auto& [rev, seen] : own ? l.own.revisions : l.revisions) {
    auto now = rev.lock();
    if (!now || *now != seen) return false;
  }
  if (!w.frame_scrolled_.empty())
    for (uint64_t s : own ? l.own.states : l.states)
      if (w.frame_scrolled_.count(s)) return false;
  return true;
}

void ViewElement::gather_log() {
  KeptLog& l = log_;
  std::unordered_set<EntityId> reads(l.own.reads.begin(), l.own.reads.end());
  l.queries = l.own.queries;
  l.groups = l.own.groups;
  l.revisions = l.own.revisions;
  l.states = l.own.states;
  l.bounds = l.own.bounds;
  l.frame_ids = l.own.frame_ids;
  for (const KeptLog::Nested& n : l.nested) {
    if (!n.view()) continue;
    const KeptLog& c = n.view()->log_;
    reads.insert(c.reads.begin(), c.reads.end());
    if (l.window_root) continue;
    append(l.queries, c.queries);
    append(l.groups, c.groups);
    append(l.revisions, c.revisions);
    append(l.states, c.states);
    append(l.bounds, c.bounds);
    append(l.frame_ids, c.frame_ids);
  }
  l.reads.assign(reads.begin(), reads.end());
}

bool ViewElement::around(size_t slot) const {
  return around_ && std::binary_search(around_slots_.begin(), around_slots_.end(), slot);
}

bool ViewElement::keep_around(Window& w, ViewElement& old) {
  const KeptLog& l = old.log_;
  const Window::IdLevel& top = w.id_stack_.back();
  // The window's first box may be kept only as the view's own outermost box (the window's root
  // view): prepaint puts it back before the nested views push theirs.
  if (l.root_div && l.root_div != dynamic_cast<Div*>(old.inner_.get())) return false;
  if (l.own_uncacheable || !old.inner_ || l.parent_id != top.id ||
      l.next_child_before != top.next_child ||
      l.focused != w.focused_ || !(l.text_style == w.text_style()) || l.layout_serial + 1 != w.layout_.next_serial())
    return false;
  if (!clean(w, l, true)) return false;
  if (!w.frame_scrolled_.empty())
    for (const Window::IdLevel& level : w.id_stack_)
      if (w.frame_scrolled_.count(level.id)) return false;
  const size_t n = l.nested.size();
  std::vector<size_t> dirty;
  for (size_t i = 0; i < n; ++i)
    if (!l.nested[i].view()) {
      return false;
    } else if (const KeptLog& c = l.nested[i].view()->log_; c.uncacheable || !clean(w, c, false)) {
      dirty.push_back(i);
    }
  if (dirty.empty()) return false;
  // Its copies around the nested views would hold the old steps of motions outside them; those
  // inside a nested view that renders in place are that view's to paint.
  if (const std::vector<Motion>* ms = find_motions(&l))
    for (const Motion& m : *ms)
      if (std::none_of(dirty.begin(), dirty.end(), [&](size_t d) {
            const KeptLog::Nested& r = l.nested[d];
            return r.painted && m.off >= r.prim_off && m.off + m.len <= r.prim_off + r.prim_len;
          }))
        return false;
  const LayoutId first = l.node_first, root = l.node_root;
  // The dirty views' nodes, hit areas and primitives must follow one another in tree order, as
  // the parts kept between them are copied in that order.
  LayoutId nodes_end = first;
  size_t hits_end = 0, prims_end = 0;
  for (size_t d : dirty) {
    const KeptLog::Nested& r = l.nested[d];
    const LayoutId hole_first = first + r.node_off;
    if (r.node_len == 0 || hole_first < nodes_end || hole_first + r.node_len - 1 > root) return false;
    nodes_end = hole_first + r.node_len;
    if (r.prepainted) {
      if (r.hit_off < hits_end) return false;
      hits_end = r.hit_off + r.hit_len;
    }
    if (r.painted) {
      if (r.prim_off < prims_end) return false;
      prims_end = r.prim_off + r.prim_len;
    }
  }
  // Each kept node's place in this frame's tree, by its place in the last.
  std::vector<LayoutId> map(root - first + 1, LayoutEngine::kNoNode);
  std::vector<char> above(map.size(), 0);
  const LayoutId new_first = LayoutId(w.layout_.node_count());
  const LayoutId first_hole = first + l.nested[dirty.front()].node_off;
  if (first_hole > first && !w.layout_.add_previous_part(first, first, first_hole - 1, map, above, l.layout_serial))
    return false;

  // Kept from here on; the nested views render in place.
  kept_ = false;
  around_ = true;
  around_slots_ = std::move(dirty);
  if (&old != this) {
    inner_ = std::move(old.inner_);
    log_ = std::move(old.log_);
  }
  log_.uncacheable = false;  // until a nested view renders uncacheable again
  log_.motions.clear();      // all inside the nested views, which note theirs as they paint
  prev_node_first_ = first;
  prev_hit_first_ = log_.hit_first;
  prev_hit_last_ = log_.hit_last;
  prev_prim_first_ = log_.prim_first;
  prev_prim_last_ = log_.prim_last;
  around_kept_.clear();
  if (first_hole > first) around_kept_.push_back({new_first, first_hole - first, first});

  App& app = w.app();
  bool failed = false;  // a kept part reached elsewhere: built again with nothing kept
  LayoutId next = first_hole, last_root = 0;
  std::vector<int64_t> grown(around_slots_.size());  // each nested view's nodes, now less then
  for (size_t j = 0; j < around_slots_.size(); ++j) {
    KeptLog::Nested& rec = log_.nested[around_slots_[j]];
    const LayoutId hole_first = first + rec.node_off, hole_root = hole_first + rec.node_len - 1;
    if (hole_first > next) {
      const LayoutId at = LayoutId(w.layout_.node_count());
      if (!failed && w.layout_.add_previous_part(first, next, hole_first - 1, map, above, log_.layout_serial))
        around_kept_.push_back({at, hole_first - next, next});
      else
        failed = true;
    }
    ViewElement& child = *rec.view();
    // Its log's ranges as they were in the last frame (they were kept inside this one since).
    child.log_.node_first = hole_first;
    child.log_.node_root = hole_root;
    child.log_.layout_serial = log_.layout_serial;
    child.log_.hit_first = prev_hit_first_ + rec.hit_off;
    child.log_.hit_last = child.log_.hit_first + (rec.prepainted ? rec.hit_len : 0);
    child.log_.prim_first = prev_prim_first_ + rec.prim_off;
    child.log_.prim_last = child.log_.prim_first + (rec.painted ? rec.prim_len : 0);

    w.id_stack_.push_back({child.log_.parent_id, child.log_.next_child_before});
    w.push_text_style(child.log_.text_style);
    std::vector<KeptLog*> outer_logs = std::exchange(w.logs_, {});
    std::unordered_set<EntityId> sink;  // its reads are in its log
    auto* outer = app.swap_read_tracker(&sink);
    const LayoutId child_root = child.lay_out_in_place(w);
    app.swap_read_tracker(outer);
    w.logs_ = std::move(outer_logs);
    w.pop_text_style();
    w.id_stack_.pop_back();

    map[hole_root - first] = child_root;
    above[hole_root - first] = 1;
    const LayoutId child_first = child.log_.node_first, child_len = child_root + 1 - child_first;
    grown[j] = int64_t(child_len) - int64_t(rec.node_len);
    rec.node_off = child_first - new_first;
    rec.node_len = child_len;
    next = hole_root + 1;
    last_root = child_root;
  }
  std::optional<LayoutId> new_root;
  if (next > root) {
    new_root = last_root;  // the view's root is its nested view's
  } else if (!failed) {
    const LayoutId at = LayoutId(w.layout_.node_count());
    if (w.layout_.add_previous_part(first, next, root, map, above, log_.layout_serial)) {
      around_kept_.push_back({at, root + 1 - next, next});
      new_root = map[root - first];
    }
  }
  if (!new_root) {
    w.kept_failed_ = true;  // built again with nothing kept
    new_root = last_root;
  }
  int64_t shift = 0;
  for (size_t i = 0, j = 0; i < n; ++i) {
    if (j < around_slots_.size() && around_slots_[j] == i) {
      shift += grown[j++];
      continue;
    }
    log_.nested[i].node_off = LayoutId(int64_t(log_.nested[i].node_off) + shift);
  }
  log_.node_first = new_first;
  log_.node_root = *new_root;
  log_.layout_serial = w.layout_.next_serial();
  w.id_stack_.back().next_child = log_.next_child_after;
  for (size_t s : around_slots_)
    if (log_.nested[s].view()->log_.uncacheable) note_nested_uncacheable(w);

  // What a kept view does, for its own share and its other nested views.
  auto keep = [&](const std::vector<uint64_t>& states, const std::vector<KeptLog::GroupQuery>& groups,
                  const std::vector<std::pair<IdSlot*, uint64_t>>& frame_ids) {
    for (uint64_t s : states)
      if (auto it = w.state_.find(s); it != w.state_.end()) it->second.frame = w.frame_;
    for (const KeptLog::GroupQuery& g : groups) w.referenced_groups_.insert(g.group);
    for (auto& [slot, gid] : frame_ids) {
      slot->gid = gid;
      slot->gid_build = w.build_serial_;
    }
  };
  keep(log_.own.states, log_.own.groups, log_.own.frame_ids);
  for (size_t i = 0; i < n; ++i)
    if (!around(i)) {
      const KeptLog& c = log_.nested[i].view()->log_;
      keep(c.states, c.groups, c.frame_ids);
    }
  gather_log();
  if (w.logs_.empty())
    for (EntityId id : log_.reads) app.record_read(id);
  for (KeptLog* o : w.logs_) {
    if (o->window_root) continue;  // its lists are its own share's
    append(o->queries, log_.queries);
    append(o->groups, log_.groups);
    append(o->frame_ids, log_.frame_ids);
    append(o->revisions, log_.revisions);
  }
  w.around_now_.push_back(this);
  return true;
}

LayoutId ViewElement::lay_out_in_place(Window& w) {
  if (w.keep_views_ && keep_around(w, *this)) return log_.node_root;
  return render_afresh(w);
}

void ViewElement::prepaint_around(Window& w, Point o) {
  if (w.kept_failed_) return;
  if (!(o == log_.origin) || w.current_clip() != log_.clip) {
    w.kept_failed_ = true;
    return;
  }
  const size_t total = prev_hit_last_ - prev_hit_first_;
  log_.hit_first = w.hits_.size();
  log_.div_depth = w.div_stack_.size();
  if (log_.root_div && !w.root_div_) w.root_div_ = log_.root_div;
  auto copy = [&](size_t from, size_t to) {
    for (size_t i = prev_hit_first_ + from; i < prev_hit_first_ + to; ++i) {
      w.note_sensitive(w.prev_hits_[i]);
      w.hits_.push_back(w.prev_hits_[i]);
    }
  };
  auto restamp = [&](const std::vector<std::pair<IdSlot*, Bounds>>& bounds) {
    for (auto& [slot, b] : bounds) {
      slot->bounds = b;
      slot->bounds_build = w.build_serial_;
    }
  };
  restamp(log_.own.bounds);
  bool holds_focus = false;
  for (size_t i = 0; i < log_.nested.size(); ++i)
    if (around(i)) holds_focus |= log_.nested[i].holds_focus;
    else if (const ViewElement* v = log_.nested[i].view()) restamp(v->log_.bounds);
  if (holds_focus) {
    log_.focus_below.clear();  // it named boxes of a nested view's last tree
  } else if (!log_.focus_below.empty()) {
    w.focus_path_ = w.div_stack_;
    w.focus_path_.insert(w.focus_path_.end(), log_.focus_below.begin(), log_.focus_below.end());
    ++w.focus_sets_;
  }
  auto redo = [&](KeptLog::Nested& rec, ViewElement& child) -> std::pair<size_t, size_t> {
    std::vector<Bounds> clips = std::move(w.clips_);
    w.clips_.clear();
    if (rec.clip) w.clips_.push_back(*rec.clip);
    const size_t depth = w.div_stack_.size();
    w.div_stack_.insert(w.div_stack_.end(), rec.divs.begin(), rec.divs.end());
    std::vector<KeptLog*> outer_logs = std::exchange(w.logs_, {});
    const size_t sets = w.focus_sets_;
    child.prepaint(w, rec.origin);
    if (w.focus_sets_ != sets && w.focus_path_.size() > log_.div_depth)
      log_.focus_below.assign(w.focus_path_.begin() + std::ptrdiff_t(log_.div_depth), w.focus_path_.end());
    w.logs_ = std::move(outer_logs);
    w.div_stack_.resize(depth);
    w.clips_ = std::move(clips);
    rec.holds_focus = !child.log_.focus_below.empty();
    if (child.log_.uncacheable) note_nested_uncacheable(w);
    return {child.log_.hit_first - log_.hit_first, child.log_.hit_last - child.log_.hit_first};
  };
  walk_around(log_.nested, total, &KeptLog::Nested::hit_off, &KeptLog::Nested::hit_len, &KeptLog::Nested::prepainted,
              [this](size_t i) { return around(i); }, copy, redo);
  log_.hit_last = w.hits_.size();
  gather_log();
  for (KeptLog* outer : w.logs_) {
    if (outer->window_root) continue;  // its lists are its own share's
    append(outer->states, log_.states);
    append(outer->bounds, log_.bounds);
  }
}

void ViewElement::paint_around(Window& w) {
  painted_ = true;
  const std::vector<Primitive>& old = w.prev_scene_.primitives();
  const size_t last = std::min(prev_prim_last_, old.size());
  const size_t total = last > prev_prim_first_ ? last - prev_prim_first_ : 0;
  log_.prim_first = w.scene_.size();
  auto copy = [&](size_t from, size_t to) {
    from += prev_prim_first_, to += prev_prim_first_;
    if (to <= from) return;
    const size_t at = w.scene_.size();
    for (size_t i = from; i < to; ++i) w.scene_.push(old[i]);
    w.around_copies_.push_back({from, to, at, w.scene_.size()});
  };
  auto redo = [&](KeptLog::Nested&, ViewElement& child) -> std::pair<size_t, size_t> {
    std::vector<KeptLog*> outer_logs = std::exchange(w.logs_, {});
    child.paint(w);
    w.logs_ = std::move(outer_logs);
    if (child.log_.uncacheable) note_nested_uncacheable(w);
    // Its motions are this view's and the enclosing ones' too.
    if (const std::vector<Motion>* ms = find_motions(&child.log_)) {
      for (const Motion& m : *ms) {
        const size_t first = child.log_.prim_first + m.off;
        log_.motions.push_back({m.element, first - log_.prim_first, m.len});
        for (KeptLog* l : w.logs_) l->motions.push_back({m.element, first - l->prim_first, m.len});
      }
    }
    return {child.log_.prim_first - log_.prim_first, child.log_.prim_last - child.log_.prim_first};
  };
  walk_around(log_.nested, total, &KeptLog::Nested::prim_off, &KeptLog::Nested::prim_len, &KeptLog::Nested::painted,
              [this](size_t i) { return around(i); }, copy, redo);
  log_.prim_last = w.scene_.size();
  note_in_parent_paint(w);
  // An uncacheable nested view (one asking for frames) renders next frame, and this view is
  // kept around it again; its other nested views are offered too, in case this view renders.
  if (!log_.own_uncacheable) {
    auto [it, fresh] = w.kept_next_.emplace(key_, this);
    if (!fresh) it->second = nullptr;
  }
  offer_nested(w);
}

// The nested views of a kept view, at this frame's places, may be taken over next frame when
// it renders.
void ViewElement::offer_nested(Window& w) {
  for (size_t i = 0; i < log_.nested.size(); ++i) {
    if (around(i)) continue;  // it offered itself
    const KeptLog::Nested& r = log_.nested[i];
    if (!r.view()) continue;
    ViewElement& c = *r.view();
    if (!r.prepainted || !r.painted || c.log_.uncacheable) continue;
    KeptLog& l = c.log_;
    l.node_first = log_.node_first + r.node_off;
    l.node_root = l.node_first + r.node_len - 1;
    l.layout_serial = log_.layout_serial;
    l.hit_first = log_.hit_first + r.hit_off;
    l.hit_last = l.hit_first + r.hit_len;
    l.prim_first = log_.prim_first + r.prim_off;
    l.prim_last = l.prim_first + r.prim_len;
    auto [it, fresh] = w.kept_next_.emplace(c.key_, &c);
    if (!fresh) it->second = nullptr;
    c.offer_nested(w);
  }
}

void ViewElement::note_in_parent_layout(Window& w) {
  if (w.logs_.empty()) return;
  KeptLog& p = *w.logs_.back();
  if (slot_ >= p.nested.size() || p.nested[slot_].view() != this) return;
  KeptLog::Nested& r = p.nested[slot_];
  r.node_off = log_.node_first - p.node_first;
  r.node_len = log_.node_root + 1 - log_.node_first;
}

void ViewElement::note_in_parent_prepaint(Window& w, Point o) {
  if (w.logs_.empty() || w.kept_failed_) return;
  KeptLog& p = *w.logs_.back();
  if (slot_ >= p.nested.size() || p.nested[slot_].view() != this) return;
  KeptLog::Nested& r = p.nested[slot_];
  r.prepainted = true;
  r.origin = o;
  r.clip = w.current_clip();
  r.hit_off = log_.hit_first - p.hit_first;
  r.hit_len = log_.hit_last - log_.hit_first;
  r.holds_focus = !log_.focus_below.empty();
  r.divs.assign(w.div_stack_.begin() + std::ptrdiff_t(std::min(p.div_depth, w.div_stack_.size())), w.div_stack_.end());
}

void ViewElement::note_in_parent_paint(Window& w) {
  if (w.logs_.empty()) return;
  KeptLog& p = *w.logs_.back();
  if (slot_ >= p.nested.size() || p.nested[slot_].view() != this) return;
  KeptLog::Nested& r = p.nested[slot_];
  r.painted = true;
  r.prim_off = log_.prim_first - p.prim_first;
  r.prim_len = log_.prim_last - log_.prim_first;
}

}  // namespace detail

void Window::note_uncacheable() {
  for (detail::KeptLog* l : logs_) l->uncacheable = true;
  if (!logs_.empty()) logs_.back()->own_uncacheable = true;
}

void Window::note_revision(const std::shared_ptr<const uint64_t>& rev) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->revisions.emplace_back(rev, *rev);
  if (!logs_.empty()) logs_.back()->own.revisions.emplace_back(rev, *rev);
}

void Window::scroll_state_changed(uint64_t frame_id) {
  scrolled_.insert(frame_id);
  refresh_frame();
}

void Window::note_query(uint64_t frame_id, bool active, bool value) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->queries.push_back({frame_id, active, value});
  if (!logs_.empty()) logs_.back()->own.queries.push_back({frame_id, active, value});
}

void Window::note_group(const std::string& g, bool active, bool value) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->groups.push_back({g, active, value});
  if (!logs_.empty()) logs_.back()->own.groups.push_back({g, active, value});
}

void Window::note_state(uint64_t frame_id) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->states.push_back(frame_id);
  if (!logs_.empty()) logs_.back()->own.states.push_back(frame_id);
}

void Window::note_bounds(detail::IdSlot* slot, Bounds b) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->bounds.push_back({slot, b});
  if (!logs_.empty()) logs_.back()->own.bounds.push_back({slot, b});
}

void Window::note_frame_id(detail::IdSlot* slot, uint64_t gid) {
  for (detail::KeptLog* l : logs_)
    if (!l->window_root) l->frame_ids.push_back({slot, gid});
  if (!logs_.empty()) logs_.back()->own.frame_ids.push_back({slot, gid});
}

// A paint frame replaced canvases' primitives: the kept views' ranges after them move.
void Window::shift_kept(const std::vector<SceneSplice>& splices) {
  for (auto it = kept_next_.begin(); it != kept_next_.end();) {
    detail::ViewElement* v = it->second;
    if (!v) {
      ++it;
      continue;
    }
    detail::KeptLog& l = v->log_;
    std::ptrdiff_t shift = 0;
    bool inside = false;
    const std::vector<bool>& in_place = detail::motion_frame(this).in_place;
    const std::vector<detail::Motion>* motions = detail::find_motions(&l);
    for (size_t i = 0; i < splices.size(); ++i) {
      const SceneSplice& s = splices[i];
      if (s.old_last <= l.prim_first) {
        shift += std::ptrdiff_t(s.last - s.first) - std::ptrdiff_t(s.old_last - s.old_first);
      } else if (s.old_first < l.prim_last) {
        // One of its own motions, painted again with as many primitives, leaves it kept.
        const bool own = motions && i < in_place.size() && in_place[i] &&
                         std::any_of(motions->begin(), motions->end(), [&](const detail::Motion& m) {
                           return l.prim_first + m.off == s.old_first && m.len == s.old_last - s.old_first;
                         });
        // So does a canvas repainted with as many primitives inside a nested view that renders
        // next frame anyway (a spinner's own view): the view is kept around that one then, and
        // its own ranges are where they were.
        const bool nested = l.uncacheable && s.last - s.first == s.old_last - s.old_first &&
                            std::any_of(l.nested.begin(), l.nested.end(), [&](const detail::KeptLog::Nested& n) {
                              const size_t from = l.prim_first + n.prim_off;
                              return n.painted && n.view() && n.view()->log_.uncacheable && from <= s.old_first &&
                                     s.old_last <= from + n.prim_len;
                            });
        inside |= !own && !nested;
      }
    }
    if (inside) {
      it = kept_next_.erase(it);
      continue;
    }
    l.prim_first = size_t(std::ptrdiff_t(l.prim_first) + shift);
    l.prim_last = size_t(std::ptrdiff_t(l.prim_last) + shift);
    ++it;
  }
}

}  // namespace gui
