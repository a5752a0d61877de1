// The 44 px title bar of the normal shell: the connection dot and the page title (or, once the
// connection has been lost for 2 s, the reconnecting pill with its retry), and the switcher,
// sounds and notifications buttons. The row is the window's drag handle.
#pragma once

#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/routes.hpp"

namespace zuna {
class Store;
}

namespace zuna::shell {

// The connection dot's tooltip for the store's gateway state and language.
std::string connection_tooltip(const Store& s);
// "Ir para canal ou conversa (Ctrl+K)": the chord the switcher is bound to.
std::string search_tooltip(bool english);

gui::Div title_bar(Shell& shell, const Store& s, gui::Window& w, Cx& cx);

// The flips of the two switches, from the value stored when clicked (not the one drawn), so two
// clicks before the next frame end where they started: the notifications switch asks the
// store's trigger for sound 18; the sounds switch plays 18 through the player only when it
// turns sounds on.
void flip_notifications(Store& s);
void flip_sounds(Store& s, gui::App& app);

}  // namespace zuna::shell
