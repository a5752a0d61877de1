#include "gui/src/retained.hpp"

#include <unordered_set>

#include "gui/src/damage_splice.hpp"
#include "gui/src/window.hpp"

namespace gui {
namespace detail {

namespace {
uint64_t view_key(uint64_t parent, uint32_t position, EntityId entity) {
  uint64_t h = parent ^ 0x7f4a7c15ULL;
  for (uint64_t v : {uint64_t(position), uint64_t(entity)}) {
    h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 31;
  }
  return h;
}
}  // namespace

LayoutId ViewElement::request_layout(Window& w) {
  Window::IdLevel& top = w.id_stack_.back();
  key_ = view_key(top.id, top.next_child, view_.entity_id());
  if (w.keep_views_) {
    auto it = w.kept_prev_.find(key_);
    if (it != w.kept_prev_.end() && it->second) {
      ViewElement* old = std::exchange(it->second, nullptr);
      if (take_over(w, *old)) return log_.node_root;
    }
  }
  kept_ = false;
  log_ = KeptLog{};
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
  for (EntityId id : reads) app.record_read(id);
  log_.reads.assign(reads.begin(), reads.end());
  log_.node_root = root;
  log_.next_child_after = w.id_stack_.back().next_child;
  return root;
}

// Takes the last frame's subtree of `old` when nothing it depends on changed.
bool ViewElement::take_over(Window& w, ViewElement& old) {
  const KeptLog& l = old.log_;
  const Window::IdLevel& top = w.id_stack_.back();
  if (l.uncacheable || !old.inner_ || l.parent_id != top.id || l.next_child_before != top.next_child ||
      l.focused != w.focused_ || !(l.text_style == w.text_style()))
    return false;
  App& app = w.app();
  for (EntityId id : l.reads)
    if (w.frame_notified_.count(id) || app.notify_pending(id)) return false;
  for (const KeptLog::Query& q : l.queries)
    if ((q.active ? w.active_ : w.hovered_).count(q.frame_id) != 0 != q.value) return false;
  for (const KeptLog::GroupQuery& g : l.groups)
    if ((g.active ? w.active_groups_ : w.hovered_groups_).count(g.group) != 0 != g.value) return false;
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
  for (EntityId id : log_.reads) app.record_read(id);
  for (const KeptLog::GroupQuery& g : log_.groups) w.referenced_groups_.insert(g.group);
  for (auto& [slot, gid] : log_.frame_ids) {
    slot->gid = gid;
    slot->gid_build = w.build_serial_;
  }
  for (KeptLog* outer : w.logs_) {
    outer->queries.insert(outer->queries.end(), log_.queries.begin(), log_.queries.end());
    outer->groups.insert(outer->groups.end(), log_.groups.begin(), log_.groups.end());
    outer->frame_ids.insert(outer->frame_ids.end(), log_.frame_ids.begin(), log_.frame_ids.end());
    outer->revisions.insert(outer->revisions.end(), log_.revisions.begin(), log_.revisions.end());
  }
  w.kept_now_.push_back(this);
  return true;
}

void ViewElement::prepaint(Window& w, Point o) {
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
      outer->states.insert(outer->states.end(), log_.states.begin(), log_.states.end());
      outer->bounds.insert(outer->bounds.end(), log_.bounds.begin(), log_.bounds.end());
    }
    return;
  }
  log_.origin = o;
  log_.clip = w.current_clip();
  log_.hit_first = w.hits_.size();
  focus_sets_ = w.focus_sets_;
  div_depth_ = w.div_stack_.size();
  had_root_div_ = w.root_div_ != nullptr;
  w.logs_.push_back(&log_);
  inner_->prepaint(w, o);
  w.logs_.pop_back();
  log_.hit_last = w.hits_.size();
  log_.focus_below.clear();
  if (w.focus_sets_ != focus_sets_ && w.focus_path_.size() > div_depth_)
    log_.focus_below.assign(w.focus_path_.begin() + std::ptrdiff_t(div_depth_), w.focus_path_.end());
  log_.root_div = had_root_div_ ? nullptr : w.root_div_;
}

void ViewElement::paint(Window& w) {
  painted_ = true;
  log_.prim_first = w.scene_.size();
  if (kept_) {
    const std::vector<Primitive>& old = w.prev_scene_.primitives();
    for (size_t i = prev_prim_first_; i < prev_prim_last_ && i < old.size(); ++i) w.scene_.push(old[i]);
  } else {
    w.logs_.push_back(&log_);
    inner_->paint(w);
    w.logs_.pop_back();
  }
  log_.prim_last = w.scene_.size();
  if (log_.uncacheable) return;
  auto [it, fresh] = w.kept_next_.emplace(key_, this);
  if (!fresh) it->second = nullptr;  // two views in one place: keep neither
}

}  // namespace detail

void Window::note_uncacheable() {
  for (detail::KeptLog* l : logs_) l->uncacheable = true;
}

void Window::note_revision(const std::shared_ptr<const uint64_t>& rev) {
  for (detail::KeptLog* l : logs_) l->revisions.emplace_back(rev, *rev);
}

void Window::scroll_state_changed(uint64_t frame_id) {
  scrolled_.insert(frame_id);
  refresh_frame();
}

void Window::note_query(uint64_t frame_id, bool active, bool value) {
  for (detail::KeptLog* l : logs_) l->queries.push_back({frame_id, active, value});
}

void Window::note_group(const std::string& g, bool active, bool value) {
  for (detail::KeptLog* l : logs_) l->groups.push_back({g, active, value});
}

void Window::note_state(uint64_t frame_id) {
  for (detail::KeptLog* l : logs_) l->states.push_back(frame_id);
}

void Window::note_bounds(detail::IdSlot* slot, Bounds b) {
  for (detail::KeptLog* l : logs_) l->bounds.push_back({slot, b});
}

void Window::note_frame_id(detail::IdSlot* slot, uint64_t gid) {
  for (detail::KeptLog* l : logs_) l->frame_ids.push_back({slot, gid});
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
    for (const SceneSplice& s : splices) {
      if (s.old_last <= l.prim_first) {
        shift += std::ptrdiff_t(s.last - s.first) - std::ptrdiff_t(s.old_last - s.old_first);
      } else if (s.old_first < l.prim_last) {
        inside = true;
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
