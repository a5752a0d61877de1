// The window's frames: building the element tree (kept views taken over or rendered), the
// layout and paint of the scene, its rasterisation with damage, and presenting it, raster or GL.
#include "gui/src/window.hpp"
#include "gui/src/retained.hpp"
#include "gui/src/window_internal.hpp"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QWindow>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/src/assets.hpp"
#include "gui/src/damage_splice.hpp"
#include "gui/src/gl_renderer.hpp"
#include "gui/src/menu_bar.hpp"
#include "gui/src/frame_hooks.hpp"
#include "gui/src/paint_motion.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/renderer.hpp"
#include "gui/src/wheel_hover.hpp"

namespace gui {

using namespace detail;
using Direct = detail::DirectPaint;

namespace {

// The id level the window's tree starts from: the root view is the one built under it.
constexpr uint64_t kRootIdLevel = 0x1234567ULL;

// The store's image for the next frame at `px` device pixels, inside beginPaint (the caller
// ends the paint), or null: no store, a translucent window, a store of another pixel format, a
// size the store does not have (a test size, a scale not the screen's). beginPaint over the
// whole window waits for the X server to finish reading the last frame's shared memory, as the
// copy into it did.
QImage* begin_direct(QBackingStore* bs, QWindow* win, QSize px, Direct& d) {
  if (!bs || (d.tried && !d.usable)) return nullptr;
  if (win->format().hasAlpha()) {
    // A translucent window's store is cleared by each beginPaint: it cannot keep a frame.
    d.tried = true;
    return nullptr;
  }
  const QSize sz = win->size();
  if (bs->size() != sz) {
    bs->resize(sz);
    d.holds = false;
  }
  bs->beginPaint(QRect(QPoint(0, 0), sz));
  QPaintDevice* dev = bs->paintDevice();
  auto* img = dev && dev->devType() == QInternal::Image ? static_cast<QImage*>(dev) : nullptr;
  // An empty window has no image yet: nothing is decided by it.
  // xcb hands an opaque window a premultiplied ARGB image (its alpha unused), offscreen RGB32.
  if (img && !img->isNull()) {
    d.tried = true;
    d.usable = img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32_Premultiplied;
  }
  if (!img || img->isNull() || !d.usable || img->size() != px) {
    bs->endPaint();
    d.holds = false;
    return nullptr;
  }
  return img;
}

// A clock that went back past the request (a switch to a test clock) makes the frame due.
bool paint_frame_due(const App& app, const Window* w, bool pending) {
  if (!pending) return false;
  const Pacing& p = pacing(w);
  Instant now = app.now();
  return now >= p.due || now < p.asked;
}

void run_callbacks(std::vector<std::function<void(Window&, App&)>>& queue, Window& w, App& app) {
  auto callbacks = std::move(queue);
  queue.clear();
  if (!callbacks.empty())
    app.batch([&](App& a) {
      for (auto& f : callbacks) f(w, a);
    });
}


// Decoded pictures and drawn icons outlive their last use: a kept view draws from its last
// frame without asking for them, and a row scrolled out comes back, so dropping them at once
// decoded them again each time. One still held by a kept frame stays; the others go once
// unused for a while, or oldest first past a budget.
template <class Map>
void trim_images(Map& images, uint64_t frame) {
  constexpr uint64_t kIdleFrames = 600;
  constexpr qsizetype kIdleBytes = qsizetype(16) << 20;
  qsizetype idle_bytes = 0;
  for (auto it = images.begin(); it != images.end();) {
    auto& c = it->second;
    if (c.image && c.image.use_count() > 1) {
      c.used = frame;
    } else if (c.used + kIdleFrames < frame) {
      it = images.erase(it);
      continue;
    } else if (c.image) {
      idle_bytes += c.image->sizeInBytes();
    }
    ++it;
  }
  if (idle_bytes <= kIdleBytes) return;
  std::vector<std::pair<uint64_t, typename Map::iterator>> idle;
  for (auto it = images.begin(); it != images.end(); ++it)
    if (it->second.image && it->second.image.use_count() == 1) idle.emplace_back(it->second.used, it);
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [used, it] : idle) {
    if (idle_bytes <= kIdleBytes) break;
    idle_bytes -= it->second.image->sizeInBytes();
    images.erase(it);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

// ZUNA_FRAME_TRACE=FILE: a line per frame drawn (seconds since the trace began, R for a render or
// P for a paint frame, its microseconds, damage rectangles and their device pixels), for seeing
// what an idle window draws without a profiler. Written by the frame, so read it after the run.
namespace {
struct FrameTrace {
  std::FILE* out = nullptr;
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  FrameTrace() {
    if (const char* path = std::getenv("ZUNA_FRAME_TRACE"); path && *path) out = std::fopen(path, "w");
  }
};
FrameTrace& frame_trace() {
  static FrameTrace t;
  return t;
}

// Writes the frame's line when it ends (either way out of build_frame).
struct TracedFrame {
  const Window& w;
  std::FILE* out = frame_trace().out;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  uint64_t paints = w.paint_frame_count();
  ~TracedFrame() {
    if (!out) return;
    const auto t1 = std::chrono::steady_clock::now();
    long long area = 0;
    for (const QRect& r : w.last_damage()) area += (long long)r.width() * r.height();
    std::fprintf(out, "%.4f %c %lld %zu %lld\n", std::chrono::duration<double>(t0 - frame_trace().began).count(),
                 w.paint_frame_count() != paints ? 'P' : 'R',
                 (long long)std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count(), w.last_damage().size(), area);
    std::fflush(out);
  }
};
}  // namespace

void Window::build_frame() {
  const TracedFrame traced{*this};
  Size vp0 = viewport_size();
  float s0 = scale_factor();
  QSize px0(std::max(1, int(std::ceil(vp0.width * s0))), std::max(1, int(std::ceil(vp0.height * s0))));
  if (!dirty_ && paint_frame_due(app_, this, paint_pending_) && drawn_size(this, image_) == px0 && s0 == drawn_scale_) {
    paint_frame();
    return;
  }
  ++frame_;
  pacing(this).frame_began = app_.now();
  paint_anims_.clear();
  detail::motion_frame(this).noted.clear();
  detail::motion_frame(this).spliced.clear();
  paint_pending_ = false;
  // Elements that ask for another frame while this one is built (a size that changed, a
  // scroll that follows a caret) get it.
  in_frame_ = true;
  refresh_after_frame_ = false;
  Size vp = viewport_size();
  // Hover and press states for this frame come from the last frame's hit areas.
  update_hover(false);
  previous_tree_ = std::move(tree_);
  // The last frame's hit areas and scene stay alive for the views kept from it (and the scene
  // while its damage keys are compared: they name its text and images by address).
  std::swap(prev_hits_, hits_);
  std::swap(prev_scene_, scene_);
  scene_.clear();
  std::swap(prev_scrolled_content_, scrolled_content_);
  scrolled_content_.clear();
  float scale = scale_factor();
  uint64_t fonts = text_system().font_generation();
  bool keep = view_caching_ && !drop_kept_ && !drag_ && vp == kept_viewport_ && scale == kept_scale_ &&
              fonts == kept_fonts_ && focused_ == kept_focus_;
  std::swap(frame_notified_, notified_);
  notified_.clear();
  std::swap(frame_scrolled_, scrolled_);
  scrolled_.clear();
  std::swap(kept_prev_, kept_next_);
  {
    detail::MotionFrame& f = detail::motion_frame(this);
    std::swap(f.prev_inert, f.inert);
  }

  app_.batch([&](App& a) {
    // A kept view that came out elsewhere: the frame is built again without keeping any, and
    // what the first build queued for the frame's end is dropped (the second queues it again).
    if (const auto& start = pacing(this).hooks.start) start(*this, a);
    const size_t queued = next_frame_.size();
    if (!build_tree(a, vp, keep)) {
      next_frame_.resize(queued);
      build_tree(a, vp, false);
    }
    // The tip follows its owner: built again from an owner built anew (a click changed what it
    // says), dropped with an owner that went (the row it was over was removed).
    if (tooltip_) {
      const HitArea* from = nullptr;
      for (const HitArea& h : hits_)
        if (h.frame_id == tooltip_->owner && h.div && h.div->tooltip_builder()) {
          from = &h;
          break;
        }
      Pacing& pace = pacing(this);
      if (!from) {
        tooltip_.reset();
        tooltip_timer_.cancel();
        pace.tip_owner_div = nullptr;
      } else if (from->div != pace.tip_owner_div) {
        if (pace.tip_owner_div) tooltip_->view = from->div->tooltip_builder()(*this, a);
        pace.tip_owner_div = from->div;
      }
    }
    // The tooltip: laid out on its own, placed by the pointer inside the window, no hit areas.
    tooltip_tree_ = {};
    std::optional<Point> tip_at;
    std::optional<TooltipState> overlay = tooltip_;
    if (drag_) overlay = TooltipState{0, drag_->preview, mouse_};
    if (overlay) {
      tooltip_tree_ = overlay->view.render(*this, a);
      if (tooltip_tree_) {
        // One layout pass sizes and places the tip: an element may be laid out only once per
        // frame (an animation wrapper hands its content over on its first pass), so measuring
        // first and laying out again drew an empty box.
        LayoutEngine saved = std::move(layout_);
        layout_ = LayoutEngine();
        LayoutId tid = tooltip_tree_->request_layout(*this);
        Style wrap;
        wrap.width = vp.width;
        wrap.align_items = Align::Start;
        wrap.direction = FlexDirection::Column;
        LayoutId kids[1] = {tid};
        layout_.compute(layout_.add(wrap, kids), {vp.width, LayoutEngine::kInf});
        Size ts = layout_.bounds(tid).size;
        Point at{overlay->at.x + 12, overlay->at.y + 16};
        at.x = std::max(0.f, std::min(at.x, vp.width - ts.width));
        at.y = std::max(0.f, std::min(at.y, vp.height - ts.height));
        size_t n = hits_.size();
        tooltip_tree_->prepaint(*this, at);
        hits_.resize(n);
        tip_at = at;
        tooltip_layout_ = std::move(layout_);
        layout_ = std::move(saved);
      }
    }
    tree_->paint(*this);
    for (size_t i = 0; i < deferred_.size(); ++i) deferred_[i].element->paint(*this);
    if (tip_at) {
      std::swap(layout_, tooltip_layout_);
      tooltip_tree_->paint(*this);
      std::swap(layout_, tooltip_layout_);
    }
    if (const auto& end = pacing(this).hooks.end) end(*this, a);
  });
  previous_tree_ = {};
  kept_prev_.clear();
  prev_hits_.clear();
  frame_notified_.clear();
  frame_scrolled_.clear();
  kept_count_ = kept_now_.size();
  around_count_ = around_now_.size();
  Pacing& pace = pacing(this);
  pace.kept.clear();
  const std::vector<const void*>& spliced = detail::motion_frame(this).spliced;
  for (const detail::ViewElement* v : kept_now_)
    // A kept view under a hidden box drew nothing: its ranges are last frame's. One that painted
    // its motions again noted the ranges it copied around them.
    if (v->painted_ && std::find(spliced.begin(), spliced.end(), v) == spliced.end())
      pace.kept.push_back({v->prev_prim_first_, v->prev_prim_last_, v->log_.prim_first, v->log_.prim_last});
  for (const auto& [old_first, old_last, first, last] : around_copies_) pace.kept.push_back({old_first, old_last, first, last});
  std::sort(pace.kept.begin(), pace.kept.end(), [](const SceneSplice& a, const SceneSplice& b) { return a.first < b.first; });
  // A list inside a view copied from the last frame lies where it lay: the next scroll step
  // moves its pixels from there.
  for (const ScrolledContent& c : prev_scrolled_content_)
    for (const SceneSplice& k : pace.kept)
      if (c.first >= k.old_first && c.last <= k.old_last &&
          std::none_of(scrolled_content_.begin(), scrolled_content_.end(), [&](const ScrolledContent& n) { return n.key == c.key; })) {
        scrolled_content_.push_back({c.key, c.first - k.old_first + k.first, c.last - k.old_first + k.first, c.rows});
        break;
      }
  kept_now_.clear();
  around_now_.clear();
  around_copies_.clear();
  retired_.clear();
  drop_kept_ = false;
  kept_viewport_ = vp;
  kept_scale_ = scale;
  kept_fonts_ = fonts;
  kept_focus_ = focused_;
  std::erase_if(state_, [&](const auto& kv) { return kv.second.frame != frame_; });
  trim_images(images_, frame_);
  text_system().end_frame();

  rasterize_scene();
  in_frame_ = false;
  dirty_ = refresh_after_frame_;
  schedule_paint_frame(app_, this, paint_pending_, qwindow());

  // The new hit areas may put something else under a pointer that did not move.
  std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (before != hovered_) {
    bool matters = false;
    for (uint64_t id : before) matters |= !hovered_.count(id) && hover_sensitive_.count(id);
    for (uint64_t id : hovered_) matters |= !before.count(id) && hover_sensitive_.count(id);
    if (matters) refresh_frame();
  }
  // And the tooltip's owner with them: one a modal now covers loses its tip.
  update_tooltip_owner();

  bool anim = animation_requested_;
  animation_requested_ = false;
  run_callbacks(next_frame_, *this, app_);
  if (anim) dirty_ = true;
  if (dirty_) request_next_frame(app_, this, qwindow());
}

// Resets the frame's tree state and renders, lays out and prepaints the tree; false when a kept
// view was not where it was (nothing is usable then: build again with `keep_views` off).
bool Window::build_tree(App& a, Size vp, bool keep_views) {
  keep_views_ = keep_views;
  kept_failed_ = false;
  kept_now_.clear();
  around_now_.clear();
  around_copies_.clear();
  kept_next_.clear();
  logs_.clear();
  hits_.clear();
  hover_sensitive_.clear();
  active_sensitive_.clear();
  referenced_groups_.clear();
  // A new stamp forgets the last build's ids. Slots the last build stamped stay (the kept
  // views' logs point at them); older ones go once they pile up.
  ++build_serial_;
  if (ids_.size() > 2 * ids_after_prune_ + 1024) {
    std::erase_if(ids_, [&](const auto& e) {
      return std::max(e.second.bounds_build, e.second.gid_build) + 1 < build_serial_;
    });
    ids_after_prune_ = ids_.size();
  }
  div_stack_.clear();
  focus_path_.clear();
  root_div_ = nullptr;
  layout_.clear();
  id_stack_.assign(1, {kRootIdLevel, 0});
  text_styles_.assign(1, TextStyle{});
  clips_.clear();
  tree_ = {};

  detail::MotionFrame& motions = detail::motion_frame(this);
  motions.inert.clear();
  std::unordered_set<EntityId> reads;
  auto* old = a.swap_read_tracker(&reads);
  // The root is a view element like any nested view: kept whole, or kept around its dirty
  // nested views, when its own share is clean. It renders inside its layout request.
  if (root_) {
    reads.insert(root_.entity_id());
    // Only a build that keeps views reads the last frame's: after a failed first build, the
    // entries name elements that build took over and freed.
    if (keep_views && pacing(this).render_root)
      for (auto& [key, v] : kept_prev_)
        if (v && v->log_.parent_id == kRootIdLevel && v->view_.entity_id() == root_.entity_id()) v = nullptr;
    tree_ = AnyElement(root_);
    static_cast<detail::ViewElement*>(tree_.get())->window_root_ = true;
  } else {
    tree_ = Div();
  }
  tree_ = detail::menu_bar_layer(*this, std::move(tree_));
  motions.marking_inert = true;
  LayoutId root = tree_->request_layout(*this);
  motions.marking_inert = false;
  a.swap_read_tracker(old);
  reads_ = std::move(reads);
  layout_.compute(root, vp);
  motions.inert.resize(layout_.node_count(), 0);
  // Each kept range came out as it was, but for boxes that leave nothing of their place (a spacer
  // beside a nested view that changed width): those carry their mark over to this tree.
  auto held = [&](LayoutId first, LayoutId last, LayoutId prev_first) {
    const std::vector<char>& was = motions.prev_inert;
    if (!layout_.same_as_previous(first, last, prev_first)) {
      for (LayoutId k = 0; k <= last - first; ++k)
        if (!layout_.same_as_previous(first + k, first + k, prev_first + k) &&
            !(prev_first + k < was.size() && was[prev_first + k]))
          return false;
    }
    if (prev_first < was.size())
      std::copy(was.begin() + prev_first, was.begin() + std::min<size_t>(was.size(), prev_first + (last - first) + 1),
                motions.inert.begin() + first);
    return true;
  };
  for (detail::ViewElement* v : kept_now_)
    if (!held(v->log_.node_first, v->log_.node_root, v->prev_node_first_)) return false;
  // Kept around nested views: the kept boxes before, between and after them (theirs are new).
  for (detail::ViewElement* v : around_now_)
    for (const auto& k : v->around_kept_)
      if (k.len && !held(k.first, k.first + k.len - 1, k.prev_first)) return false;
  deferred_.clear();
  tree_->prepaint(*this, {0, 0});
  // Deferred elements go on top: prepainted (hit areas) and painted after the page, lower
  // priorities first; ones deferred while prepainting these follow in arrival order.
  std::stable_sort(deferred_.begin(), deferred_.end(),
                   [](const DeferredDraw& a, const DeferredDraw& b) { return a.priority < b.priority; });
  for (size_t i = 0; i < deferred_.size(); ++i) deferred_[i].element->prepaint(*this, deferred_[i].origin);
  keep_views_ = false;
  return !kept_failed_;
}

// Only canvases' pixels changed: their paint runs again and its primitives replace the old
// ones in place; the rest of the scene is moved over from the last frame. The old scene keeps
// the replaced primitives alive while the damage keys are compared (they name text and images
// by address).
void Window::paint_frame() {
  ++paint_frames_;
  pacing(this).frame_began = app_.now();
  in_frame_ = true;
  refresh_after_frame_ = false;
  std::vector<PaintAnimation> anims = std::move(paint_anims_);
  paint_anims_.clear();
  paint_pending_ = false;
  std::swap(prev_scene_, scene_);
  scene_.clear();
  std::vector<Primitive>& old = prev_scene_.mutable_primitives();
  size_t at = 0;
  Pacing& pace = pacing(this);
  pace.splices.clear();
  detail::MotionFrame& motions = detail::motion_frame(this);
  const std::vector<const Element*> noted = std::move(motions.noted);
  motions.noted.clear();
  motions.in_place.clear();
  app_.batch([&](App&) {
    for (const PaintAnimation& a : anims) {
      for (; at < a.first; ++at) scene_.push(std::move(old[at]));
      size_t first = scene_.size();
      motions.ended = false;
      a.element->paint(*this);
      pace.splices.push_back({a.first, a.last, first, scene_.size()});
      // A motion that painted as many primitives again leaves the views holding it kept.
      motions.in_place.push_back(!motions.ended && scene_.size() - first == a.last - a.first &&
                                 std::find(noted.begin(), noted.end(), a.element) != noted.end());
      at = a.last;
    }
  });
  for (; at < old.size(); ++at) scene_.push(std::move(old[at]));
  // The scrolled contents' ranges follow the canvases' primitives that changed in number.
  std::erase_if(scrolled_content_, [&](ScrolledContent& c) {
    ptrdiff_t first = 0, last = 0;
    for (const SceneSplice& sp : pace.splices) {
      const ptrdiff_t d = ptrdiff_t(sp.last - sp.first) - ptrdiff_t(sp.old_last - sp.old_first);
      if (sp.old_last <= c.first) first += d, last += d;
      else if (sp.old_first >= c.first && sp.old_last <= c.last) last += d;
      else if (sp.old_first < c.last) return true;
    }
    c.first = size_t(ptrdiff_t(c.first) + first);
    c.last = size_t(ptrdiff_t(c.last) + last);
    return false;
  });
  prev_scrolled_content_.clear();
  shift_kept(pace.splices);
  pace.spliced = true;
  rasterize_scene();
  pace.spliced = false;
  in_frame_ = false;
  dirty_ = refresh_after_frame_;
  schedule_paint_frame(app_, this, paint_pending_, qwindow());
  run_callbacks(next_frame_, *this, app_);
  if (dirty_) request_next_frame(app_, this, qwindow());
}

void Window::rasterize_scene() {
  Size vp = viewport_size();
  float scale = scale_factor();
  QSize px(std::max(1, int(std::ceil(vp.width * scale))), std::max(1, int(std::ceil(vp.height * scale))));
  Direct& d = direct(this);
  d.read = QImage();
  const bool untried = !d.tried;
  QImage* store = rasterize_ && !gl_ ? begin_direct(backing_.get(), qwindow(), px, d) : nullptr;
  // A store found unusable may have been cleared by its beginPaint: it is copied into whole.
  if (untried && d.tried && !d.usable) unpresented_ = QRect(QPoint(0, 0), px);
  if (store && (d.view.constBits() != store->constBits() || d.view.size() != store->size() ||
                d.view.bytesPerLine() != store->bytesPerLine()))
    d.view = direct_view(*store);
  if (!store) d.view = QImage();
  // The store holds the frame from the first frame drawn into it: the own image goes.
  if (store && !image_.isNull()) image_ = QImage();
  bool full = (store ? !d.holds || d.px != px : image_.size() != px) || scale != drawn_scale_ || !damage_tracking_;
  if (!store && image_.size() != px) image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  QImage& target = store ? d.view : image_;
  target.setDevicePixelRatio(1);
  if (!store && d.holds) {
    // Back to the own image (the store went or changed): the store is painted by copies again.
    d.holds = false;
    unpresented_ = QRect(QPoint(0, 0), px);
  }
  if (rasterize_) {
    // A paint frame's keys change only where its canvases painted (when the kept keys are of
    // the scene it was made from).
    Pacing& pace = pacing(this);
    std::vector<DamageKey> keys = std::move(pace.spare_keys);
    // A list that only scrolled: its old pixels move and the old keys become the moved frame's.
    std::optional<MovePlan> moved;
    ScrollMove mv;
    if (!gl_ && !full && !pace.spliced && drawn_keys_.size() == prev_scene_.size() && scroll_move(mv))
      moved = plan_scroll_move(prev_scene_, drawn_keys_, scene_, scale, px, mv);
    if (pace.spliced && !full && drawn_keys_.size() == prev_scene_.size())
      keys = damage_keys_spliced(scene_, scale, px, drawn_keys_, pace.splices);
    else if (!pace.spliced && !pace.kept.empty() && !full && drawn_keys_.size() == prev_scene_.size())
      damage_keys_kept(scene_, scale, px, drawn_keys_, pace.kept, keys);
    else
      damage_keys_into(scene_, scale, px, keys);
    last_moved_ = QRect();
    if (moved) {
      scroll_move_stale(scene_, keys, mv, scale, *moved);
      move_rows(target, moved->dest, moved->dy_px);
      last_moved_ = moved->dest;
      unpresented_ += moved->dest;
    }
    // The raster renderer blurs a kept backdrop again from a pass over part of its source.
    last_damage_ = full ? std::vector<QRect>{target.rect()}
                        : frame_damage(drawn_keys_, keys, px, !gl_, moved ? moved->stale : std::vector<QRect>{});
    if (gl_) {
      // The GPU draws at present time (or when the image is read).
      if (!last_damage_.empty()) {
        gl_stale_ = true;
        gl_read_ = false;
        gl_damage_.insert(gl_damage_.end(), last_damage_.begin(), last_damage_.end());
        if (gl_damage_.size() > 8) gl_damage_.assign(1, image_.rect());
      }
    } else if (full || !renderer_->draw_damage(scene_, target, scale, options_.background, last_damage_, keys)) {
      renderer_->draw(scene_, target, scale, options_.background, &keys);
      last_damage_ = {target.rect()};
    }
    for (const QRect& r : last_damage_) unpresented_ += r;
    std::swap(drawn_keys_, keys);
    pace.spare_keys = std::move(keys);
    drawn_scale_ = scale;
  }
  if (store) {
    backing_->endPaint();
    d.holds = true;
    d.px = px;
  }
}

void Window::note_scrolled_content(uint64_t key, size_t first, size_t last, std::vector<std::pair<size_t, float>> rows) {
  if (first < last && !rows.empty()) scrolled_content_.push_back({key, first, last, std::move(rows)});
}

// The first list in both frames with a row in both: how far its content moved.
bool Window::scroll_move(ScrollMove& mv) const {
  for (const ScrolledContent& now : scrolled_content_)
    for (const ScrolledContent& was : prev_scrolled_content_) {
      if (was.key != now.key) continue;
      for (const auto& [ix, y] : now.rows) {
        auto it = std::lower_bound(was.rows.begin(), was.rows.end(), std::pair<size_t, float>{ix, -INFINITY});
        if (it == was.rows.end() || it->first != ix) continue;
        if (y == it->second) return false;  // did not scroll: nothing to move
        mv = {was.first, was.last, now.first, now.last, y - it->second};
        return true;
      }
    }
  return false;
}

void set_frame_hooks(Window& w, FrameHooks hooks) { pacing_of(w).hooks = std::move(hooks); }

void Window::draw() {
  dirty_ = true;
  pacing(this).render_root = true;
  build_frame();
  pacing(this).render_root = false;
}

bool Window::draw_if_needed() {
  if (!dirty_ && !paint_frame_due(app_, this, paint_pending_)) return false;
  build_frame();
  return true;
}

void Window::present() {
  if (!qwindow()->isExposed()) return;
  start_presenting();
  if (dirty_ || paint_frame_due(app_, this, paint_pending_)) build_frame();
  if (gl_) {
    present_gl();
    return;
  }
  if (!backing_) return;
  QSize sz = qwindow()->size();
  Direct& d = direct(this);
  if (d.holds && backing_->size() != sz) {
    // Resized since the last frame: the frame is drawn again, whole, into the resized store.
    dirty_ = true;
    build_frame();
  }
  // The frame is kept between frames and repainted only where its scene changed (see
  // damage.hpp); only what changed since the last present goes to the screen (device pixels
  // to logical; all of it after an expose or a resize). Drawn into the store, it is only
  // flushed; drawn into the own image, the changed part is copied into the store first.
  if (!d.holds) {
    if (backing_->size() != sz) unpresented_ = image_.rect();
    backing_->resize(sz);
  }
  float s = scale_factor();
  QRegion r;
  for (const QRect& u : unpresented_)
    r += QRectF(u.left() / s, u.top() / s, u.width() / s, u.height() / s).toAlignedRect();
  r &= QRect(QPoint(0, 0), sz);
  unpresented_ = QRegion();
  if (r.isEmpty()) return;
  if (!d.holds) {
    backing_->beginPaint(r);
    QPaintDevice* dev = backing_->paintDevice();
    {
      QPainter p(dev);
      p.setClipRegion(r);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      QImage view = image_;
      view.setDevicePixelRatio(scale_factor());
      p.drawImage(QPointF(0, 0), view);
    }
    backing_->endPaint();
  }
  backing_->flush(r);
}

}  // namespace gui
