// The window's input: focus and its listeners, actions and key bindings, text input, hit
// testing and hover, external drags, tooltips, pointer presses and the wheel (its hover hold).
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

// A press or release goes first to the elements that listen for one outside them and are not
// under the pointer, then to the hovered elements' capture listeners outermost first and their
// bubble listeners innermost first, until one stops it.
template <class Event, class Outside, class Phased>
void dispatch_pointer(const Event& e, const std::vector<HitArea>& hits, const std::vector<size_t>& hovered,
                      const std::unordered_set<uint64_t>& under, Outside Listeners::*outside,
                      Phased Listeners::*phased, bool& propagate, Window& w, App& a) {
  // This pass ignores `propagate`, so no outside listener can keep the event from another one. The
  // flag is raised only afterwards, for the two phases that honour it.
  for (const HitArea& h : hits)
    if (h.div && !(h.div->listeners().*outside).empty() && !under.count(h.frame_id))
      for (auto& f : h.div->listeners().*outside) f(e, w, a);
  propagate = true;
  // `hovered` comes from `hit_test`, topmost first, so counting down gives the outermost first.
  // With {7, 4, 1}, capture visits 1, 4, 7 and bubble 7, 4, 1. A listener that names no button
  // takes them all.
  for (size_t k = hovered.size(); k-- > 0 && propagate;)
    if (auto* d = hits[hovered[k]].div)
      for (auto& l : d->listeners().*phased)
        if (propagate && l.phase == DispatchPhase::Capture && (!l.button || *l.button == e.button)) l.fn(e, w, a);
  for (size_t k = 0; k < hovered.size() && propagate; ++k)
    if (auto* d = hits[hovered[k]].div)
      for (auto& l : d->listeners().*phased)
        if (propagate && l.phase == DispatchPhase::Bubble && (!l.button || *l.button == e.button)) l.fn(e, w, a);
}

// Cancels the rest check along with the flag, so it cannot fire for a hold that is already over.
// Callers run `update_hover` afterwards, which fills the hover sets that the hold kept empty.
void end_wheel_hold(const Window* w) {
  Pacing& p = pacing(w);
  if (!p.wheel_hold) return;
  p.wheel_hold = false;
  p.wheel_timer.cancel();
}

Qt::CursorShape qt_cursor(Cursor c) {
  switch (c) {
    case Cursor::Arrow: return Qt::ArrowCursor;
    case Cursor::PointingHand: return Qt::PointingHandCursor;
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::OpenHand: return Qt::OpenHandCursor;
    case Cursor::ClosedHand: return Qt::ClosedHandCursor;
    case Cursor::ResizeLeftRight: return Qt::SizeHorCursor;
    case Cursor::ResizeUpDown: return Qt::SizeVerCursor;
    case Cursor::Crosshair: return Qt::CrossCursor;
    case Cursor::NotAllowed: return Qt::ForbiddenCursor;
  }
  // The switch has no default, so a compiler can warn about an enumerator without a case; this
  // return covers a value that matches none.
  return Qt::ArrowCursor;
}

}  // namespace


// The first div pushed becomes the root. When the focused div is pushed, the whole stack is
// copied, which gives the path from the root down to it; a copy is needed because the stack goes
// on changing as the tree is built.
void Window::push_div(Div* d) {
  if (!root_div_) root_div_ = d;
  div_stack_.push_back(d);
  if (focused_ && d->focus_id() == focused_) {
    focus_path_ = div_stack_;
    ++focus_sets_;
  }
}

// The path runs outermost first. With no focus path the root alone stands in, so keys and actions
// still reach it; with no root either, the path is empty and only the app-wide handlers can answer
// an action.
std::vector<Div*> Window::dispatch_path() const {
  if (!focus_path_.empty()) return focus_path_;
  if (root_div_) return {root_div_};
  return {};
}

namespace {
// Counts focus requests on this thread, so a press can tell whether its listeners chose a focus.
thread_local uint64_t focus_requests = 0;
}  // namespace

// Id 0 means no focus. The request is counted before the early return, so a press listener that
// focuses the element already focused still keeps `dispatch_mouse_down` from moving the focus
// elsewhere.
void Window::focus(uint64_t id) {
  ++focus_requests;
  if (id == focused_) return;
  uint64_t old = focused_;
  focused_ = id;
  refresh();
  // Ended listeners are swept out here, at a change of focus. The rest are copied, so a listener
  // may subscribe or move the focus while the deferred call walks its own list.
  std::erase_if(focus_listeners_, [](const FocusListener& l) { return !l.rec->alive; });
  auto copy = focus_listeners_;
  app_.defer([this, alive = std::weak_ptr<bool>(alive_), copy, old, id](App& a) {
    if (alive.expired()) return;  // the window closed in the meantime
    // `alive` is tested again because an earlier listener may have ended a later one's
    // subscription. A move from 3 to 5 runs the out listeners of 3 and the in listeners of 5, in
    // the order they were added.
    for (auto& l : copy)
      if (l.rec->alive && ((!l.in && l.id == old) || (l.in && l.id == id))) l.fn(*this, a);
  });
}

void Window::blur() { focus(0); }

Subscription Window::on_focus_in(const FocusHandle& h, std::function<void(Window&, App&)> fn) {
  // The list entry and the returned Subscription share this record; `focus` reads its `alive` flag
  // both to drop the entry and to decide whether to call it.
  auto rec = std::make_shared<detail::ListenerRec>();
  focus_listeners_.push_back({rec, h.id(), true, std::move(fn)});
  return Subscription(rec);
}

Subscription Window::on_focus_out(const FocusHandle& h, std::function<void(Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  focus_listeners_.push_back({rec, h.id(), false, std::move(fn)});
  return Subscription(rec);
}

// Offers the action to the path from the root inwards (capture), then back outwards (bubble).
// `ran` records that a listener was called, even one that lets the action travel on, so the
// app-wide handlers get only actions that no element listened to. The result tells
// `dispatch_key_down` whether to try another binding.
bool Window::dispatch_action(const AnyAction& a) {
  auto path = dispatch_path();
  return app_.batch([&](App& app) {
    bool ran = false;
    propagate_ = true;
    for (size_t i = 0; i < path.size() && propagate_; ++i)
      for (auto& l : path[i]->listeners().actions)
        if (propagate_ && l.phase == DispatchPhase::Capture && l.type == a.type) {
          l.fn(a, *this, app);
          ran = true;
        }
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& l : path[i]->listeners().actions)
        if (propagate_ && l.phase == DispatchPhase::Bubble && l.type == a.type) {
          l.fn(a, *this, app);
          ran = true;
        }
    propagate_ = true;
    if (!ran) ran = keymap(app).run_app_handlers(a, app);
    return ran;
  });
}

// A name the keymap cannot build into an action returns false without running a listener.
bool Window::dispatch_action(std::string_view name) {
  auto a = keymap(app_).build(name);
  return a && dispatch_action(*a);
}

// A key passes through the menu bar, the capture listeners, the bindings and the bubble listeners,
// and the first to take it ends the journey. A capture listener can thus stop a key before it
// becomes an action, while a bubble listener sees only keys that no binding handled.
void Window::dispatch_key_down(const KeyDownEvent& e) {
  if (app_.batch([&](App&) { return detail::menu_bar_key_down(*this, e); })) return;
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    propagate_ = true;
    for (size_t i = 0; i < path.size() && propagate_; ++i)
      for (auto& l : path[i]->listeners().key_down)
        if (propagate_ && l.phase == DispatchPhase::Capture) l.fn(e, *this, app);
    if (!propagate_) return;
    std::vector<std::string_view> contexts;
    for (Div* d : path)
      if (!d->key_context().empty()) contexts.push_back(d->key_context());
    const auto& bindings = keymap(app).bindings();
    // Bindings are tried from the last one added to the first, so a later one wins. A context need
    // only be named somewhere on the path: how deep it lies gives no priority, and an empty
    // context matches everywhere.
    for (size_t i = bindings.size(); i-- > 0;) {
      const auto& b = bindings[i];
      if (!(b.keystroke == e.keystroke)) continue;
      if (!b.context.empty() && std::find(contexts.begin(), contexts.end(), b.context) == contexts.end()) continue;
      // A binding whose action nobody on the path takes gives way to the one before it, so
      // a widget's default binding does not hide an app-wide one for the same key.
      if (auto a = keymap(app).build(b.action))
        if (dispatch_action(*a)) return;
    }
    // `dispatch_action` uses the same flag, so the bubble phase sets it afresh and does not depend
    // on what a declined binding left behind.
    propagate_ = true;
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& l : path[i]->listeners().key_down)
        if (propagate_ && l.phase == DispatchPhase::Bubble) l.fn(e, *this, app);
  });
}

// Reads `focus_path_` directly and not `dispatch_path`, whose fallback to the root would make the
// window accept text with nothing focused.
bool Window::accepts_text_input() const {
  for (Div* d : focus_path_)
    if (!d->listeners().text_input.empty()) return true;
  return false;
}

// Only the innermost div with text listeners gets the text, and all of its listeners run.
// `propagate_` plays no part, so the text does not travel further out.
void Window::dispatch_text_input(const TextInputEvent& e) {
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    for (size_t i = path.size(); i-- > 0;)
      if (!path[i]->listeners().text_input.empty()) {
        for (auto& f : path[i]->listeners().text_input) f(e, *this, app);
        return;
      }
  });
}

// Key releases have a bubble pass only. The flag is checked between divs and not between
// listeners, so stopping spares the outer divs while the same div's other listeners still run.
void Window::dispatch_key_up(const KeyUpEvent& e) {
  if (app_.batch([&](App&) { return detail::menu_bar_key_up(*this, e); })) return;
  auto path = dispatch_path();
  app_.batch([&](App& app) {
    propagate_ = true;
    for (size_t i = path.size(); i-- > 0 && propagate_;)
      for (auto& f : path[i]->listeners().key_up) f(e, *this, app);
  });
}

// ---------------------------------------------------------------------------------------------
// Input

std::vector<size_t> Window::hit_test(Point p) const {
  // Walks the areas from last to first, so the result lists the topmost first. If 0 is a root, 1
  // an occluding panel and 2 a button on it, a point inside all three gives {2, 1}. The values are
  // indices into `hits_` and mean nothing once that list is rebuilt.
  std::vector<size_t> out;
  if (!mouse_inside_) return out;
  for (size_t i = hits_.size(); i-- > 0;) {
    const HitArea& h = hits_[i];
    if (!h.bounds.contains(p)) continue;
    out.push_back(i);
    if (h.occlude) break;
  }
  return out;
}

// Works out the hover sets and the cursor from the current pointer position, so callers set
// `mouse_` and `mouse_inside_` first. During a wheel hold the sets come out empty, which makes
// hovered elements receive their leave.
void Window::update_hover(bool dispatch_hover_events) {
  std::unordered_set<uint64_t> now;
  std::unordered_set<std::string> groups;
  std::optional<Cursor> cursor;
  const bool held = pacing(this).wheel_hold;
  for (size_t i : hit_test(mouse_)) {
    const HitArea& h = hits_[i];
    // The topmost area that names a cursor decides it. This comes before the hold check, so the
    // cursor keeps following the content while hover is held off.
    if (!cursor && h.cursor) cursor = h.cursor;
    if (held) continue;
    now.insert(h.frame_id);
    if (h.div && !h.div->group_name().empty()) groups.insert(h.div->group_name());
  }
  if (dispatch_hover_events) {
    // The changes are gathered while `hovered_` still has the old ids, then the sets are replaced,
    // and only then do listeners run, so one that asks the window about hover gets the new answer.
    std::vector<std::pair<const HitArea*, bool>> changes;
    for (const HitArea& h : hits_) {
      if (!h.div || h.div->listeners().hover.empty()) continue;
      bool was = hovered_.count(h.frame_id) != 0, is = now.count(h.frame_id) != 0;
      if (was != is) changes.push_back({&h, is});
    }
    hovered_ = std::move(now);
    hovered_groups_ = std::move(groups);
    if (!changes.empty())
      app_.batch([&](App& a) {
        for (auto& [h, is] : changes)
          for (auto& f : h->div->listeners().hover) f(is, *this, a);
      });
  } else {
    hovered_ = std::move(now);
    hovered_groups_ = std::move(groups);
  }
  // The native cursor is touched only when the choice changes; an area set without a cursor falls
  // back to the arrow.
  if (cursor != cursor_) {
    cursor_ = cursor;
    if (native_) qwindow()->setCursor(QCursor(qt_cursor(cursor.value_or(Cursor::Arrow))));
  }
}

Subscription Window::on_external_drag(std::function<void(const ExternalDragEvent&, Window&, App&)> fn) {
  auto rec = std::make_shared<detail::ListenerRec>();
  external_drag_observers_.push_back({rec, std::move(fn)});
  return Subscription(rec);
}

// Treats files dragged in from outside as an ordinary drag of type `ExternalPaths`, begun on Enter
// and cleared on Leave or Drop. On a Drop the observers run first, then the topmost matching drop
// target gets the paths carried by the drop event itself.
void Window::dispatch_external_drag(const ExternalDragEvent& e) {
  mouse_ = e.position;
  mouse_inside_ = e.kind != ExternalDragEvent::Leave;
  if (e.kind == ExternalDragEvent::Enter) {
    auto paths = std::make_shared<ExternalPaths>(ExternalPaths{e.paths});
    drag_ = ActiveDrag{typeid(ExternalPaths), paths, {}};
  }
  update_hover(true);
  std::erase_if(external_drag_observers_, [](auto& o) { return !o.first->alive; });
  auto observers = external_drag_observers_;
  app_.batch([&](App& a) {
    for (auto& [rec, fn] : observers)
      if (rec->alive) fn(e, *this, a);
    if (e.kind == ExternalDragEvent::Drop && drag_ && drag_->type == typeid(ExternalPaths)) {
      ExternalPaths dropped{e.paths};
      for (size_t i : hit_test(mouse_))
        if (hits_[i].div)
          for (auto& t : hits_[i].div->drop_targets())
            if (t.type == typeid(ExternalPaths)) {
              t.fn(&dropped, *this, a);
              return;
            }
    }
  });
  if (e.kind == ExternalDragEvent::Leave || e.kind == ExternalDragEvent::Drop) drag_.reset();
  refresh();
}

// Follows the topmost element with a tooltip, 0 standing for none. A new owner closes the shown
// tip and starts the delay, or waits for a move if the pointer was still. The moved flag is taken
// and cleared at once, so one pointer move counts for one call.
void Window::update_tooltip_owner() {
  detail::Pacing& pace = detail::pacing(this);
  const bool moved = std::exchange(pace.tip_pointer_moved, false);
  uint64_t owner = 0;
  for (size_t i : hit_test(mouse_))
    if (hits_[i].div && hits_[i].div->tooltip_builder()) {
      owner = hits_[i].frame_id;
      break;
    }
  auto arm = [this, owner, &pace] {
    pace.tip_waits_for_move = false;
    tooltip_timer_ = app_.after(tooltip_delay_, [this, owner](App& a) {
      // The owner may have changed during the delay. The area is also looked up again by id, as
      // `hits_` can have been rebuilt since the timer was set and an index kept from then would be
      // stale.
      if (tooltip_owner_ != owner) return;
      // Only an owner still under the pointer, not one a layer drawn since lies over.
      for (size_t i : hit_test(mouse_))
        if (const HitArea& h = hits_[i]; h.frame_id == owner && h.div && h.div->tooltip_builder()) {
          tooltip_ = TooltipState{owner, h.div->tooltip_builder()(*this, a), mouse_};
          detail::pacing(this).tip_owner_div = nullptr;
          refresh();
          return;
        }
    });
  };
  // Moving about inside the same owner does not restart the delay. The one exception is an owner
  // that appeared under a still pointer: its first real move arms the timer.
  if (owner == tooltip_owner_) {
    if (owner && moved && pace.tip_waits_for_move) arm();
    return;
  }
  tooltip_owner_ = owner;
  tooltip_timer_.cancel();
  pace.tip_waits_for_move = false;
  if (tooltip_) {
    tooltip_.reset();
    refresh();
  }
  if (!owner) return;
  // An element that came under a still pointer, as the row below takes a removed row's place,
  // gets its tip once the pointer moves: shown at once, it read as the removed row's.
  if (!moved) {
    pace.tip_waits_for_move = true;
    return;
  }
  arm();
}

// An event at an unchanged position is no move: it leaves the wheel hold on and counts as a still
// pointer for tooltips. After an exit the next event counts even at the old position.
void Window::dispatch_mouse_move(const MouseMoveEvent& e) {
  const bool moved = e.position != mouse_ || !mouse_inside_;
  if (moved) end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  // `update_hover` replaces both sets, so copies are needed for the comparison further down.
  std::unordered_set<uint64_t> before = hovered_;
  auto groups_before = hovered_groups_;
  update_hover(true);
  detail::pacing(this).tip_pointer_moved = moved;
  update_tooltip_owner();
  // A drag starts once either axis is past the threshold, compared strictly: an offset of exactly
  // `kDragThreshold` on both axes still counts as a press.
  if (drag_candidate_ && pressed_button_ == MouseButton::Left && !drag_ &&
      (std::abs(e.position.x - press_position_.x) > kDragThreshold ||
       std::abs(e.position.y - press_position_.y) > kDragThreshold)) {
    drag_ = ActiveDrag{drag_candidate_->type, drag_candidate_->value, {}};
    // Copied out because the reset on the next line destroys the candidate that holds it.
    auto preview = drag_candidate_->preview;
    drag_candidate_.reset();
    app_.batch([&](App& a) { drag_->preview = preview(*this, a); });
    pressed_.clear();  // a drag is not a click
    refresh();
  }
  if (drag_) refresh();  // the preview follows the pointer
  // A frame is asked for only if the change can show. From {1, 2} to {1, 3}, a hover-sensitive 3
  // or 2 counts, but a sensitive 1 does not, as it stayed hovered. Groups count only if something
  // refers to them.
  bool matters = false;
  for (uint64_t id : before) matters |= !hovered_.count(id) && hover_sensitive_.count(id);
  for (uint64_t id : hovered_) matters |= !before.count(id) && hover_sensitive_.count(id);
  if (groups_before != hovered_groups_)
    for (auto& g : referenced_groups_)
      matters |= groups_before.count(g) != hovered_groups_.count(g);
  if (matters) refresh_frame();

  propagate_ = true;
  auto hovered = hit_test(mouse_);
  app_.batch([&](App& a) {
    for (size_t i : hovered) {
      if (!propagate_) break;
      if (auto* d = hits_[i].div)
        for (auto& f : d->listeners().move) f(e, *this, a);
    }
    // A pressed element keeps receiving moves while the button is held (drags).
    if (pressed_button_ && propagate_)
      for (const HitArea& h : hits_)
        if (h.div && pressed_.count(h.frame_id) && std::find_if(hovered.begin(), hovered.end(), [&](size_t i) {
              // Elements under the pointer already got this move in the loop above; leaving them
              // out keeps a pressed one from hearing it twice.
              return hits_[i].frame_id == h.frame_id;
            }) == hovered.end())
          for (auto& f : h.div->listeners().move) f(e, *this, a);
  });
}

// `mouse_inside_` must be cleared first: `hit_test` then finds nothing, so the tooltip closes and
// `update_hover` sends each hover listener its leave.
void Window::dispatch_mouse_exit() {
  end_wheel_hold(this);
  mouse_inside_ = false;
  detail::pacing(this).tip_pointer_moved = true;
  update_tooltip_owner();
  std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (!before.empty()) refresh_frame();
}

// Updates hover, counts the click, runs the press listeners, settles the focus, and then records
// the button, position and elements that `dispatch_mouse_move` and `dispatch_mouse_up` use to tell
// a drag from a click.
void Window::dispatch_mouse_down(const MouseDownEvent& in) {
  // A press meets the tree of the last change, not the one before it: a click that came
  // right after a key closed a modal, ahead of the frame without it, hit the modal's scrim
  // and was lost.
  if (dirty_ && !in_frame_) draw_if_needed();
  detail::menu_bar_pointer_down(*this);
  MouseDownEvent e = in;
  end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  // Click counting.
  Instant t = app_.now();
  auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  float dist = float(QGuiApplication::styleHints()->mouseDoubleClickDistance());
  // Each press is measured against the one before it, not the first. With an interval of, say, 400
  // ms, presses at 0, 300 and 600 ms in one spot count 1, 2, 3. Another button or a press too far
  // off starts again at 1.
  if (click_count_ > 0 && e.button == last_press_button_ && t - last_press_time_ <= interval &&
      std::abs(e.position.x - last_press_pos_.x) <= dist && std::abs(e.position.y - last_press_pos_.y) <= dist)
    ++click_count_;
  else
    click_count_ = 1;
  e.click_count = click_count_;
  last_press_time_ = t;
  last_press_pos_ = e.position;
  last_press_button_ = e.button;

  auto hovered = hit_test(mouse_);
  std::unordered_set<uint64_t> under;
  for (size_t i : hovered) under.insert(hits_[i].frame_id);
  const uint64_t requests_before = focus_requests;
  app_.batch([&](App& a) {
    // Press outside runs first, before any click or press handler.
    dispatch_pointer(e, hits_, hovered, under, &Listeners::down_out, &Listeners::down, propagate_, *this, a);
  });
  // The pressed element takes the focus unless a press listener gave it somewhere itself.
  if (focus_requests == requests_before)
    for (size_t i : hovered)
      if (hits_[i].div && hits_[i].div->focus_id()) {
        // The innermost focusable element wins. A press over nothing focusable leaves the focus
        // where it was.
        focus(hits_[i].div->focus_id());
        break;
      }
  // The innermost drag source is only remembered here; `dispatch_mouse_move` turns it into a drag
  // past the threshold, and a release before that discards it.
  drag_candidate_.reset();
  if (e.button == MouseButton::Left)
    for (size_t i : hovered)
      if (hits_[i].div && hits_[i].div->drag_source()) {
        drag_candidate_ = hits_[i].div->drag_source();
        break;
      }
  pressed_button_ = e.button;
  press_position_ = e.position;
  pressed_ = under;
  // Only the left button makes elements active. `pressed_` is filled for every button, because
  // clicks of the other buttons depend on it too.
  active_.clear();
  active_groups_.clear();
  bool matters = false;
  if (e.button == MouseButton::Left) {
    active_ = under;
    for (size_t i : hovered) {
      matters |= active_sensitive_.count(hits_[i].frame_id) != 0;
      if (hits_[i].div && !hits_[i].div->group_name().empty()) active_groups_.insert(hits_[i].div->group_name());
    }
  }
  // Kept views noted the active answers they asked for: only those whose answers changed render.
  if (matters) redraw();
}

// A left release that ends a drag goes to a drop target and returns, so neither up listeners nor
// click listeners hear of it. Any other release runs the up listeners and then looks for clicks.
void Window::dispatch_mouse_up(const MouseUpEvent& in) {
  MouseUpEvent e = in;
  // The count comes from the press, so the release of a double click carries 2 as well.
  e.click_count = click_count_;
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  auto hovered = hit_test(mouse_);
  drag_candidate_.reset();
  if (drag_ && e.button == MouseButton::Left) {
    // The drag is moved out before the target runs: the window is no longer dragging by then, and
    // the local keeps the value alive for the pointer passed to the listener.
    ActiveDrag d = std::move(*drag_);
    drag_.reset();
    app_.batch([&](App& a) {
      for (size_t i : hovered)
        if (hits_[i].div)
          for (auto& t : hits_[i].div->drop_targets())
            if (t.type == d.type) {
              t.fn(d.value.get(), *this, a);
              return;
            }
    });
    pressed_button_.reset();
    pressed_.clear();
    active_.clear();
    active_groups_.clear();
    refresh();
    return;
  }
  std::unordered_set<uint64_t> under;
  for (size_t i : hovered) under.insert(hits_[i].frame_id);
  app_.batch([&](App& a) {
    dispatch_pointer(e, hits_, hovered, under, &Listeners::up_out, &Listeners::up, propagate_, *this, a);
    // Clicks: pressed and released on the same element, innermost first.
    if (pressed_button_ == e.button) {
      ClickEvent c{e.button, press_position_, e.position, e.modifiers, click_count_, false};
      // Raised again so that an up listener that stops propagation does not also suppress the
      // click.
      propagate_ = true;
      for (size_t k = 0; k < hovered.size() && propagate_; ++k) {
        const HitArea& h = hits_[hovered[k]];
        // Elements not pressed are skipped without ending the walk. Pressing over {5, 2, 1} and
        // releasing over {6, 2, 1} clicks 2 and 1 only, so sliding between two children still
        // clicks their parent.
        if (!pressed_.count(h.frame_id)) continue;
        if (h.text && h.text->run_click()) {
          // A release on no run calls nothing. Either way the walk goes on, so the divs around the
          // text can still take the click.
          if (auto run = h.text->run_at(e.position)) h.text->run_click()(*run, c, *this, a);
          continue;
        }
        if (!h.div) continue;
        for (auto& l : h.div->listeners().click)
          if (propagate_ && l.button == e.button) l.fn(c, *this, a);
      }
    }
  });
  // Must be read before `active_` is cleared. An active group also asks for a redraw, without
  // checking whether anything refers to it.
  bool had_active = false;
  for (uint64_t id : active_) had_active |= active_sensitive_.count(id) != 0;
  pressed_button_.reset();
  pressed_.clear();
  active_.clear();
  if (!active_groups_.empty()) had_active = true;
  active_groups_.clear();
  if (had_active) redraw();
}

// The wheel goes to the scroll listeners first, and to a scroll container only if none of them
// stopped it. If either took it, a hold begins that keeps hover empty until the wheel rests.
void Window::dispatch_scroll_wheel(const ScrollWheelEvent& e) {
  if (e.position != mouse_ || !mouse_inside_) end_wheel_hold(this);
  mouse_ = e.position;
  mouse_inside_ = true;
  update_hover(true);
  auto hovered = hit_test(mouse_);
  bool moved = false;
  app_.batch([&](App& a) {
    propagate_ = true;
    for (size_t k = 0; k < hovered.size() && propagate_; ++k) {
      const HitArea& h = hits_[hovered[k]];
      if (h.div)
        for (auto& f : h.div->listeners().scroll)
          if (propagate_) f(e, *this, a);
    }
    if (!propagate_) return;
    // The innermost scroll container that can move in the wheel's direction takes it.
    for (size_t i : hovered) {
      const HitArea& h = hits_[i];
      if (!h.scroll) continue;
      Point& off = element_state<Point>(h.frame_id);
      state_[h.frame_id].frame = frame_;
      Point before = off;
      // The offset stays between 0 and what overflows the view. Content 500 high in a 200 high div
      // allows 300: from 280 a delta of 50 ends at 300, and the next one changes nothing, so the
      // container outside gets its turn. Content that fits gives a limit of 0.
      float max_x = std::max(0.f, h.scroll->size.width - h.div->bounds().size.width);
      float max_y = std::max(0.f, h.scroll->size.height - h.div->bounds().size.height);
      if (h.scroll_x) off.x = std::clamp(off.x + e.delta.x, 0.f, max_x);
      if (h.scroll_y) off.y = std::clamp(off.y + e.delta.y, 0.f, max_y);
      if (off != before) {
        scroll_state_changed(h.frame_id);
        moved = true;
        break;
      }
    }
  });
  if (!moved && propagate_) return;
  // A list or a scroll container took the wheel: hover is held off until it rests.
  Pacing& p = pacing(this);
  // Each wheel event renews this time, even during a hold. The running timer is left alone, as it
  // reads the time when it fires and works out what remains.
  p.wheel_last = app_.now();
  if (p.wheel_hold) return;
  p.wheel_hold = true;
  // The leaves run now, before the wheel's frame is built, so they add no frame.
  const std::unordered_set<uint64_t> before = hovered_;
  update_hover(true);
  if (before != hovered_) refresh_frame();
  // The timer's closure owns this function, which keeps only a weak pointer to itself; a strong
  // one would be a cycle that is never freed. When it arms the next timer, it hands over a fresh
  // strong one.
  auto rest = std::make_shared<std::function<void(App&)>>();
  *rest = [this, weak = std::weak_ptr(rest)](App&) {
    Pacing& q = pacing(this);
    if (!q.wheel_hold) return;
    // With a rest of, say, 100 ms and wheel events at 0 and 60, the timer fires at 100, finds 40
    // gone and waits 60 more, so the hold ends at 160.
    const Duration since = app_.now() - q.wheel_last;
    if (since < kWheelRest) {
      if (auto again = weak.lock()) q.wheel_timer = app_.after(kWheelRest - since, [again](App& a) { (*again)(a); });
      return;
    }
    q.wheel_hold = false;
    const std::unordered_set<uint64_t> held = hovered_;
    // Raised only around this pass, so a hover listener that asks `hover_after_wheel` learns that
    // its element came under the pointer by scrolling and not by a pointer move.
    q.wheel_rest_pass = true;
    update_hover(true);
    q.wheel_rest_pass = false;
    if (held != hovered_) refresh_frame();
  };
  p.wheel_timer = app_.after(kWheelRest, [rest](App& a) { (*rest)(a); });
}

bool hover_after_wheel(const Window& w) { return pacing(&w).wheel_rest_pass; }
bool hover_held_by_wheel(const Window& w) { return pacing(&w).wheel_hold; }

}  // namespace gui
