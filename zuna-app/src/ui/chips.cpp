#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/tip_views.hpp"

#include <cmath>

#include "gui/src/animation.hpp"
#include "gui/src/paint_pacing.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::ui {

using gui::px;
using gui::StyleEdit;

namespace {
std::optional<std::string>& last_tip() {
  thread_local std::optional<std::string> t;
  return t;
}
}  // namespace

std::optional<std::string> last_tooltip() { return last_tip(); }

gui::AnyElement tip_element(std::string text, TipForm form) {
  auto box = gui::div().id("ui-tip-box").px(px(10)).py(px(6)).rounded(9).bg(gui::Hsla{0.66667f, 0.04762f, 0.95882f, 1})
                 .font_family("Geist").text_size(12).font_weight(600)
                 .text_color(gui::Hsla{0.16667f, 0.04f, 0.04902f, 1});
  if (form == TipForm::Plain) return gui::div().id("ui-tip").child(std::move(box).whitespace_nowrap().child(std::move(text)));
  box.relative().max_w(px(280)).line_height(15.6f).shadow({black_a(0.45f), {0, 10}, 30, 0}).child(std::move(text));
  return gui::div().id("ui-tip").child(gui::with_animation(
      std::move(box), "tip-in", gui::Animation{std::chrono::milliseconds(160), false, gui::cubic_bezier(0.16f, 1, 0.3f, 1)},
      [](gui::Div d, float t) {
        d.opacity(t).top(px((1 - t) * 4));
        return d;
      }));
}

gui::AnyElement TipView::render(gui::Window&, gui::Context<TipView>&) { return tip_element(text, TipForm::Rich); }

gui::Div tooltip_owned(gui::Div element, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  return std::move(element).tooltip([shared](gui::Window&, gui::App& app) {
    last_tip() = *shared;
    return gui::AnyView(app.new_entity<TipView>(TipView{*shared}));
  });
}

gui::Div tooltip(gui::Div element, std::string_view text) { return tooltip_owned(std::move(element), std::string(text)); }

gui::Div menu_item(std::string key, std::string_view icon_name, std::string label) {
  std::string group = "pmb-" + key;
  return gui::div().id(key).group(group).w_full().flex_row().items_center().gap(px(8)).px(px(10)).py(px(8))
      .rounded(10).text_size(13).text_color(text_muted).cursor_pointer()
      .hover([](StyleEdit& s) { s.text_color(text_primary).bg(switch_track_off); })
      .child(icon(icon_name, text_muted, 15).group_hover(group, [](StyleEdit& s) { s.text_color(text_primary); }))
      .child(std::move(label));
}

gui::Div round_control_button(std::string id, uint8_t kind, gui::AnyElement content, std::string tip) {
  auto d = gui::div().id(std::move(id)).size(px(46)).relative().rounded_full().flex().items_center()
               .justify_center().cursor_pointer().flex_none();
  if (kind == 1) d.bg(danger.alpha(0.20f));
  if (kind == 2) d.bg(paper);
  d.hover([kind](StyleEdit& s) {
    s.top(px(-1));
    if (kind == 0) s.bg(white_a(0.10f));
  });
  d.active([](StyleEdit& s) { s.size(px(41.4f)).m(px(2.3f)); });
  return tooltip_owned(std::move(d).child(std::move(content)), std::move(tip));
}

gui::Div profile_badge(std::string_view kind, bool en, bool compact, std::string id) {
  struct Badge {
    std::string_view kind, icon, label_pt, label_en, desc_pt, desc_en;
  };
  static constexpr Badge kBadges[] = {
      {"early", "flag", "Desde o começo", "Early member", "Entrou na Fanu antes de março de 2027.",
       "Joined Fanu before March 2027."},
      {"host", "calendar", "Organiza eventos", "Event host", "Organizou um evento que aconteceu.",
       "Hosted an event that took place."},
      {"founder", "crown", "Fundou comunidade", "Community founder", "Criou uma comunidade com 3 membros ou mais.",
       "Created a community with 3 or more members."},
      {"regular", "headphones", "10 h em calls", "10 h in calls", "Passou 10 horas em calls com outras pessoas.",
       "Spent 10 hours in calls with other people."},
  };
  const Badge* b = nullptr;
  for (const auto& x : kBadges)
    if (x.kind == kind) b = &x;
  if (!b) return gui::div().hidden();
  std::string label(en ? b->label_en : b->label_pt), desc(en ? b->desc_en : b->desc_pt);
  if (compact)
    return tooltip_owned(gui::div().id(std::move(id)).size(px(18)).rounded(5).bg(lime.alpha(0.12f)).flex()
                             .items_center().justify_center().flex_none().child(icon(b->icon, lime, 11)),
                         std::move(label));
  auto d = gui::div().id(std::move(id)).h(px(28)).px(px(10)).gap(px(6)).rounded(999).bg(lime.alpha(0.10f))
               .border_1().border_color(lime.alpha(0.22f)).text_size(12.5f).font_weight(500)
               .text_color(text_primary).flex_row().items_center().flex_none();
  if (kind != "early") d.child(icon(b->icon, lime, 13));
  return tooltip_owned(std::move(d).child(std::move(label)), std::move(desc));
}

gui::Div pill(std::string text, bool hi) {
  return gui::div().px(px(9)).py(px(3)).rounded_full().text_size(11.5f).line_height(15).font_weight(500)
      .flex_none().border_1().bg(hi ? lime.alpha(0.14f) : white_a(0.06f)).text_color(hi ? lime : text_muted)
      .border_color(hi ? lime.alpha(0.40f) : white_a(0.10f)).child(std::move(text));
}

gui::Div choice_chip(std::string id, std::string label, bool selected) {
  auto d = gui::div().id(std::move(id)).h(px(32)).px(px(12)).rounded(9).flex_row().items_center().gap(px(6))
               .text_size(13).cursor_pointer().flex_none();
  if (selected) d.bg(paper).text_color(on_paper).font_weight(600);
  else
    d.bg(field_fill).border_1().border_color(white_a(0.06f)).text_color(text_muted)
        .hover([](StyleEdit& s) { s.text_color(text_primary); });
  return std::move(d).child(std::move(label));
}

gui::Div chip(std::string id, std::string label, bool selected) {
  auto d = gui::div().id(std::move(id)).h(px(32)).px(px(12)).rounded_full().flex_row().items_center().gap(px(6))
               .text_size(12.5f).cursor_pointer().flex_none().border_1();
  if (selected) d.bg(paper).border_color(paper).text_color(on_paper).font_weight(500);
  else
    d.bg(white_a(0.04f)).border_color(white_a(0.10f)).text_color(text_muted)
        .hover([](StyleEdit& s) { s.bg(white_a(0.08f)).text_color(text_primary); });
  return std::move(d).child(std::move(label));
}

gui::Div people_limit_pill(std::string id, uint32_t limit, bool en) {
  std::string value = limit == 0 ? std::string(texts::MainTexts::for_language(en).no_limit) : std::to_string(limit);
  return tooltip(gui::div().id(std::move(id)).h(px(28)).px(px(10)).rounded(999).border_1()
                     .border_color(white_a(0.10f)).flex_row().items_center().gap(px(6)).text_size(12.5f)
                     .text_color(text_muted).cursor_pointer().flex_none()
                     .hover([](StyleEdit& s) { s.bg(icon_hover_fill); })
                     .child(icon("users", text_muted, 13)).child(std::move(value)),
                 texts::MainTexts::for_language(en).people_limit);
}

gui::Div square_icon_button(std::string id, std::string_view icon_name, bool active) {
  auto d = gui::div().id(std::move(id)).size(px(40)).rounded(12).border_1().border_color(white_a(0.10f)).flex()
               .items_center().justify_center().cursor_pointer().flex_none()
               .hover([](StyleEdit& s) { s.bg(hover_fill); });
  if (active) d.bg(hover_fill);
  return std::move(d).child(icon(icon_name, text_primary, 16));
}

std::vector<gui::AnyElement> topic_tags(const std::vector<std::string>& topics) {
  std::vector<gui::AnyElement> out;
  for (const auto& t : topics)
    out.push_back(gui::div().h(px(26)).px(px(10)).rounded_full().bg(white_a(0.06f)).border_1()
                      .border_color(white_a(0.10f)).flex().items_center().text_size(12.5f).text_color(text_muted)
                      .child(t));
  return out;
}

std::vector<gui::AnyElement> color_tags(const std::vector<std::pair<std::string, uint32_t>>& tags) {
  std::vector<gui::AnyElement> out;
  for (const auto& [name, rgb] : tags)
    out.push_back(gui::div().h(px(22)).px(px(7)).gap(px(5)).rounded_full().bg(white_a(0.05f)).flex_row()
                      .items_center().text_size(11.5f).text_color(text_muted).flex_none()
                      .child(gui::div().size(px(7)).rounded_full().bg(packed_rgb(rgb & 0xFFFFFF)))
                      .child(name));
  return out;
}

gui::Div color_swatch(std::string id, std::optional<Rgb8> color, bool selected, std::string_view tip) {
  auto d = gui::div().id(std::move(id)).size(px(22)).rounded_full().cursor_pointer().flex_none()
               .hover([](StyleEdit& s) { s.opacity(0.85f); });
  if (color) d.bg(packed_rgb(uint32_t(color->r) << 16 | uint32_t(color->g) << 8 | color->b));
  else d.bg(field_fill).border_1().border_color(white_a(0.10f));
  if (selected) {
    // Shadows paint in order, so the dark gap ring covers the inner part of the light one.
    d.shadow({text_primary, {0, 0}, 0, 4}).shadow({packed_rgb(0x151514), {0, 0}, 0, 2});
  }
  return tooltip(std::move(d), tip);
}

float typing_bump(float p) {
  if (p < 0.3f) return p / 0.3f;
  if (p < 0.6f) return 1 - (p - 0.3f) / 0.3f;
  return 0;
}

float typing_phase(float clock_phase, unsigned i) {
  float p = clock_phase - 0.15f * float(i);
  p -= std::floor(p);
  return p;
}

namespace {

constexpr uint64_t kTypingPeriodMs = 1200;
constexpr auto kTypingFrame = std::chrono::milliseconds(80);

// A dot's lift at clock phase p, in quarter device pixels (0 at rest, 8 per device pixel of
// scale at the top).
int typing_lift(float clock_phase, unsigned i, float scale) {
  return int(std::lround(8 * typing_bump(typing_phase(clock_phase, i)) * scale));
}

// The share of the clock's period from phase p until dot i's lift next changes: the bump is a
// ramp up, a ramp down and a rest, so this walks its spans rather than sampling the clock.
float typing_next_change(float clock_phase, unsigned i, float scale) {
  const int now = typing_lift(clock_phase, i, scale);
  const float levels = 8 * scale;
  const float p = typing_phase(clock_phase, i);
  // The phase of the dot's own bump where the lift leaves `now`.
  float at;
  if (p < 0.3f && float(now) + 0.5f < levels) {
    at = 0.3f * (float(now) + 0.5f) / levels;
  } else if (p < 0.6f && now > 0) {
    at = now >= levels ? 0.3f + 0.3f * (0.5f / levels) : 0.3f + 0.3f * (1 - (float(now) - 0.5f) / levels);
  } else {
    at = 1 + 0.3f * (0.5f / levels);  // at rest until the next bump lifts it
  }
  return std::max(at - p, 0.f);  // a rounding's width past the edge: the floor decides
}

// When dot i next needs a frame, no sooner than the floor: a lift that changes and changes back
// within the floor (over the top of the bump) needs none then, but at its next change after.
gui::Duration typing_next_frame(float clock_phase, unsigned i, float scale) {
  const float floor = float(std::chrono::duration<double, std::milli>(kTypingFrame).count()) / kTypingPeriodMs;
  float wait = typing_next_change(clock_phase, i, scale);
  if (wait < floor) {
    float q = clock_phase + floor;
    q -= std::floor(q);
    wait = floor;
    if (typing_lift(q, i, scale) == typing_lift(clock_phase, i, scale)) wait += typing_next_change(q, i, scale);
  }
  return std::chrono::duration_cast<gui::Duration>(
      std::chrono::microseconds(int64_t(std::ceil(wait * kTypingPeriodMs * 1000)) + 1000));
}

}  // namespace

// Each dot is a canvas that repaints itself: the bounce changes no layout, so its frames
// re-run only these paints, not the page's render. The lift goes by quarter device pixels and
// the fade follows the lift, so each dot has a few looks, which the renderer keeps, and its
// pixels change only when its lift does: a dot asks for its next frame then (no sooner than
// 80 ms, the ringing card's floor, so the two share frames), and a dot at rest asks for none
// until its next bump.
std::vector<gui::AnyElement> typing_dots(unsigned first, unsigned last) {
  std::vector<gui::AnyElement> out;
  for (unsigned i = first; i < last; ++i) {
    auto dot = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                           [i](gui::Bounds b, int&, gui::Window& w, gui::App&) {
                             const float s = std::max(w.scale_factor(), 0.01f);
                             const float clock = animation_clock("typing-dot-" + std::to_string(i), kTypingPeriodMs);
                             const int lift = typing_lift(clock, i, s);
                             const float v = float(lift) / (8 * s);
                             float a = 0.25f + 0.75f * v;
                             if (a < 1) w.push_opacity(a);
                             gui::Bounds box = b.offset({0, -float(lift) / (4 * s)});
                             w.paint_quad({box, gui::Corners::all(box.size.width / 2).clamped(box.size), gui::Fill{text_muted}, {}, {}, false});
                             if (a < 1) w.pop_opacity();
                             gui::request_paint_frame(w, typing_next_frame(clock, i, s));
                           });
    out.push_back(std::move(dot).size(px(5)).flex_none());
  }
  return out;
}

}  // namespace zuna::ui
