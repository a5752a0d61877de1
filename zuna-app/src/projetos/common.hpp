// What the project views share: colours, click actions bound to the Shell, store calls and
// the connection check of the actions that must not pretend to have worked offline.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/color.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::projetos {

inline gui::Hsla text_color() { return gui::hsla(45.f / 360.f, 0.143f, 0.945f); }
inline gui::Hsla grey() { return gui::hsla(45.f / 360.f, 0.044f, 0.643f); }
inline gui::Hsla dim() { return gui::hsla(45.f / 360.f, 0.036f, 0.439f); }
inline gui::Hsla lime() { return gui::hsla(73.1f / 360.f, 1.f, 0.676f); }
inline gui::Hsla panel_fill() { return gui::hsla(60.f / 360.f, 0.02f, 0.096f); }
inline gui::Hsla chip_fill() { return gui::hsla(60.f / 360.f, 0.026f, 0.153f); }
inline gui::Hsla light_fill() { return gui::hsla(240.f / 360.f, 0.048f, 0.959f); }
inline gui::Hsla dark_text() { return gui::hsla(60.f / 360.f, 0.04f, 0.049f); }

inline std::string pick(bool en, std::string_view pt, std::string_view eng) { return std::string(en ? eng : pt); }

// A click action on the Shell: nothing once the Shell is gone; the Shell is notified after.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return shell::on_shell_notified(std::move(weak), std::move(f));
}

using shell::with_store;

// Whether the gateway would carry a message now; when not, the account module's
// needs-a-connection notice goes up and the caller changes nothing.
bool online_or_notice(Shell& s, gui::App& app);

inline bool is_member(std::string_view role) { return role == "owner" || role == "editor" || role == "viewer"; }
inline bool can_edit(std::string_view role) { return role == "owner" || role == "editor"; }

// The project page's one tab-like segment (the tab bar and the members' role switch).
gui::Div segment(std::string id, std::string label, bool selected);
gui::Div segment_bar(std::string id);

}  // namespace zuna::projetos
