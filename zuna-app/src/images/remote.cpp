/*
 * Turns one picture URL into a clickable chat box. The URL is checked before the cache is touched,
 * so a refused one starts no load. The cache entry then picks what fills the box: the picture, an
 * icon after a failure, or a plain fill while loading.
 */
#include "zuna-app/src/images/remote.hpp"

#include <algorithm>

#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/icon.hpp"

namespace zuna::images {

gui::AnyElement remote_image(gui::App& app, Cache& cache, const std::string& element_id, const std::string& url,
                             const Deliver& deliver) {
  if (!assistant_picture_url(url, cache.context().root)) return gui::div();
  auto e = cache.get(url);
  if (!e) {
    // The first draw finds no entry, so it starts the load and goes on as Loading.
    cache.start_load(app, url, Source::download(url), cache.previous_failures(url), deliver);
    e = Entry{Loading{}};
  }
  auto box = gui::div().id("rimg-" + element_id).relative().rounded(16).overflow_hidden().cursor_pointer()
                 .on_click(ui::open_link(url));
  if (auto* r = std::get_if<Ready>(&*e)) {
    // Width is capped first and height follows the ratio: 1000x500 becomes 420x210. At 400x1200
    // the height stops at 360 and cover() crops.
    const float w = std::min(float(r->width), 420.0f);
    const float h = std::min(float(r->height) * w / float(std::max<uint32_t>(r->width, 1)), 360.0f);
    box.w(w).h(h).child(gui::img(r->image).size_full().cover());
  } else if (std::holds_alternative<Failed>(*e)) {
    box.w(420).h(120).flex().items_center().justify_center()
        .child(ui::icon("image", gui::Hsla{0.125f, 0.0357f, 0.4392f, 1}, 22));
  } else {
    box.w(420).h(240).bg(gui::Hsla{0.1667f, 0.0323f, 0.1216f, 1});
  }
  // The outline is drawn over the picture, with the same corners.
  box.child(gui::div().absolute().inset(0).rounded(16).border_1().border_color(gui::Hsla{0, 0, 1, 0.06f}));
  return box;
}

}  // namespace zuna::images
