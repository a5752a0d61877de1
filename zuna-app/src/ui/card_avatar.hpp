// The avatar of a person as the views know them (`store::UserCard`): one resolution for every
// view that draws a person from the Store, so a tile, a row and a message show the same face.
#pragma once

#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna::ui {

// The card's photo when it names a picture this program draws (an upload, a stock avatar or
// character, a built-in picture), else the character picked by the person's id, at `size`
// with the card's framing.
AvatarSpec card_avatar(const store::UserCard& card, float size);

// The card as the live-user record the avatar and name widgets take: id, name, tone, photo and
// framing (no building text).
records::LiveUser live_user(const store::UserCard& card);

}  // namespace zuna::ui
