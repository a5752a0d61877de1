/*
 * Builds images that fill or overflow their parent, and turns texts into a JSON array in the same
 * order.
 */
#include "zuna-app/src/ui/images.hpp"

namespace zuna::ui {

gui::Img cover_image(gui::ImageSource src, gui::Corners radii) {
  auto i = gui::img(std::move(src)).size_full().cover();
  i.style().radius = radii;
  return i;
}

gui::Img zoomed_cover(gui::ImageSource src, gui::Corners radii, float z) {
  // Half the excess goes to each side: z = 1.5 gives a 150% size and an offset of -25%.
  float off = -(z - 1) / 2 * 100;
  auto i = gui::img(std::move(src)).cover().absolute().w(gui::pct(z * 100)).h(gui::pct(z * 100))
               .left(gui::pct(off)).top(gui::pct(off));
  if (z <= 1.0001f) i.style().radius = radii;
  return i;
}

json::Value json_string_list(const std::vector<std::string>& texts) {
  json::Array a;
  a.reserve(texts.size());
  for (const auto& t : texts) a.emplace_back(json::String(t));
  return a;
}

}  // namespace zuna::ui
