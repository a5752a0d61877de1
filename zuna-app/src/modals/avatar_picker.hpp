// The avatar picker: an upload tile, the own uploaded photo, and 32 characters or 32 masks. It
// keeps no choice of its own: the owner (the shell's `avatar_choice`) passes the current
// reference in on every frame and the tiles write the new choice back through
// `perfil::apply_avatar_choice`. The upload itself is the owner's task, handed in as a callback,
// so the settings account page and the profile view share one upload path.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::modals {

// Starts the owner's avatar upload (pick, prepare, hand to the store).
using AvatarUpload = std::function<void(Shell&, gui::Context<Shell>&)>;

// The upload the profile view's picker runs; the settings account page's task fills it.
AvatarUpload& avatar_upload_action();

// The selected set, shared by every picker on this thread: 0 characters, 1 masks.
uint8_t& avatar_picker_set();

// The tooltip of a built-in reference ("char:07", "avatar:01"); "Foto"/"Photo" for any other.
std::string avatar_tile_name(std::string_view ref, bool english);

// The current reference when it is an uploaded photo, else the identity's photo when it is one.
std::optional<std::string> own_photo_reference(std::string_view current, const Store& store);

// The picker for `current` at `tile` px; `upload` runs on a click of the upload tile.
gui::AnyElement AvatarPicker(const Store& store, gui::WeakEntity<Shell> owner, std::string_view current,
                             float tile, AvatarUpload upload);

}  // namespace zuna::modals
