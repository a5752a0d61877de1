/*
 * Builds a row of preset price chips and a text field frame whose top border is interrupted by its
 * label. Neither keeps state: the current price, focus and error come in with each call, and a
 * chosen price goes out through the callback.
 */
#include "zuna-app/src/ui/fields.hpp"

#include <algorithm>

#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::ui {

using gui::px;

namespace {
gui::Div price_chip(std::string label) {
  return gui::div().h(px(30)).px(px(11)).rounded(9).flex().items_center().text_size(13).cursor_pointer()
      .child(std::move(label));
}
gui::Div selected_look(gui::Div d) { return std::move(d).bg(paper).text_color(on_paper).font_weight(600); }
}  // namespace

// The chip equal to `current` takes the selected look. A price outside the presets gets an extra
// chip at the end: 2000 highlights the second chip, while 2500 adds a seventh.
gui::Div ticket_price_field(uint64_t current, texts::Lang lang, std::function<void(gui::App&, uint64_t)> pick) {
  auto row = gui::div().flex_row().flex_wrap().gap(px(6));
  for (uint64_t amount : kTicketPresets) {
    bool selected = amount == current;
    auto chip = price_chip(texts::format_brl(int64_t(amount), lang)).id("evf-tkp-" + std::to_string(amount));
    if (selected) {
      chip = selected_look(std::move(chip));
    } else {
      chip.bg(field_fill).border_1().border_color(white_a(0.06f)).text_color(text_muted)
          .hover([](gui::StyleEdit& s) { s.text_color(text_primary); });
    }
    // `selected` is captured as it was when the row was built, so a click on the highlighted chip
    // does nothing. An empty `pick` is tolerated too.
    chip.on_click([pick, amount, selected](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      if (!selected && pick) pick(app, amount);
    });
    row.child(std::move(chip));
  }
  // The extra chip only shows the price: it has no click handler, and the arrow cursor replaces
  // the pointer set by `price_chip`.
  if (std::find(kTicketPresets.begin(), kTicketPresets.end(), current) == kTicketPresets.end())
    row.child(selected_look(price_chip(texts::format_brl(int64_t(current), lang))).cursor(gui::Cursor::Arrow));
  return row;
}

gui::Hsla outlined_accent(bool focused, bool has_error) {
  return has_error ? danger : focused ? lime : white_a(0.70f);
}

// The frame draws the sides and bottom from 8 px down; the edge row draws the top in pieces around
// the label, leaving a real gap instead of painting over a line. The label starts at 8 + 4 + 4 =
// 16 px, level with the content's left inset.
gui::Div outlined_field(std::string label, gui::AnyElement content, bool focused, std::optional<std::string> error) {
  gui::Hsla a = outlined_accent(focused, error.has_value());
  const float bw = 1.5f;
  auto frame = gui::div().absolute().top(px(8)).bottom(px(0)).left(px(0)).right(px(0))
                   .border_l(bw).border_r(bw).border_b(bw).border_color(a).rounded_b(8);
  auto edge = gui::div().absolute().top(px(0)).left(px(0)).right(px(0)).h(px(9)).flex_row()
                  .child(gui::div().w(px(8)).h(px(8)).flex_none().border_t(bw).border_l(bw).border_color(a).rounded_tl(8))
                  .child(gui::div().w(px(4)).h(px(8)).flex_none().border_t(bw).border_color(a))
                  .child(gui::div().flex_none().px(px(4)).mt(px(-8)).text_size(12.5f).font_weight(500)
                             .line_height(16).text_color(white_a(0.96f)).whitespace_nowrap().child(std::move(label)))
                  .child(gui::div().flex_1().h(px(8)).border_t(bw).border_r(bw).border_color(a).rounded_tr(8));
  auto body = gui::div().absolute().top(px(0)).bottom(px(0)).left(px(16)).right(px(16)).flex().items_center()
                  .text_size(15).text_color(white_a(0.96f)).child(std::move(content));
  // The label is pulled up by half its 16 px line to sit on the border, so it sticks out 8 px
  // above the box; the top padding makes room for that.
  auto col = gui::div().flex_col().gap(px(6)).pt(px(8))
                 .child(gui::div().relative().w_full().h(px(52)).child(std::move(frame)).child(std::move(edge))
                            .child(std::move(body)));
  if (error) col.child(gui::div().text_size(12.5f).text_color(danger).child(std::move(*error)));
  return col;
}

}  // namespace zuna::ui
