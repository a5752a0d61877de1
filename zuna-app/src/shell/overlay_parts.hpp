// What the overlay layer's files share: the palette, the scrim and card of a dialog, its close
// button, button row and inset well, the Store and Shell calls from a handler, and the dialog
// slot's order.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/module_modal_digests.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::overlay_parts {

using shell::with_store;

using gui::px;

inline const gui::Hsla kCard = gui::rgb(0x151514);
inline const gui::Hsla kMuted = gui::rgb(0xa8a6a0);
inline const gui::Hsla kFaint = gui::rgb(0x74726c);
inline const gui::Hsla kLime = gui::rgb(0xdbff5a);
inline const gui::Hsla kOnLime = gui::rgb(0x0b1400);

inline const Store& store_of(const Shell& s, gui::App& app) { return *s.core().read(app).store; }

inline gui::Div scrim_base(std::string id) {
  return gui::div()
      .id(std::move(id))
      .absolute()
      .inset(px(0))
      .occlude()  // as the modal's scrim: nothing under a dialog is hovered or pressed
      .bg(gui::black().alpha(0.55f))
      .flex()
      .items_center()
      .justify_center()
      .child(ui::backdrop_blur(gui::Corners::all(0), 6));
}

inline gui::Div stop_presses(gui::Div d) {
  return std::move(d)
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
      .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
}

// A dialog's card: the raised panel the scrim centres; presses on it stay on it.
inline gui::Div dialog_card(std::string id, float width) {
  return stop_presses(gui::div()
                          .id(std::move(id))
                          .w(px(width))
                          .p(px(26))
                          .rounded(24)
                          .bg(kCard)
                          .border_1()
                          .border_color(gui::white().alpha(0.10f))
                          .shadow({gui::black().alpha(0.60f), {0, 40}, 120}));
}

// A dialog's buttons, at the right under what they answer.
inline gui::Div action_row(float top, float gap = 0) { return gui::div().mt(px(top)).flex().justify_end().gap(px(gap)); }

// The dark well a dialog's status line or text field sits in.
inline gui::Div inset_well() {
  return gui::div().px(px(14)).rounded(12).bg(gui::rgb(0x191918)).border_1().border_color(gui::white().alpha(0.10f));
}

// Runs `f` on the Shell from a handler holding only the window and the app.
template <class F>
void on_shell(const gui::WeakEntity<Shell>& weak, gui::App& app, F f) {
  weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
}

inline void run_escape(const gui::WeakEntity<Shell>& weak, gui::Window& w, gui::App& app) {
  on_shell(weak, app, [&](Shell& s, gui::Context<Shell>& cx) {
    if (shell::close_topmost(s, w, cx) != shell::Closed::None) cx.notify();
  });
}

// The dialog slot: one dialog at a time, by priority, the lower one back when it closes.
enum class Dialog : uint8_t { none, notice, report, verify, invite };

inline Dialog dialog_of(const Store& st) {
  if (!st.frames.mod_notices.empty()) return Dialog::notice;
  if (st.account.report) return Dialog::report;
  if (st.account.verify_prompt_requested) return Dialog::verify;
  if (st.invite_preview) return Dialog::invite;
  return Dialog::none;
}

}  // namespace zuna::overlay_parts

namespace zuna::shell {

// The shares below with the memos of their view (none: every walk runs).
std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);
std::optional<uint64_t> dialog_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);
std::optional<uint64_t> code_share_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);

}  // namespace zuna::shell
