/*
 * Maps a picture name to a file path by testing its kind in turn: numbered stock picture, art
 * series, photo. No function looks at the disk; they rely on the naming of the asset folders, and
 * a name that matches no kind ends at a fixed photo or character.
 */
#include "zuna-app/src/ui/art_paths.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {

namespace {

using namespace std::string_view_literals;

// Used for crops, thumbnails and full pictures alike, so it needs a file in all three folders.
constexpr std::string_view kFallback = "launch";

// Built-in photos drawn only at full size: their thumbnail and crop would name missing files,
// so those sizes use the full picture instead of showing nothing.
constexpr std::array kFullOnly = {"room-elevator"sv, "room-orbit-window"sv, "room-rooftop"sv};

bool full_only(std::string_view name) {
  for (std::string_view n : kFullOnly)
    if (n == name) return true;
  return false;
}

// Gives the folder and the number of a stock reference: "avatar:03" becomes {"avatars", 3}. The
// folder names are literals, so the view in the result stays valid.
std::optional<std::pair<std::string_view, uint32_t>> stock_ref(std::string_view ref) {
  if (auto n = store::parse_avatar_ref(ref)) return std::pair{"avatars"sv, *n};
  if (auto n = store::parse_char_ref(ref)) return std::pair{"chars"sv, *n};
  return std::nullopt;
}

std::string_view photo_or_fallback(std::string_view name) {
  return store::is_builtin_art(name) ? name : kFallback;
}

}  // namespace

// Numbers are padded to two digits: "char:07" gives "chars/512/07.webp".
std::string stock_avatar_path(std::string_view ref) {
  auto [set, n] = stock_ref(ref).value_or(std::pair{"chars"sv, 1u});
  return fmt::format("{}/512/{:02}.webp", set, n);
}

// The special kinds come before the photo fallback, which would turn a name outside the built-in
// list into "launch".
std::string art_crop_path(std::string_view name) {
  if (auto s = stock_ref(name)) return fmt::format("{}/128/{:02}.webp", s->first, s->second);
  if (store::is_art_series(name)) return fmt::format("art/crop/{}.webp", name);
  if (full_only(name)) return fmt::format("photos/{}.jpg", name);
  return fmt::format("crops/{}.jpg", photo_or_fallback(name));
}

// Stock pictures have no thumbnail folder here, so the 512 px file serves.
std::string art_thumb_path(std::string_view name) {
  if (store::is_art_series(name)) return fmt::format("art/480/{}.webp", name);
  if (stock_ref(name)) return stock_avatar_path(name);
  if (full_only(name)) return fmt::format("photos/{}.jpg", name);
  return fmt::format("thumbs/{}.jpg", photo_or_fallback(name));
}

// Needs no full-only test, as its last branch already points at "photos/".
std::string art_full_path(std::string_view name) {
  if (store::is_art_series(name)) return fmt::format("art/1600/{}.webp", name);
  if (stock_ref(name)) return stock_avatar_path(name);
  return fmt::format("photos/{}.jpg", photo_or_fallback(name));
}

std::string portrait_path(std::string_view name) {
  if (store::has_portrait_art(name)) return fmt::format("photos/{}-dark.jpg", name);
  return art_full_path(name);
}

}  // namespace zuna::ui
