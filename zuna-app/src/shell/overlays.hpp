// The overlay layer: everything that floats over the pages of the main window, rebuilt every
// frame from the Shell, the Store and the per-thread view records; it keeps no state of its
// own. The list is ordered lowest first: modal, switcher, one dialog, code share, picture in
// picture, report-app dialog, what's new, incoming call, toasts, drop zone.
//
// Thread contract: UI thread.
//
// Decisions:
// - Escape on the switcher and on every dialog scrim goes to the shell root's one
//   topmost-first routine (`shell::close_topmost`), so one Escape closes one layer.
// - The covered mark is a per-thread flag the root clears at the start of a frame; the layer
//   only sets it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna {

using CloseAction = std::function<void(gui::Window&, gui::App&)>;

// The frame shared by the dialogs over the shell: scrim `id`, entrance `id`-in, card `id`-card
// of `width`, close button `id`-x.
gui::AnyElement dialog_frame(std::string id, float width, gui::AnyElement content, CloseAction close, bool english);
// A click on a dialog's scrim: only the age prompt and a pending report without written
// details are dismissed.
void dialog_scrim_click(std::string_view dialog_id, Shell& shell, gui::App& app);

struct OverlayHooks {
  // Views of other modules; each returns nothing when it has nothing to show.
  std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)> notice_dialog;
  std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)> report_dialog;
  std::function<std::optional<gui::AnyElement>(Shell&, gui::Window&, gui::Context<Shell>&)> code_share_dialog;
  // Where dragged files would go: a title, an explanation and whether a target exists.
  struct DropTarget {
    std::string title, explanation;
    bool target = false;
  };
  std::function<DropTarget(Shell&, gui::App&)> drop_target;
  std::function<void(Shell&, const std::vector<std::string>& paths, gui::Window&, gui::App&)> drop_files;
};
OverlayHooks& overlay_hooks();

// The per-frame covered mark of the web view host.
bool& overlay_covered();

std::vector<gui::AnyElement> ShellOverlays(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// Single overlays, each nothing when it does not apply (exposed for tests and benchmarks).
std::optional<gui::AnyElement> quick_switcher(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> invite_dialog(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> verify_prompt(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> pip_window(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> report_app_dialog(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> whats_new_card(Shell& shell, gui::Context<Shell>& cx);
// "Answer with video": answers the call, then, while a call is left and the room's voice media
// has not failed, starts my camera in the call's room at once (the room's audio follows the
// join as for every answer).
void answer_with_video(Store& s);
std::optional<gui::AnyElement> incoming_call_card(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> notice_toast(Shell& shell, gui::Context<Shell>& cx);
std::optional<gui::AnyElement> drop_zone(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// The toast's action label and whether its button is lime.
struct ToastAction {
  std::string label;
  bool lime = false;
};
std::optional<ToastAction> toast_action(const store::Notice& n, bool english);

// The reason keys of the report-app dialog, in display order.
const std::vector<std::string_view>& report_reason_keys();

}  // namespace zuna
