/*
 * Turns pointer travel into framings, keeps the open editor and the drag in progress for this
 * thread, and passes each framing to the store. A drag starts with start_drag, applies every move
 * locally through drag_move, and ends in finish_drag, which applies the last framing once more
 * with sending on. Targets are compared by their crop_key text throughout.
 */
#include "zuna-app/src/enquadrar/enquadrar.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-app/src/core.hpp"

namespace zuna::enquadrar {
namespace {

thread_local std::optional<std::string> t_active;
thread_local std::optional<FramingDrag> t_drag;

// std::clamp would return NaN unchanged, so NaN is turned into the lower bound first.
float clamp_nan(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

bool differs(const Framing& a, const Framing& b) {
  // An unordered comparison counts as a change.
  return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

}  // namespace

// The prefix keeps targets with the same id apart: community 42 gives "capa-42" for its cover and
// "icone-42" for its icon.
std::string crop_key(const FramingTarget& t) {
  struct V {
    std::string operator()(const CommunityCover& c) const { return "capa-" + c.id; }
    std::string operator()(const CommunityIcon& c) const { return "icone-" + c.id; }
    std::string operator()(const MyPhoto&) const { return "minha-foto"; }
    std::string operator()(const MyCover&) const { return "minha-capa"; }
    std::string operator()(const AppImage& a) const { return "app-" + a.app_id + "-" + a.media_key; }
  };
  return std::visit(V{}, t);
}

void set_active_target(const FramingTarget& target) {
  std::string key = crop_key(target);
  if (t_active && *t_active == key) {
    t_active.reset();
  } else {
    t_active = std::move(key);
  }
}

bool is_active_target(const FramingTarget& target) { return t_active && *t_active == crop_key(target); }
std::optional<std::string> active_target_key() { return t_active; }
void clear_for_tests() {
  t_active.reset();
  t_drag.reset();
}

std::optional<FramingDrag> current_drag() { return t_drag; }
bool dragging(const FramingTarget& target) { return t_drag && crop_key(t_drag->target) == crop_key(target); }

AppMediaApply& app_media_apply() {
  static AppMediaApply hook;
  return hook;
}

Framing clamped(Framing f) {
  return {clamp_nan(f.x, 0, 1), clamp_nan(f.y, 0, 1), clamp_nan(f.z, 1, 4)};
}

void apply_to_store(Store& store, const FramingTarget& target, Framing f, bool send) {
  struct V {
    Store& s;
    Framing f;
    bool send;
    // The flag's sense differs between the two store calls: true means the icon for a community,
    // but the cover for a profile.
    void operator()(const CommunityCover& c) const { s.set_community_framing(c.id, false, f, send); }
    void operator()(const CommunityIcon& c) const { s.set_community_framing(c.id, true, f, send); }
    void operator()(const MyPhoto&) const { s.apply_profile_frames(false, f, send); }
    void operator()(const MyCover&) const { s.apply_profile_frames(true, f, send); }
    void operator()(const AppImage& a) const {
      if (auto& hook = app_media_apply()) hook(s, a.app_id, a.media_key, f, send);
    }
  };
  std::visit(V{store, f, send}, target);
}

void apply_framing_result(gui::App& app, const FramingTarget& target, Framing framing, bool send) {
  if (!app.has_global<CoreHandle>()) return;
  app.global<CoreHandle>().core.update(app, [&](Core& core, gui::Context<Core>& cx) {
    apply_to_store(*core.store, target, framing, send);
    cx.notify();
  });
}

// Measured from the press, not the previous move, so rounding does not build up. With a drawn
// width of 400, moving 100 to the right takes x from 0.5 to 0.25.
Framing drag_framing(const FramingDrag& d, gui::Point pointer) {
  const auto rect = d.start.crop_rect(d.picture.width, d.picture.height, d.box.width, d.box.height, 1);
  const float dx = pointer.x - d.press.x, dy = pointer.y - d.press.y;
  Framing f;
  // The floor of 1 avoids dividing by zero when the drawn picture has no width.
  f.x = clamp_nan(d.start.x - dx / std::max(rect.width, 1.0f), 0, 1);
  f.y = clamp_nan(d.start.y - dy / std::max(rect.height, 1.0f), 0, 1);
  f.z = clamp_nan(d.start.z, 1, 4);
  return f;
}

void start_drag(FramingTarget target, gui::Point press, gui::Size picture, gui::Size box, Framing current) {
  // `current` begins equal to `start`, so a release without a move sends nothing.
  t_drag = FramingDrag{std::move(target), press, picture, box, current, current};
}

bool drag_move(gui::App& app, const FramingTarget& target, gui::Point pointer) {
  if (!dragging(target)) return false;
  const Framing f = drag_framing(*t_drag, pointer);
  t_drag->current = f;
  apply_framing_result(app, target, f, false);
  return true;
}

void finish_drag(gui::App& app, const FramingTarget& target) {
  if (!dragging(target)) return;
  const FramingDrag d = std::move(*t_drag);
  // Moving the value out leaves the optional engaged, so it must be reset. Doing so before the
  // apply means the update and its redraw find no drag.
  t_drag.reset();
  // A drag brought back to its start sends nothing; the last move already restored the store's
  // framing.
  if (differs(d.current, d.start)) apply_framing_result(app, target, d.current, true);
}

}  // namespace zuna::enquadrar
