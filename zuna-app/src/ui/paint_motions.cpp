/*
 * Draws looping motions so that a step repaints as little as it can. The canvas paints its box,
 * runs the callback over it, and then either registers what it painted as a motion or falls back
 * to frames that render its view. The fade gets a view of its own, found by id in state held per
 * app and replaced when its look changes.
 */
#include "zuna-app/src/ui/paint_motions.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "gui/src/paint_motion.hpp"
#include "gui/src/paint_pacing.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/keyed_views.hpp"

namespace zuna::ui {

namespace {

class MotionCanvas final : public gui::Element {
 public:
  MotionCanvas(gui::Div box, MotionPaint paint) : box_(std::move(box)), paint_(std::move(paint)) {}

  gui::LayoutId request_layout(gui::Window& w) override { return lid_ = box_->request_layout(w); }

  void prepaint(gui::Window& w, gui::Point origin) override {
    box_->prepaint(w, origin);
    bounds_ = w.layout_engine().bounds(lid_).offset(origin);
    visible_ = w.in_view(bounds_);
  }

  void paint(gui::Window& w) override {
    // Taken before anything is painted: a difference afterwards shows that the box or the callback
    // painted a view or asked for a frame.
    const size_t first = w.scene().size(), requests = gui::paint_request_count(w);
    const uint64_t views = gui::views_painted(w);
    box_->paint(w);
    const std::optional<gui::Duration> next = paint_(bounds_, w);
    if (!next || gui::detail::motion_frame(&w).running > 0) return;
    if (gui::paint_request_count(w) != requests || gui::views_painted(w) != views) {
      // Its content cannot be painted again on its own: its views render for each step.
      w.note_uncacheable();
      // Out of view it asks for no frame, so a hidden canvas does not keep the window drawing.
      if (visible_) gui::request_animation_frame(w, *next);
      return;
    }
    gui::note_paint_motion(w, this, first, visible_, *next);
  }

 private:
  gui::AnyElement box_;
  MotionPaint paint_;
  gui::LayoutId lid_ = 0;
  gui::Bounds bounds_;
  bool visible_ = false;
};

struct PulseView {
  std::string id;
  uint64_t look = 0;
  // Called again at each render, so what it captures must outlive the pulse_view call.
  std::function<gui::AnyElement()> content;
  gui::Pulse pulse;
  KeyedViews<PulseView>::Stamp stamp;

  gui::AnyElement render(gui::Window& w, gui::Context<PulseView>& cx) {
    KeyedViews<PulseView>::placed(stamp, cx.app());
    // Rendered with each frame the window builds, so the views around it are kept around it.
    w.note_uncacheable();
    return gui::pulse(content(), id, pulse);
  }
};

struct PulseViews {
  KeyedViews<PulseView> views;
};

}  // namespace

size_t pulse_view_count() { return app_state<PulseViews>().views.size(); }

gui::AnyElement motion_canvas(gui::Div box, MotionPaint paint) {
  return gui::AnyElement(MotionCanvas(std::move(box), std::move(paint)));
}

gui::AnyElement pulse_view(const std::string& id, uint64_t look, std::function<gui::AnyElement()> content,
                           gui::Pulse pulse) {
  gui::App* app = gui::App::current();
  // With no app there is nowhere to keep a view, so the fade is built in place.
  if (!app) return gui::pulse(content(), id, std::move(pulse));
  auto view = app_state<PulseViews>().views.get(
      *app, id,
      [&](KeyedViews<PulseView>::Stamp stamp) {
        // Content and pulse are moved out here, so this callback can serve one creation per call.
        return app->new_entity<PulseView>(PulseView{id, look, std::move(content), std::move(pulse), std::move(stamp)});
      },
      [&](const PulseView& v) { return v.look == look; });
  return gui::AnyElement(gui::view(view));
}

void paint_faded_dot(gui::Window& w, gui::Bounds b, gui::Hsla fill, float opacity) {
  // The layer even at full opacity: every step paints as many primitives, or a kept view
  // around it would be dropped at the steps that reach 1.
  w.push_opacity(opacity);
  gui::QuadPrim q;
  q.bounds = b;
  // The oversized radius is cut to what the box can hold, which rounds its ends fully.
  q.radii = gui::Corners::all(9999).clamped(b.size);
  q.fill = gui::Fill{fill, std::nullopt};
  w.paint_quad(std::move(q));
  w.pop_opacity();
}

float cosine_fade(float phase, float depth) {
  // With depth 0.6, phase 0 gives 1, phase 0.25 gives 0.7 and phase 0.5 gives 0.4.
  return 1.f - depth * (0.5f - 0.5f * std::cos(2.f * std::numbers::pi_v<float> * phase));
}

}  // namespace zuna::ui
