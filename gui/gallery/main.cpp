// gui-gallery: every element kind and style of the UI layer on one page.
//   gui-gallery [--screenshot FILE] [--size WIDTHxHEIGHT] [--scale S]
// With --screenshot the frame is written as PNG and the program exits (works offscreen).
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/gallery/page.hpp"
#include "gui/src/assets.hpp"
#include "gui/src/window.hpp"

std::span<const gui::EmbeddedFile> gui_gallery_assets();

int main(int argc, char** argv) {
  std::string shot;
  gui::Size size{1400, 900};
  float scale = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
      shot = argv[++i];
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      int w = 0, h = 0;
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) size = {float(w), float(h)};
    } else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      scale = std::max(0.5f, std::strtof(argv[++i], nullptr));
    } else {
      std::fprintf(stderr, "usage: %s [--screenshot FILE] [--size WxH] [--scale S]\n", argv[0]);
      return 2;
    }
  }
  gui::App app(argc, argv);
  auto assets = std::make_shared<gui::EmbeddedAssets>(gui_gallery_assets());
  app.set_asset_source(assets);
  gui::register_fonts(*assets);
  auto view = app.new_entity<gallery::Gallery>();
  gui::WindowOptions o;
  o.title = "gui gallery";
  o.app_id = "gui-gallery";
  o.bounds = gui::Bounds{{0, 0}, size};
  o.min_size = {640, 480};
  o.background = gui::rgb(0x121211);
  o.show = shot.empty();
  gui::Window& w = app.open_window(o, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  if (!shot.empty()) {
    w.set_test_size(size, scale);
    w.draw();
    w.draw();  // second frame: hover-free state settled, caches warm
    w.draw_if_needed();  // and the one lists ask for once their rows are measured at their width
    if (!w.frame_image().save(QString::fromStdString(shot), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", shot.c_str());
      return 1;
    }
    return 0;
  }
  return app.run([](gui::App&) {});
}
