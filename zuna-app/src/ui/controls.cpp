/*
 * Builds the buttons and the on/off switch as styled elements. Both labelled builders share one
 * function, which returns early for the filled and outlined kinds and runs on past its switch for
 * the glass kind. Parts with a colour of their own change on hover through a group named after the
 * button's id. Only the switch has memory: a per-thread table tells when each id last flipped, and
 * that time decides between a settled frame and a running glide.
 */
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon_label_button.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {

using gui::px;
using gui::StyleEdit;

namespace {

// The height, padding, radius and text style set first hold for four kinds; glass sets its own
// over them after the switch. `lead` is an optional icon name with its size, tinted per kind to
// match the label.
gui::Div labeled_button(std::string id, ButtonKind kind, std::optional<std::pair<std::string_view, float>> lead,
                        std::string label) {
  std::string group = "btn-" + id;
  auto d = gui::div().id(id).group(group).flex_row().items_center().justify_center().gap(px(8))
               .flex_none().cursor_pointer().relative()
               .h(px(40)).px(px(18)).rounded(12).text_size(14).font_weight(600);
  switch (kind) {
    case ButtonKind::Primary:
      if (lead) d.child(icon(lead->first, on_lime, lead->second));
      // The hover lift shifts the button through its `top` offset, which works because the base
      // style is `relative`; its neighbours keep their places.
      d.bg(lime).text_color(on_lime).hover([](StyleEdit& s) {
        s.shadow({lime.alpha(0.22f), {0, 8}, 28, 0});
        s.top(px(-1));
      });
      d.on_hover([](bool hovered, gui::Window&, gui::App& app) {
        if (!hovered) return;
        // Plays on entry only. A missing global or an empty `play` means silence, not an error.
        if (auto* s = app.try_global<HoverSound>(); s && s->play) s->play(app, 0);
      });
      return std::move(d).child(std::move(label));
    case ButtonKind::Light:
      if (lead) d.child(icon(lead->first, on_paper, lead->second));
      d.bg(paper).text_color(on_paper).hover([](StyleEdit& s) { s.bg(gui::white());
        s.top(px(-1)); });
      return std::move(d).child(std::move(label));
    case ButtonKind::Outline:
      if (lead) d.child(icon(lead->first, text_primary, lead->second));
      d.text_color(text_primary).border_1().border_color(white_a(0.10f))
          .hover([](StyleEdit& s) { s.bg(hover_fill); });
      return std::move(d).child(std::move(label));
    case ButtonKind::Danger:
      if (lead) d.child(icon(lead->first, danger, lead->second));
      d.bg(danger.alpha(0.12f)).text_color(danger).hover([](StyleEdit& s) { s.bg(danger.alpha(0.20f)); });
      return std::move(d).child(std::move(label));
    case ButtonKind::Glass:
      break;
  }
  // Glass: blurred backdrop at rest, near-opaque paper on hover.
  auto blur = gui::canvas(
      [group](gui::Bounds, gui::Window& w, gui::App&) { return w.group_hovered(group); },
      [](gui::Bounds b, bool& hovered, gui::Window& w, gui::App&) {
        // Once hovered, the near-opaque fill covers the backdrop, so the blur is skipped. The flag
        // is the result of the first callback, which asks about the whole button's group.
        if (!hovered) w.paint_backdrop_blur({b, gui::Corners::all(5), 14});
      });
  // Absolute, so it fills the button without becoming a flex item beside the label; added as the
  // first child, it comes before the icon and text.
  blur.absolute().top(px(0)).left(px(0)).size_full();
  d.h(px(46)).px(px(22)).rounded(6).text_size(13).font_weight(500).letter_spacing(0.04f)
      .bg(glass_fill).border_1().border_color(white_a(0.12f))
      .hover([](StyleEdit& s) { s.bg(paper.alpha(0.92f)); })
      .child(std::move(blur));
  // Icon, label and arrow each set their own colour, so a text colour in the button's hover style
  // would not reach them. The group hover darkens them together with the paper fill.
  if (lead)
    d.child(icon(lead->first, paper, lead->second).group_hover(group, [](StyleEdit& s) { s.text_color(on_paper); }));
  return std::move(d)
      .child(gui::div().text_color(paper).group_hover(group, [](StyleEdit& s) { s.text_color(on_paper); })
                 .child(std::move(label)))
      .child(icon("arrow-right", paper, 16)
                 .group_hover(group, [](StyleEdit& s) { s.text_color(on_paper).ml(px(3)); }));
}

}  // namespace

gui::Div button(std::string id, ButtonKind kind, std::string label) {
  return labeled_button(std::move(id), kind, std::nullopt, std::move(label));
}

gui::Div icon_label_button(std::string id, ButtonKind kind, std::string_view icon_name, float icon_size,
                           std::string label) {
  return labeled_button(std::move(id), kind, std::pair{icon_name, icon_size}, std::move(label));
}

gui::Div icon_button(std::string id, std::string_view icon_name, gui::Hsla color, float size) {
  std::string group = "ib-" + id;
  // Muted and faint icons brighten with their button; any other colour is the caller's choice.
  bool brightens = color == text_muted || color == text_faint;
  auto glyph = icon(icon_name, color, size);
  if (brightens) glyph.group_hover(group, [](StyleEdit& s) { s.text_color(text_primary); });
  return gui::div().id(id).group(group).size(px(32)).flex_none().rounded(10).flex().items_center()
      .justify_center().cursor_pointer().hover([](StyleEdit& s) { s.bg(icon_hover_fill); })
      .child(std::move(glyph));
}

// `dimmed` changes the resting colour only; under the pointer both variants brighten to the same
// primary colour.
gui::Div title_bar_button(std::string id, std::string_view icon_name, bool dimmed) {
  std::string group = "tb-" + id;
  gui::Hsla c = dimmed ? text_faint : text_muted;
  return gui::div().id(id).group(group).size(px(30)).flex_none().rounded(9).flex().items_center()
      .justify_center().cursor_pointer().hover([](StyleEdit& s) { s.bg(hover_fill); })
      .child(icon(icon_name, c, 16).group_hover(group, [](StyleEdit& s) { s.text_color(text_primary); }));
}

// `k` is the knob's place, 0 at the off end and 1 at the on end, so turning off runs it backwards:
// `on` false at t = 0.25 gives k = 0.75 and a left edge of 3 + 13.5 = 16.5 px. The travel of 18 px
// leaves 3 px at either end of the 42 px track. The knob's colour follows `on` at once, without
// blending.
gui::Div switch_frame(bool on, gui::Div layer, float t) {
  float k = on ? t : 1 - t;
  return std::move(layer).bg(mix_colors(lime, switch_track_off, k))
      .child(gui::div().absolute().top(px(3)).left(px(3 + 18 * k)).size(px(18)).rounded_full()
                 .bg(on ? on_lime : paper));
}

namespace {
struct SwitchSeen {
  bool on;
  gui::Instant changed;
};
std::unordered_map<std::string, SwitchSeen>& switch_registry() {
  thread_local std::unordered_map<std::string, SwitchSeen> r;
  return r;
}
}  // namespace

// Compares `on` with the state stored for this id. A difference stamps the flip time, and frames
// within 250 ms of it are animated. Two switches drawn on one thread under the same id would share
// an entry and keep flipping it, so ids must be unique.
gui::Div toggle_switch(std::string id, bool on) {
  const std::string& key = id;
  gui::Instant t = now();
  auto& reg = switch_registry();
  auto it = reg.find(key);
  if (it == reg.end()) {
    // First sight: drawn settled, as if it had changed a second ago.
    gui::Instant before = t.time_since_epoch() >= std::chrono::seconds(1) ? t - std::chrono::seconds(1) : t;
    it = reg.emplace(key, SwitchSeen{on, before}).first;
  } else if (it->second.on != on) {
    it->second = {on, t};
  }
  gui::Instant changed = it->second.changed;
  auto layer = [] { return gui::div().absolute().top(px(0)).left(px(0)).size_full().rounded_full(); };
  gui::AnyElement inner;
  if (t - changed >= std::chrono::milliseconds(250)) {
    inner = switch_frame(on, layer(), 1.0f);
  } else {
    // The flip time is part of the animation's id: frames of one glide share it, while another
    // flip gets a new id and so starts at progress 0.
    std::string anim_id = key + "-sw-" + std::to_string(changed.time_since_epoch().count());
    inner = animated(anim_id, one_shot(std::chrono::milliseconds(250)),
                     [on, layer](float p) { return gui::AnyElement(switch_frame(on, layer(), p)); });
  }
  // `key` refers to `id`, so `id` may be moved from only here, after the last use of `key`.
  return gui::div().id(std::move(id)).relative().w(px(42)).h(px(24)).flex_none().rounded_full()
      .cursor_pointer().child(std::move(inner));
}

}  // namespace zuna::ui
