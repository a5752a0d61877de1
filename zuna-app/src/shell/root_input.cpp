#include "zuna-app/src/shell/root_input.hpp"

#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna::shell {

namespace {

void set_gate(const Store& store, uint8_t v) { store.engine().shared()->ptt_state.store(v); }

}  // namespace

DropZone& drop_zone() {
  thread_local DropZone zone;
  return zone;
}

bool& heard_flag() {
  thread_local bool heard = false;
  return heard;
}

uint8_t ptt_gate(const Store& store) { return store.engine().shared()->ptt_state.load(); }

Closed close_topmost(Shell& shell, Store& store) {
  const Routes& r = routes();
  if (r.close_report && r.close_report(store)) return Closed::Report;
  if (r.close_verification && r.close_verification(store)) return Closed::Verification;
  if (shell.root.ptt_capture) {
    shell.root.ptt_capture = false;
    return Closed::PttCapture;
  }
  if (r.exit_theater && r.exit_theater(store)) return Closed::Theater;
  if (shell.switcher_open) {
    shell.switcher_open = false;
    shell.switcher_query.clear();
    shell.root.refocus_root = true;
    store.play_sfx(16);
    return Closed::Switcher;
  }
  if (shell.modal) {
    shell.close_modal();
    return Closed::Modal;
  }
  if (shell.root.dock_popover || shell.root.community_menu_open) {
    shell.root.dock_popover.reset();
    shell.root.community_menu_open = false;
    return Closed::Popover;
  }
  return Closed::None;
}

uint8_t community_digit(const gui::Keystroke& k) {
  const auto& m = k.modifiers;
  if (!(m.control || m.super) || m.shift || m.alt) return 0;
  if (k.key.size() != 1 || k.key[0] < '1' || k.key[0] > '9') return 0;
  return uint8_t(k.key[0] - '0');
}

bool on_root_key_down(Shell& shell, Store& store, const gui::KeyDownEvent& e, bool root_focused) {
  const std::string& k = e.keystroke.key;
  if (uint8_t n = community_digit(e.keystroke)) {
    if (store.communities.size() < n) return false;
    shell.root.community_menu_open = false;
    shell.switcher_open = false;
    open_community(store, store.communities[n - 1].id);
    return true;
  }
  if (shell.root.ptt_capture && !k.empty()) {
    store.prefs.ptt_key = k;
    store.mark_prefs_changed();
    shell.root.ptt_capture = false;
    return true;
  }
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
  static uint64_t sequence = 0;
  DropZone& z = drop_zone();
  if (z.phase == DropZone::Phase::Hovering) {
    z.files = count;
    return false;
  }
  z.seq = ++sequence;
  z.phase = DropZone::Phase::Hovering;
  z.files = count;
  return true;
}

}  // namespace zuna::shell
