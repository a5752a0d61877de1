/*
 * Turns root-level keys, focus loss and file drags into changes on the shell, the store and the
 * engine's push-to-talk gate. Shell::root_element sends Escape to close_topmost and other key
 * presses to on_root_key_down, so Escape never reaches the push-to-talk capture as a key to bind.
 * The gate lives in the engine's shared state: key-down writes 2, while key-up and window
 * deactivation write 1.
 */
#include "zuna-app/src/shell/root_input.hpp"

#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/room_sync.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna::shell {

namespace {

void set_gate(const Store& store, uint8_t v) { store.engine().shared()->ptt_state.store(v); }

}  // namespace

bool& heard_flag() {
  // One flag per thread: a caller on another thread would get its own copy, starting false.
  thread_local bool heard = false;
  return heard;
}

uint8_t ptt_gate(const Store& store) { return store.engine().shared()->ptt_state.load(); }

Closed close_topmost(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  // The dialog slot: only the dialog drawn is closed (a notice stands over a report, a report
  // over the prompt, the prompt over an invite).
  const Store& st = *shell.core().read(cx.app()).store;
  if (!st.frames.mod_notices.empty()) {
    std::string id;
    if (const auto* o = st.frames.mod_notices.front().if_object())
      if (const auto* v = o->if_contains("id"); v && v->is_string()) id = std::string(v->as_string());
    (void)ack_notice_action(shell, cx, id);  // offline it stays, and the user is told why
    return Closed::Notice;
  }
  if (st.account.report.has_value()) {
    cancel_report(shell, cx);
    return Closed::Report;
  }
  if (st.account.verify_prompt_requested) {
    close_verify_dialog(shell, cx);
    return Closed::Verification;
  }
  if (st.invite_preview) {
    dismiss_invite(shell, cx);
    return Closed::Invite;
  }
  if (shell.ptt_capture) {
    shell.ptt_capture = false;
    return Closed::PttCapture;
  }
  if (voice::exit_theater(cx.app(), shell.core(), w)) return Closed::Theater;
  if (shell.switcher_open) {
    shell.close_switcher(w, cx);  // gives the keyboard focus back to the root
    return Closed::Switcher;
  }
  if (shell.modal) {
    shell.close_modal(cx);
    return Closed::Modal;
  }
  // Called before the test rather than inside the `||`, so one press closes both the member
  // popover and the community menu when both are open.
  const bool member_popover = voice::close_member_popover();
  if (member_popover || shell.community_menu_open) {
    shell.community_menu_open = false;
    cx.notify();
    return Closed::Popover;
  }
  return Closed::None;
}

uint8_t community_digit(const gui::Keystroke& k) {
  const auto& m = k.modifiers;
  if (!(m.control || m.super) || m.shift || m.alt) return 0;
  // Exactly one character from '1' to '9' passes, so "0" and named keys such as "f1" give 0, which
  // callers read as no digit.
  if (k.key.size() != 1 || k.key[0] < '1' || k.key[0] > '9') return 0;
  return uint8_t(k.key[0] - '0');
}

bool on_root_key_down(Shell& shell, Store& store, const gui::KeyDownEvent& e, bool root_focused) {
  const std::string& k = e.keystroke.key;
  if (uint8_t n = community_digit(e.keystroke)) {
    // Digits count from 1: with three communities, Ctrl+3 opens index 2, and Ctrl+4 returns false
    // with nothing changed.
    if (store.communities.size() < n) return false;
    shell.community_menu_open = false;
    shell.switcher_open = false;
    open_community(store, store.communities[n - 1].id);
    return true;
  }
  if (shell.ptt_capture && !k.empty()) {
    store.prefs.ptt_key = k;
    store.mark_prefs_changed();
    shell.ptt_capture = false;
    return true;
  }
  // Auto-repeat events are skipped, so a held key writes the gate once. Focus matters only here:
  // on_root_key_up doesn't ask for it, so the gate is released even if a text field took the focus
  // meanwhile.
  if (k == store.prefs.ptt_key && !e.is_held && root_focused) {
    if (store.in_voice() && store.prefs.push_to_talk) {
      set_gate(store, 2);
      return true;
    }
  }
  return false;
}

void on_root_key_up(Store& store, const gui::KeyUpEvent& e) {
  if (e.keystroke.key == store.prefs.ptt_key && store.prefs.push_to_talk) set_gate(store, 1);
}

void on_window_deactivated(Store& store) {
  if (store.prefs.push_to_talk) set_gate(store, 1);
}

bool on_files_dragged(size_t count) {
  // Read before on_drag_move, which may change the phase. The result is then true only for the
  // event that starts the hover, and the drag listener notifies the shell once instead of on every
  // move.
  const bool hovering = soltar::drop_state().phase == soltar::DropPhase::hovering;
  soltar::on_drag_move(static_cast<uint32_t>(count));
  return !hovering;
}

}  // namespace zuna::shell
