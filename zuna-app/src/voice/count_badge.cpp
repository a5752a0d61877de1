/*
 * Draws an unread count as a pill that stays a circle for one character and widens for longer
 * text.
 */
#include "zuna-app/src/voice/count_badge.hpp"

#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/helpers.hpp"

namespace zuna::voice {

gui::Div count_badge(uint64_t count) {
  std::string text = texts::count_badge(count);
  // The size counts bytes, which equals characters for the badge's ASCII texts: "7" stays a
  // circle, while "12" and "99+" get the side padding.
  const bool wide = text.size() >= 2;
  auto d = gui::div()
               .h(gui::px(20))
               .min_w(gui::px(20))
               .rounded_full()
               .bg(ui::danger)
               .flex_row()
               .items_center()
               .justify_center()
               .text_color(gui::white())
               .text_size(11.5f)
               .font_weight(700)
               .line_height(20)
               .whitespace_nowrap()
               .shadow(gui::BoxShadow{ui::on_paper, {0, 0}, 0, 3, false})
               .child(std::move(text));
  if (wide) d.px(gui::px(6));
  return d;
}

}  // namespace zuna::voice
