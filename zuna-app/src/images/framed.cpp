/*
 * Places a picture in a clipping box by zoom, falling back to built-in art when there is no photo.
 */
#include "zuna-app/src/images/framed.hpp"

#include <cmath>

#include "zuna-app/src/ui/art_paths.hpp"

namespace zuna::images {

FramedPlacement framed_placement(float zoom) {
  // A zoom that is zero, negative or not finite counts as 1.
  if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;
  // Zoom 2 gives offset -0.5 and extent 2, which the box clips; 0.5 gives 0.25 and 0.5, centred
  // with rounded corners.
  return {(1 - zoom) / 2, zoom, zoom <= 1.0001f};
}

gui::AnyElement framed_photo(std::shared_ptr<gui::ImageData> photo, std::string_view art, float zoom,
                             gui::Corners radii) {
  FramedPlacement p = framed_placement(zoom);
  gui::ImageSource src = photo ? gui::ImageSource(std::move(photo)) : gui::ImageSource(ui::art_full_path(art));
  auto pic = gui::img(std::move(src)).cover().absolute()
                 .left(gui::pct(p.offset * 100)).top(gui::pct(p.offset * 100))
                 .w(gui::pct(p.extent * 100)).h(gui::pct(p.extent * 100));
  if (p.rounded) pic.style().radius = radii;
  auto box = gui::div().relative().size_full().overflow_hidden();
  box.style().radius = radii;
  box.child(std::move(pic));
  return box;
}

}  // namespace zuna::images
