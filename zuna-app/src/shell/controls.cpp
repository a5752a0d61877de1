#include "zuna-app/src/shell/controls.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

namespace {

bool gateway_ready(const Store& s) { return s.gateway_state == GatewayState::ready && s.link(); }

bool report_has_details(const Shell& shell, gui::App& app) {
  const auto& details = shell.controls.report_details;
  if (!details) return false;
  const std::string& t = details->read(app).text();
  return t.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

void dismiss_invite(Shell& shell, gui::Context<Shell>& cx) {
  with_store(cx.app(), shell.core(), [](Store& s) { s.invite_preview.reset(); });
}

bool ack_notice_action(Shell& shell, gui::Context<Shell>& cx, std::string_view notice_id) {
  bool sent = false;
  with_store(cx.app(), shell.core(), [&](Store& s) {
    if (!gateway_ready(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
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

void close_verify_dialog(Shell& shell, gui::Context<Shell>& cx) {
  shell.controls.verify_dialog = false;
  shell.controls.verify_status.reset();
  with_store(cx.app(), shell.core(), [](Store&) {});
  cx.notify();
}

void close_dialog_by_id(Shell& shell, gui::Context<Shell>& cx, std::string_view id) {
  if (id == "verify-dialog") return close_verify_dialog(shell, cx);
  if (id == "report-dialog" && !report_has_details(shell, cx.app())) return cancel_report(shell, cx);
}

void switcher_row_hover(Shell& shell, gui::Context<Shell>& cx, size_t index, bool hovered) {
  if (!hovered || shell.controls.switcher_selection == index) return;
  shell.controls.switcher_selection = index;
  cx.notify();
}

}  // namespace zuna::shell
