/*
 * Builds glass cards, blurred backdrops, ring shapes for rectangle corners and the panel shown
 * during a file drag. glass_card adds a wash and padding to glass_surface, and paint_corner_rings
 * fills the geometry that corner_rings_path computes. The drop panel combines a backdrop blur, a
 * dashed frame and an invisible layer that watches for the drag leaving.
 */
#include "zuna-app/src/ui/still_canvas.hpp"
#include "zuna-app/src/ui/surfaces.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {

using gui::px;

namespace {

// An empty layer that, while painted, asks its window to redraw when a desktop file drag leaves
// it: nothing else marks the window then, and the closing drop zone must get its next frame.
// The listener lives in the element's state, so it goes with the first frame that no longer
// paints the layer.
class DragLeaveRedraw final : public gui::Element {
 public:
  gui::LayoutId request_layout(gui::Window& w) override {
    // Entering and leaving at once obtains an id without nesting anything under it. paint needs
    // that id to find its hook, so layout must come first.
    gid_ = w.enter_element(nullptr);
    w.exit_element();
    return w.layout_engine().add(style_, {});  // the engine keeps a pointer to the style
  }
  void prepaint(gui::Window&, gui::Point) override {}
  void paint(gui::Window& w) override {
    auto& hook = w.element_state<Hook>(gid_);
    // Painting repeats, so an existing subscription is kept and not registered again on later
    // frames.
    if (hook.sub) return;
    hook.sub = std::make_shared<gui::Subscription>(
        w.on_external_drag([](const gui::ExternalDragEvent& e, gui::Window& win, gui::App&) {
          if (e.kind == gui::ExternalDragEvent::Leave) win.refresh();
        }));
  }

 private:
  struct Hook {
    std::shared_ptr<gui::Subscription> sub;
  };
  // Held as a member so the pointer kept by the layout engine outlives the call. Absolute
  // positioning stops this empty layer from taking room among its siblings.
  gui::Style style_ = [] {
    gui::Style s;
    s.position = gui::Position::Absolute;
    return s;
  }();
  uint64_t gid_ = 0;
};

}  // namespace

gui::Div glass_surface(gui::Div d) {
  d.bg(gui::hsla(0.0833333f, 0.05f, 0.0784314f, 0.72f))
      .border_1()
      .border_color(white_a(0.14f))
      .shadow({black_a(0.38f), {0, 24}, 64, 0})
      .shadow({black_a(0.20f), {0, 2}, 6, 0})
      .shadow({white_a(0.08f), {0, 1}, 0, 0, true});
  return d;
}

GlassCard glass_card(gui::AnyElement child) {
  auto card = glass_surface(gui::div().relative().rounded(18))
                  .child(gui::div().absolute().top(px(0)).left(px(0)).size_full().rounded(18).bg(white_a(0.04f)))
                  .child(gui::div().relative().p(px(28)).child(std::move(child)));
  // The returned 18 and 28 repeat the radius and padding set above, so each pair has to change
  // together.
  return {std::move(card), 18, 28};
}

// Fills its parent and blurs what lies beneath. The canvas needs some prepaint state, so a dummy
// int is returned; a blur of 0 paints nothing.
gui::AnyElement backdrop_blur(gui::Corners radii, float blur) {
  // The blur is worked out from what lies under it when the frame is drawn: the view around it
  // may be kept.
  auto c = still_canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                       [radii, blur](gui::Bounds b, int&, gui::Window& w, gui::App&) {
                         if (blur > 0) w.paint_backdrop_blur({b, radii, blur});
                       });
  return std::move(c).absolute().top(px(0)).left(px(0)).size_full();
}

// Adds one closed band per flagged corner, between arcs of radius r and R around a point 16 px in
// from both edges. Each is computed for the top left and then mirrored.
QPainterPath corner_rings_path(gui::Bounds b, CornerFlags f, float r, float R) {
  QPainterPath path;
  float w = b.size.width, h = b.size.height;
  // A negative size would give clamp an upper bound below its lower one, which is undefined.
  if (w < 0 || h < 0) return path;
  const bool flags[4] = {f.top_left, f.top_right, f.bottom_right, f.bottom_left};
  for (int corner = 0; corner < 4; ++corner) {
    if (!flags[corner]) continue;
    QPolygonF poly;
    auto add = [&](float radius, int j) {
      // j from 0 to 12 sweeps a quarter turn from left to top in steps of 7.5 degrees. At j = 6 a
      // radius of 16 lands at 16 - 11.31 = 4.69 on both axes.
      double a = std::numbers::pi * (1 + j / 24.0);
      float x = std::clamp(float(16 + radius * std::cos(a)), 0.f, w);
      float y = std::clamp(float(16 + radius * std::sin(a)), 0.f, h);
      // Mirroring follows the clamp, so it stays within the rectangle: at width 100, x = 4.69
      // becomes 95.31.
      if (corner == 1 || corner == 2) x = w - x;
      if (corner == 2 || corner == 3) y = h - y;
      poly << QPointF(b.origin.x + x, b.origin.y + y);
    };
    for (int j = 0; j <= 12; ++j) add(R, j);
    // The second arc runs backwards so the outline returns along the band without crossing itself.
    for (int j = 12; j >= 0; --j) add(r, j);
    poly << poly.first();
    path.addPolygon(poly);
    path.closeSubpath();
  }
  return path;
}

void paint_corner_rings(gui::Window& w, gui::Bounds b, CornerFlags f, gui::Hsla color, float r, float R) {
  QPainterPath p = corner_rings_path(b, f, r, R);
  if (!p.isEmpty()) w.paint_path({p, color, std::nullopt});
}

// t fades the whole panel and scales its blur together: 0.5 gives half opacity and a blur of 9.
// inset moves the dashed frame in from the edges, while offset shifts only the column inside it.
gui::Div drop_zone_panel(bool accepting, std::string title, std::string subtitle, float t, float inset,
                         float offset) {
  auto circle = gui::div().size(px(64)).rounded_full().flex().items_center().justify_center();
  if (accepting) circle.bg(lime).shadow({lime.alpha(0.30f), {0, 10}, 36, 0}).child(icon("image-up", on_lime, 28));
  else circle.bg(white_a(0.08f)).border_1().border_color(white_a(0.14f)).child(icon("ban", text_muted, 28));
  auto column = gui::div().relative().top(px(offset)).flex_col().items_center().gap(px(14)).max_w(px(520)).px(px(24))
                    .child(std::move(circle))
                    .child(gui::div().text_size(22).line_height(28).font_weight(600).text_color(text_primary)
                               .text_center().child(std::move(title)))
                    .child(gui::div().text_size(14).line_height(20).text_color(text_muted).text_center()
                               .child(std::move(subtitle)));
  auto frame = gui::div().absolute().inset(px(inset)).rounded(24).border(2).border_dashed().flex().items_center()
                   .justify_center().child(std::move(column));
  if (accepting) frame.border_color(lime.alpha(0.60f)).bg(lime.alpha(0.035f));
  else frame.border_color(white_a(0.18f));
  return gui::div().absolute().inset(px(0)).opacity(t).bg(gui::hsla(0.6666667f, 0.0434783f, 0.045098f, 0.58f))
      .child(backdrop_blur(gui::Corners::all(0), 18 * t))
      .child(std::move(frame))
      .child(DragLeaveRedraw());
}

}  // namespace zuna::ui
