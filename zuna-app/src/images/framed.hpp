// A photo in a box at a zoom factor, or a built-in art in its place while the photo is absent,
// still loading or failed; used for covers (profile showcase, ranking podium, repository lists).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/cache.hpp"

namespace zuna::images {

// The placement of the picture inside its box, as fractions of the box: a zoom above 1 grows the
// picture about the centre (the box clips it); at most 1 (with a small tolerance) the picture
// carries the corner radii itself.
struct FramedPlacement {
  float offset = 0;  // left and top, of the box's width and height
  float extent = 1;  // width and height, of the box's
  bool rounded = true;
};
FramedPlacement framed_placement(float zoom);

// The element for a picture already decoded (`photo`), else the full-size `art`.
gui::AnyElement framed_photo(std::shared_ptr<gui::ImageData> photo, std::string_view art, float zoom,
                             gui::Corners radii);

// The remote photo at `url` through the cache (`fetch_and_show`; the owner renders again when it
// arrives), else `art`.
template <class T, class CacheOf>
gui::AnyElement framed_photo(gui::App& app, Cache& cache, const std::optional<std::string>& url,
                             gui::WeakEntity<T> owner, CacheOf cache_of, std::string_view art, float zoom,
                             gui::Corners radii) {
  std::shared_ptr<gui::ImageData> photo;
  if (url && !url->empty()) photo = fetch_and_show(app, cache, *url, owner, cache_of);
  return framed_photo(std::move(photo), art, zoom, radii);
}

}  // namespace zuna::images
