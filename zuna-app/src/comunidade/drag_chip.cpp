/*
 * Draws a dragged channel as a bordered, shadowed chip, built from the payload's `voice` and
 * `name` alone; its channel id is not read here.
 */
#include "zuna-app/src/comunidade/drag_chip.hpp"

#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::comunidade {

gui::AnyElement DragCh::render(gui::Window&, gui::Context<DragCh>&) {
  // Only the height is fixed, so the width follows the name. `voice` switches the icon and its
  // wrapper's id together: true gives "volume-2" inside "drag-chip-voice".
  return gui::div()
      .id("drag-chip")
      .h(gui::px(34))
      .px(gui::px(12))
      .gap(gui::px(8))
      .flex_row()
      .items_center()
      .rounded(10)
      .bg(ui::switch_track_off)
      .border_1()
      .border_color(ui::lime.alpha(0.5f))
      .shadow(gui::BoxShadow{ui::black_a(0.45f), {0, 10}, 30, 0, false})
      .text_size(13.5f)
      .font_family("Geist")
      .text_color(ui::text_primary)
      .child(gui::div().id(voice ? "drag-chip-voice" : "drag-chip-text").child(
          ui::icon(voice ? "volume-2" : "hash", ui::text_muted, 14)))
      .child(name);
}

}  // namespace zuna::comunidade
