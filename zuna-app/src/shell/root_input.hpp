// The root element's input: Escape closes the topmost transient layer (one per press), Ctrl or
// Super with a digit opens a community, the push-to-talk key holds the microphone open, and
// files dragged over the window open the drop zone. The handlers are plain functions over the
// shell and the store so each rule is tested on its own.
//
// Thread contract: UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/src/app.hpp"
#include "gui/src/keys.hpp"
#include "zuna-app/src/shell/shell_fwd.hpp"

namespace zuna::shell {

// What Escape closed, topmost first; None when nothing was open.
enum class Closed : uint8_t { None, Notice, Report, Verification, Invite, PttCapture, Theater, Switcher, Modal, Popover };

// The one Escape routine: closes the topmost open layer and says which. The root's key handler,
// the switcher and every dialog scrim call it and stop the key, so one press closes one layer.
// Order: the dialog the overlay layer shows (a staff notice is acknowledged, a report being
// written is dropped, the age-verification prompt is dismissed, an invite preview is
// dismissed), the push-to-talk capture, the theater, the switcher, the modal, then the dock
// popover and the community menu. A report or prompt hidden under a staff notice stays.
Closed close_topmost(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// The key-down rules after Escape, in order: community digits, push-to-talk capture, the
// push-to-talk key. `root_focused`: no text field or other focusable element holds the focus.
// True when the key was used.
bool on_root_key_down(Shell& shell, Store& store, const gui::KeyDownEvent& e, bool root_focused);
// Releasing the push-to-talk key always closes the microphone while push-to-talk is on.
void on_root_key_up(Store& store, const gui::KeyUpEvent& e);
// The window lost the focus: a held key gets no key-up, so the gate is released.
void on_window_deactivated(Store& store);

// The digit 1..9 of Ctrl+digit or Super+digit (Ctrl may be held with Super), without Shift or
// Alt; 0 otherwise.
uint8_t community_digit(const gui::Keystroke& k);

// Files dragged over the window: the overlay layer's drop state (soltar::drop_state) starts
// hovering with the count unless it already hovers. True when the drop zone opened.
bool on_files_dragged(size_t count);

// The push-to-talk gate the engine reads: 0 off, 1 released, 2 held.
uint8_t ptt_gate(const Store& store);

}  // namespace zuna::shell
