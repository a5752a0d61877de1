/*
 * Carries out the dismiss and acknowledge actions of the shell's dialogs and the hover selection
 * of the switcher. Store changes go through with_store, which notifies Core, while the hover
 * changes and notifies only the Shell.
 */
#include "zuna-app/src/shell/controls.hpp"

#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

namespace {

bool gateway_ready(const Store& s) { return s.gateway_state == GatewayState::ready && s.link(); }

}  // namespace

void dismiss_invite(Shell& shell, gui::Context<Shell>& cx) {
  with_store(cx.app(), shell.core(), [](Store& s) { s.invite_preview.reset(); });
}

bool ack_notice_action(Shell& shell, gui::Context<Shell>& cx, std::string_view notice_id) {
  bool sent = false;
  with_store(cx.app(), shell.core(), [&](Store& s) {
    if (!gateway_ready(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      // Leaves only the lambda: `sent` stays false and with_store still notifies Core, so the
      // needs-a-connection notice can show.
      return;
    }
    s.ack_notice(notice_id);
    sent = true;
  });
  return sent;
}

void cancel_report(Shell& shell, gui::Context<Shell>& cx) {
  with_store(cx.app(), shell.core(), [](Store& s) { s.account.report.reset(); });
}

void close_verify_dialog(Shell& shell, gui::Context<Shell>& cx) { close_dialog_by_id(shell, cx, "verify-dialog"); }

void close_dialog_by_id(Shell& shell, gui::Context<Shell>& cx, std::string_view id) {
  dialog_scrim_click(id, shell, cx);
  cx.notify();
}

void switcher_row_hover(Shell& shell, gui::Context<Shell>& cx, size_t index, bool hovered) {
  // Leaving a row keeps it selected: from row 2, only entering another row moves the selection.
  // Re-entering row 2 causes no notify.
  if (!hovered || shell.switcher_selected == index) return;
  shell.switcher_selected = index;
  cx.notify();
}

}  // namespace zuna::shell
