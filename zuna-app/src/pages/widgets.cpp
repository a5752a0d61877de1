/*
 * Builds the pages' small shared pieces as gui::Div values that the caller places and may style
 * further. No state is kept between calls; what a piece shows comes from its arguments. The
 * frosted pieces put a ui::backdrop_blur child ahead of their content inside a relative parent,
 * and the blur takes its own corner radius, which has to follow the parent's shape. Borders and
 * most light text are white at a fraction of opacity, so the background shows through them.
 */
#include "zuna-app/src/pages/widgets.hpp"

#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"

namespace zuna::pages {

// Presence comes from `online` alone and replaces whatever ui::card_avatar set; a caller that
// wants the card's own state passes card.online, as person_row does.
ui::AvatarSpec card_avatar(const store::UserCard& card, float size, bool online) {
  ui::AvatarSpec spec = ui::card_avatar(card, size);
  spec.presence = online ? ui::Presence::Online : ui::Presence::Offline;
  return spec;
}

gui::Div person_row(const store::UserCard& card, gui::AnyElement trailing) {
  ui::AvatarSpec spec = card_avatar(card, 28, card.online);
  // The row draws no dot, so the presence derived from card.online is replaced here.
  spec.presence = ui::Presence::None;
  auto row = gui::div().flex_row().items_center().gap(10).py(4).px(6).w_full();
  row.child(ui::avatar(spec));
  // The zero minimum width lets a long name shrink and be cut; otherwise it could push `trailing`
  // out of the row.
  row.child(gui::div().flex_1().min_w(0).text_size(13.5).truncate().child(card.name));
  row.child(std::move(trailing));
  return row;
}

}  // namespace zuna::pages

namespace zuna::pages {

namespace {
gui::Hsla white_at(float a) { return gui::white().alpha(a); }
}  // namespace

gui::Div stat_figure(std::string value, std::string label, float size) {
  return gui::div()
      .flex_row()
      .items_baseline()
      .gap(6)
      .child(gui::div().text_size(size).line_height(size).font_weight(700).text_color(white_at(0.96f)).child(std::move(value)))
      .child(gui::div().text_size(18).line_height(18).text_color(white_at(0.58f)).child(std::move(label)));
}

gui::Div section_header(std::string title, std::optional<std::string> trailing) {
  auto row = gui::div().flex_row().items_baseline().justify_between().mt(22).mb(12).w_full();
  row.child(gui::div().text_size(13).font_weight(600).text_color(ui::text_muted).child(ui::to_upper(title)));
  if (trailing) row.child(gui::div().text_size(12).text_color(ui::text_faint).child(std::move(*trailing)));
  return row;
}

gui::Div glass_panel(gui::AnyElement child, bool highlighted) {
  auto d = gui::div()
               .relative()
               .size_full()
               .min_h(200)
               .p(28)
               .rounded(18)
               .border_1()
               .border_color(white_at(0.14f))
               .shadows({gui::BoxShadow{gui::black().alpha(0.38f), {0, 24}, 64, 0, false},
                         gui::BoxShadow{gui::black().alpha(0.2f), {0, 2}, 6, 0, false},
                         gui::BoxShadow{white_at(0.08f), {0, 1}, 0, 0, true}});
  // The highlighted fill is thinner (0.52 against 0.72) so that the blur shows through it. The
  // blur's radius of 18 repeats the panel's rounded(18); change both together.
  if (highlighted) {
    d.bg(gui::Hsla{30.f / 360.f, 0.0435f, 0.09f, 0.52f});
    d.child(ui::backdrop_blur(gui::Corners::all(18), 30));
  } else {
    d.bg(gui::Hsla{30.f / 360.f, 0.05f, 0.078f, 0.72f});
  }
  d.child(std::move(child));
  return d;
}

namespace {
// The blur radius of 10.5 is half the pill's inner height: line height 15 plus padding 3 above and
// 3 below makes 21. A change to either needs a new radius.
gui::Div pill_base(std::string text, float alpha) {
  return gui::div()
      .relative()
      .flex_none()
      .py(3)
      .px(9)
      .rounded_full()
      .border_1()
      .border_color(white_at(0.14f))
      .bg(gui::black().alpha(alpha))
      .text_size(11.5)
      .line_height(15)
      .text_color(gui::white())
      .child(ui::backdrop_blur(gui::Corners::all(10.5f), 8))
      .child(gui::div().relative().truncate().child(std::move(text)));
}
}  // namespace

gui::Div glass_pill(std::string text) { return pill_base(std::move(text), 0.35f); }
gui::Div glass_pill_capped(std::string text) { return pill_base(std::move(text), 0.38f).max_w(240); }

gui::Div info_card(std::string title, std::string body) {
  auto d = gui::div()
               .flex_col()
               .w_full()
               .gap(8)
               .p(28)
               .rounded(22)
               .border_1()
               .border_color(white_at(0.1f))
               .bg(ui::field_fill)
               .child(gui::div().text_size(17).font_weight(600).child(std::move(title)));
  if (!body.empty())
    d.child(gui::div().text_size(13.5).line_height(20).text_color(ui::text_muted).max_w(460).child(std::move(body)));
  return d;
}

// Everything scales with `diameter`: at 40 the blur radius is 20 and the digits are 16.8. The
// digit count does not shrink the text.
gui::Div rank_badge(uint32_t number, float diameter) {
  return gui::div()
      .relative()
      .size(diameter)
      .flex_none()
      .rounded_full()
      .bg(white_at(0.1f))
      .border_1()
      .border_color(white_at(0.22f))
      .flex_row()
      .items_center()
      .justify_center()
      .child(ui::backdrop_blur(gui::Corners::all(diameter / 2), 8))
      .child(gui::div().relative().font_weight(700).text_size(0.42f * diameter).text_color(white_at(0.96f)).child(
          std::to_string(number)));
}

}  // namespace zuna::pages
