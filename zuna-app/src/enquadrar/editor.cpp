/*
 * Builds the framing editor's elements and the ready-made parameters for each place that opens it.
 * Nothing here stores a framing: each render draws the one in the parameters, and the handlers
 * carry a copy of it to compute the next. Dragging goes through start_drag, drag_move and
 * finish_drag, while keys and buttons apply a final framing directly. The change then returns as a
 * notify on Core, and the next render must be given the new framing for the handlers to build on
 * it.
 */
#include "zuna-app/src/enquadrar/editor.hpp"

#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"

namespace zuna::enquadrar {
namespace {

constexpr gui::Hsla kIdle{0.125f, 0.04396f, 0.64314f, 1};
constexpr gui::Hsla kNearWhite{0.125f, 0.14286f, 0.9451f, 1};
constexpr gui::Hsla kRaised{0.16667f, 0.03226f, 0.12157f, 1};

// Kept for the thread's life, so a box keeps its focus across renders.
gui::FocusHandle& focus_for(const std::string& key) {
  // Keyed by crop_key, so two editors of the same target share one handle. Later insertions into
  // the map do not invalidate the returned reference.
  thread_local std::unordered_map<std::string, gui::FocusHandle> handles;
  return handles[key];
}

// Falls back to Portuguese when the CoreHandle global is not set.
bool english_of(gui::App& app) {
  if (!app.has_global<CoreHandle>()) return false;
  return app.global<CoreHandle>().core.read(app).store->english;
}

std::string pick(bool en, const char* pt, const char* eng) { return en ? eng : pt; }

// A negative radius becomes half the shorter side: 72 x 72 with -1 gives 36, while 56 x 56 with 16
// keeps 16.
gui::Corners radii_of(float w, float h, float radius_or_circle) {
  return gui::Corners::all(radius_or_circle < 0 ? std::min(w, h) / 2 : radius_or_circle);
}

}  // namespace

gui::Size picture_size(const gui::ImageSource& picture) {
  // Both the variant's kind and the pointer are tested, so a null image takes the fallback size as
  // well.
  if (auto* d = std::get_if<std::shared_ptr<gui::ImageData>>(&picture); d && *d) return (*d)->size();
  return {1280, 720};
}

// The arrows move the picture, as a drag does: "left" raises x because x marks the point of the
// picture being shown. From 0.5 it goes to 0.52, or to 0.6 with shift. Shift does not change the
// zoom step.
std::optional<Framing> key_framing(Framing f, std::string_view key, bool shift) {
  const float step = shift ? 0.1f : 0.02f;
  if (key == "left") {
    f.x += step;
  } else if (key == "right") {
    f.x -= step;
  } else if (key == "up") {
    f.y += step;
  } else if (key == "down") {
    // "=" is accepted too, since on many keyboards it is the "+" key without shift.
    f.y -= step;
  } else if (key == "+" || key == "=") {
    f.z += 0.1f;
  } else if (key == "-") {
    f.z -= 0.1f;
  } else if (key == "0") {
    f = Framing{0.5f, 0.5f, 1};
  } else {
    return std::nullopt;
  }
  // Clamped once for all keys: x at 0.98 with a shifted "left" reaches 1.08 and comes back as 1.
  return clamped(f);
}

// Rounded, not cut: 2.3 as a float lies just under 2.3 and would otherwise read 229%.
std::string zoom_label(float z) { return fmt::format("{}%", std::lround(double(z) * 100)); }

gui::AnyElement FramingEditor(gui::App& app, const EditorParams& p) {
  const bool en = english_of(app);
  const std::string key = crop_key(p.target);
  // Half the shorter side makes the circle, so a 150 x 150 box gets 75.
  const float box_r = p.circle ? std::min(p.box_width, p.box_height) / 2 : 14;
  const gui::Size pic = picture_size(p.picture);
  const gui::Size box{p.box_width, p.box_height};
  gui::FocusHandle& focus = focus_for(key);
  // Copies for the handlers, which run after this call has returned and `p` may be gone.
  const FramingTarget target = p.target;
  const Framing framing = p.framing;

  auto photo = gui::div().id("fr-" + key).relative().w(p.box_width).h(p.box_height).rounded(box_r).overflow_hidden()
                   .bg(kRaised).track_focus(focus)
                   .cursor(dragging(target) ? gui::Cursor::ClosedHand : gui::Cursor::OpenHand)
                   .child(ui::framed_image(p.picture, framing, gui::Corners::all(box_r), 1))
                   .on_mouse_down(gui::MouseButton::Left,
                                  [target, framing, pic, box, focus](const gui::MouseDownEvent& e, gui::Window& w, gui::App&) {
                                    // Key presses reach the box only while it has focus, so a
                                    // click on the photo also turns the arrow keys on.
                                    focus.focus(w);
                                    start_drag(target, e.position, pic, box, framing);
                                    w.stop_propagation();
                                    // The cursor is chosen from dragging() at render time, and
                                    // start_drag does not notify Core, so the redraw is asked for
                                    // here.
                                    w.refresh();
                                  })
                   .on_mouse_move([target](const gui::MouseMoveEvent& e, gui::Window&, gui::App& a) {
                     if (e.pressed_button == gui::MouseButton::Left) drag_move(a, target, e.position);
                   })
                   .on_mouse_up(gui::MouseButton::Left, [target](const gui::MouseUpEvent&, gui::Window& w, gui::App& a) {
                     finish_drag(a, target);
                     // finish_drag notifies Core only if the framing changed; after a plain click
                     // this refresh is what brings the open hand back.
                     w.refresh();
                   })
                   .on_mouse_up_out([target](const gui::MouseUpEvent& e, gui::Window& w, gui::App& a) {
                     // This handler gets releases of any button outside the box. Without it, a
                     // drag that leaves the box would stay open after the release.
                     if (e.button != gui::MouseButton::Left) return;
                     finish_drag(a, target);
                     w.refresh();
                   })
                   .on_key_down([target, framing](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
                     auto f = key_framing(framing, e.keystroke.key, e.keystroke.modifiers.shift);
                     // Keys the editor does not use keep propagating to other handlers.
                     if (!f) return;
                     w.stop_propagation();
                     apply_framing_result(a, target, *f, true);
                   });
  photo = ui::tooltip(std::move(photo), p.title);

  auto previews = gui::div().flex_row().gap(12).items_end();
  for (const auto& pv : p.previews) {
    // Each preview draws the same framing in its own shape, so one change can be judged at every
    // size.
    const gui::Corners r = radii_of(pv.width, pv.height, pv.radius);
    previews.child(gui::div().flex_col().gap(4).items_center()
                       .child(gui::div().relative().w(pv.width).h(pv.height).overflow_hidden().rounded(r.top_left).bg(kRaised)
                                  .child(ui::framed_image(p.picture, framing, r, 1)))
                       .child(gui::div().text_size(11).text_color(kIdle).child(pv.label)));
  }

  // Makes a click handler for one step, counted from the framing of this render: 3.9 plus 0.2 is
  // clamped to 4.
  auto zoom_by = [target, framing](float dz) {
    return [target, framing, dz](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      Framing f = framing;
      f.z += dz;
      apply_framing_result(a, target, clamped(f), true);
    };
  };
  auto out = ui::icon_button(fmt::format("fr-{}-{}", "out", key), "zoom-out", kNearWhite, 16).on_click(zoom_by(-0.2f));
  // The small tolerance absorbs float rounding from repeated steps. The button is only dimmed at
  // the limit; its handler stays, and the clamp holds the zoom at 1.
  if (framing.z <= 1.001f) out.opacity(0.4f);
  auto in = ui::icon_button(fmt::format("fr-{}-{}", "in", key), "zoom-in", kNearWhite, 16).on_click(zoom_by(0.2f));
  if (framing.z >= 3.999f) in.opacity(0.4f);
  auto reset = ui::button("fr-reset-" + key, ui::ButtonKind::Outline, pick(en, "Centralizar", "Reset")).h(30)
                   .on_click([target](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     apply_framing_result(a, target, Framing{0.5f, 0.5f, 1}, true);
                   });
  // Dimmed when all three values are already at what the button would set.
  if (std::fabs(framing.x - 0.5f) < 0.001f && std::fabs(framing.y - 0.5f) < 0.001f && std::fabs(framing.z - 1) < 0.001f)
    reset.opacity(0.5f);
  auto zoom_row = gui::div().flex_row().items_center().gap(8)
                      .child(ui::tooltip(std::move(out), pick(en, "Afastar", "Zoom out")))
                      .child(gui::div().id("fr-zoom-" + key).w(46).text_size(13).text_color(kNearWhite).text_center()
                                 .child(zoom_label(framing.z)))
                      .child(ui::tooltip(std::move(in), pick(en, "Aproximar", "Zoom in")))
                      .child(std::move(reset));
  // At least 300 wide, so the text under a 150 box does not wrap into a narrow column.
  auto help = gui::div().text_size(12.5f).text_color(kIdle).max_w(std::max(p.box_width, 300.0f))
                  .child(pick(en,
                              "Arraste a foto para escolher o que aparece. Com a foto selecionada, as setas movem, + e "
                              "\u2212 aproximam e afastam, 0 volta ao centro.",
                              "Drag the photo to choose what shows. With the photo selected, arrow keys move it, + and "
                              "\u2212 zoom, 0 resets it."));
  return gui::div().flex_col().gap(10).child(std::move(photo)).child(std::move(previews)).child(std::move(zoom_row))
      .child(std::move(help));
}

// The 300 x 95 box and the 190 x 60 preview have almost the same proportions, about 3.16 and 3.17,
// so both show nearly the same part of the picture.
EditorParams profile_cover_editor(gui::ImageSource picture, Framing framing, bool en) {
  return {MyCover{}, std::move(picture), framing, 300, 95, false,
          pick(en, "Enquadramento da capa do perfil", "Profile cover framing"),
          {{pick(en, "No perfil", "On your profile"), 190, 60, 10}}};
}
EditorParams profile_photo_editor(gui::ImageSource picture, Framing framing, bool en) {
  return {MyPhoto{}, std::move(picture), framing, 150, 150, true, pick(en, "Enquadramento da foto", "Photo framing"),
          {{pick(en, "No perfil", "On your profile"), 72, 72, -1}, {pick(en, "Nas conversas", "In chats"), 40, 40, -1}}};
}
// Edited in a circle although the rail preview is a rounded square, so the corners seen on the
// rail are hidden in the main box.
EditorParams community_icon_editor(std::string id, gui::ImageSource picture, Framing framing, bool en) {
  return {CommunityIcon{std::move(id)}, std::move(picture), framing, 150, 150, true,
          pick(en, "Enquadramento do ícone", "Icon framing"),
          {{pick(en, "No trilho", "On the rail"), 56, 56, 16}, {pick(en, "Nas conversas", "In chats"), 32, 32, -1}}};
}
// The previews come from the caller, unlike in the other three.
EditorParams community_cover_editor(std::string id, gui::ImageSource picture, Framing framing, bool en,
                                    std::vector<Preview> previews) {
  return {CommunityCover{std::move(id)}, std::move(picture), framing, 300, 170, false,
          pick(en, "Enquadramento da capa", "Cover framing"), std::move(previews)};
}

}  // namespace zuna::enquadrar
