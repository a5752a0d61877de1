// The quick switcher: the search over channels, rooms and people, its rows, and the keys and
// pointer that choose among them.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"

namespace zuna {

using namespace overlay_parts;

// --- quick switcher ---

std::optional<gui::AnyElement> quick_switcher(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  // Rows are built afresh from the Shell's current items at each draw, and their handlers carry a
  // row's position, not the item.
  if (!shell.switcher_open) return std::nullopt;
  gui::App& app = cx.app();
  const auto items = shell.switcher_items(app);
  // The stored position can lie past the end once the query narrows the list: position 7 with 3
  // items lights row 2. The empty case comes first because size() - 1 would wrap around on an
  // unsigned zero. The clamp serves this draw alone and is not written back to the Shell.
  const size_t selected = items.empty() ? 0 : std::min<size_t>(shell.switcher_selected, items.size() - 1);
  const Store& st = store_of(shell, app);
  // Handlers hold the Shell weakly, so a drawn element does not keep it alive.
  auto weak = cx.weak_entity();

  // The root closes the switcher on a left press that reaches it, so the panel goes through
  // stop_presses to keep its own clicks from doing so.
  gui::Div panel = stop_presses(gui::div()
                                    .id("switcher-panel")
                                    .w(px(560))
                                    .flex_col()
                                    .bg(kCard)
                                    .border_1()
                                    .border_color(gui::white().alpha(0.10f))
                                    .rounded(20)
                                    .overflow_hidden()
                                    .shadow({gui::black().alpha(0.60f), {0, 40}, 120}));
  panel.child(gui::div()
                  .h(px(58))
                  .px(px(20))
                  .flex()
                  .items_center()
                  .border_b(1)
                  .border_color(gui::white().alpha(0.06f))
                  .text_size(17)
                  .child(gui::AnyView(shell.switcher_input)));
  // With no items the list is left out altogether and the panel is the input row alone.
  if (!items.empty()) {
    gui::Div list = gui::div().id("sw-list").flex_col().p(px(6)).max_h(px(380)).overflow_y_scroll();
    for (size_t i = 0; i < items.size(); ++i) {
      const SwitcherItem& it = items[i];
      gui::Div row = gui::div()
                         .id("sw-" + it.id)
                         .py(px(9))
                         .px(px(12))
                         .gap(px(12))
                         .rounded(12)
                         .flex()
                         .items_center()
                         .cursor_pointer()
                         .when(i == selected, [](gui::Div& d) { d.bg(gui::rgb(0x20201e)); })
                         .on_hover([weak, i](bool in, gui::Window&, gui::App& a) {
                           // Called on entering and on leaving, with `in` telling which; the index
                           // refers to the list as drawn here.
                           on_shell(weak, a, [i, in](Shell& s, gui::Context<Shell>& c) { shell::switcher_row_hover(s, c, i, in); });
                         })
                         .on_click([weak, i](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                           on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                             s.choose_switcher_row(i, win, c);
                             c.notify();
                           });
                         });
      // People show their avatar; other items get an icon, a speaker for voice and a hash for the
      // rest.
      if (it.person) {
        row.child(ui::avatar(ui::card_avatar(st.user(*it.person), 22)));
      } else {
        row.child(ui::icon(it.voice ? "volume-2" : "hash", kFaint, 16));
      }
      // The zero minimum width lets this column shrink below the width of its text; without it a
      // long title would push the row wider instead of being truncated.
      row.child(gui::div()
                    .flex_col()
                    .flex_1()
                    .min_w(px(0))
                    .child(gui::div().truncate().child(it.title))
                    .child(gui::div().text_size(12).text_color(kFaint).truncate().child(it.subtitle)));
      list.child(std::move(row));
    }
    panel.child(std::move(list));
  }
  // The panel is moved into a shared pointer so the closure can be copied without copying the
  // panel. The step moves the panel out again, so each render has to build a new one.
  auto panel_in = ui::animated("switcher-in", ui::one_shot(std::chrono::milliseconds(250)),
                               [p = std::make_shared<gui::Div>(std::move(panel))](float t) mutable {
                                 // Slides up into place as it fades in: at t = 0 it is transparent
                                 // and 14 px low, at 0.5 half opaque and 7 px low, at 1 at rest.
                                 return gui::AnyElement(std::move(*p).opacity(t).mt(px(14 * (1 - t))));
                               });
  // Covers the whole window and occludes what lies beneath. The children's order matters: the blur
  // comes before the panel so it lies behind it, and the spacer of 14% sets how far down the panel
  // starts.
  gui::Div root = gui::div()
                      .id("switcher")
                      .absolute()
                      .inset(px(0))
                      .size_full()
                      .occlude()
                      .bg(gui::black().alpha(0.55f))
                      .flex_col()
                      .items_center()
                      .child(ui::backdrop_blur(gui::Corners::all(0), 6))
                      .child(gui::div().h(gui::pct(14)).flex_none())
                      .child(std::move(panel_in))
                      .capture_action<gui::input::MoveUp>([weak](const gui::input::MoveUp&, gui::Window& win, gui::App& a) {
                        // Arrows are taken in the capture phase, before the focused input inside
                        // the panel sees them; stopping them there keeps the key from also moving
                        // its caret.
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.move_switcher_selection(-1, a, c); });
                        win.stop_propagation();
                      })
                      .capture_action<gui::input::MoveDown>([weak](const gui::input::MoveDown&, gui::Window& win, gui::App& a) {
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.move_switcher_selection(1, a, c); });
                        win.stop_propagation();
                      })
                      .capture_action<gui::input::Escape>([weak](const gui::input::Escape&, gui::Window& win, gui::App& a) {
                        // Goes through the shared escape routine instead of closing the switcher
                        // directly, so a layer open above it closes first.
                        run_escape(weak, win, a);
                        // Stopped here so that one press is not handled a second time further in.
                        win.stop_propagation();
                      })
                      .on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window& win, gui::App& a) {
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.close_switcher(win, c); });
                      });
  (void)w;
  // The panel sits inside the root, so its own fade is multiplied by this one; the scrim takes 200
  // ms and the panel 250, so the panel settles last.
  return ui::animated("switcher-scrim", ui::one_shot(std::chrono::milliseconds(200)),
                      [r = std::make_shared<gui::Div>(std::move(root))](float t) mutable {
                        return gui::AnyElement(std::move(*r).opacity(t));
                      });
}

}  // namespace zuna
