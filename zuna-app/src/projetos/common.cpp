/*
 * Checks the gateway before an action that needs it, and builds the segments and their rounded
 * bar, to which the caller adds the click handlers and children.
 */
#include "zuna-app/src/projetos/common.hpp"

#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"

namespace zuna::projetos {

bool online_or_notice(Shell& s, gui::App& app) {
  bool online = true;
  with_store(s, app, [&](Store& st) {
    // Both halves must hold: a ready state without a link counts as offline and raises the notice.
    online = st.gateway_state == GatewayState::ready && st.link();
    if (!online) store::with_account(st, [](auto&, auto& h) { account::needs_connection(h); });
  });
  return online;
}

gui::Div segment(std::string id, std::string label, bool selected) {
  auto d = gui::div().id(std::move(id)).flex_row().items_center().h(gui::px(32)).px(gui::px(14)).rounded(9)
               .text_size(14).font_weight(500).cursor_pointer().child(std::move(label));
  // The style setters change `d` in place, so their result need not be kept.
  if (selected) {
    d.bg(light_fill()).text_color(dark_text());
  } else {
    d.text_color(grey());
  }
  return d;
}

gui::Div segment_bar(std::string id) {
  return gui::div().id(std::move(id)).flex_row().gap(gui::px(2)).p(gui::px(4)).rounded(12)
      .bg(gui::rgb(0x121211)).border_1().border_color(gui::white().alpha(0.06f));
}

}  // namespace zuna::projetos
