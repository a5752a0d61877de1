// The settings Profile page's showcase card: what others see on the viewer's profile beyond the
// name and photo. The settings page calls `showcase_card` inside its Profile page.
//
// Thread contract: UI thread.
#pragma once

#include <chrono>
#include <optional>

#include "gui/src/element.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna {
class Shell;
}

namespace zuna::perfil {

inline constexpr std::chrono::seconds kOwnCardAskGap{1};
// When the card last asked for the own profile card (per UI thread).
std::optional<Instant>& own_card_asked_at();

// The card for the viewer's own profile: the showcase editor, then the GitHub block.
gui::AnyElement showcase_card(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::perfil
