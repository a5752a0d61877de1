// The embedded file of a built-in picture for the size a view needs. A reference ("avatar:N",
// "char:N") or an art name goes in; the path for the asset loader comes out. Uploaded files and
// web addresses are resolved by the callers before these are reached. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace zuna::ui {

// The large (512 px) stock avatar or character; anything else is the first character.
std::string stock_avatar_path(std::string_view ref);
// The small cropped square (chips, rows, small tiles).
std::string art_crop_path(std::string_view name);
// The thumbnail (cards, pickers).
std::string art_thumb_path(std::string_view name);
// The full size (covers, banners, backgrounds).
std::string art_full_path(std::string_view name);
// The dark variant where one exists (backgrounds behind light text), else the full size.
std::string portrait_path(std::string_view name);

}  // namespace zuna::ui
