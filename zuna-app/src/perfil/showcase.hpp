// The settings Profile page's showcase card: what others see on the viewer's profile beyond the
// name and photo. The settings page calls `showcase_card` inside its Profile page.
//
// Thread contract: UI thread.
#pragma once

#include "gui/src/element.hpp"

namespace zuna {
class Shell;
}

namespace zuna::perfil {

// The card for the viewer's own profile: for now the GitHub block (connect, account, picking).
gui::AnyElement showcase_card(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::perfil
