// Small pieces the rail's pages share: a person's avatar spec from a store card and the
// avatar-with-name row.
//
// Thread contract: UI thread.
#pragma once

#include "gui/src/element.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna::pages {

// The card's avatar at `size` with its presence dot (online when `online`).
ui::AvatarSpec card_avatar(const store::UserCard& card, float size, bool online);
// Avatar (28 px), the name filling the row, then `trailing`.
gui::Div person_row(const store::UserCard& card, gui::AnyElement trailing);

}  // namespace zuna::pages
