// kit-gallery: the UI kit's builders on one page. `--screenshot FILE` renders offscreen,
// writes the frame as PNG and exits; the second button row is drawn with the pointer over each
// of its buttons in turn, so one picture shows every kind at rest and hovered.
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/src/testing.hpp"
#include "page.hpp"
#include "zuna-app/src/ui/sidebar.hpp"
#include "zuna-app/src/assets/assets.hpp"

namespace {

struct Page {
  kit_gallery::Inputs inputs;
  kit_gallery::DropDemo drop;
  gui::Subscription drags;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    if (!drag_window) {
      drag_window = &w;
      drags = w.on_external_drag([weak = cx.weak_entity()](const gui::ExternalDragEvent& e, gui::Window&, gui::App& a) {
        weak.update(a, [&](Page& p, gui::Context<Page>& c) {
          if (p.drop.on_drag(e, a.now())) zuna::ui::soltar::schedule_refresh(a, c.weak_entity());
          c.notify();
        });
      });
    }
    auto reveal = drop.reveal(cx.app().now());
    if (reveal && drop.phase == kit_gallery::DropDemo::Phase::Closing) w.request_animation_frame();
    return kit_gallery::with_drop_zone(kit_gallery::page(w, inputs), reveal);
  }
  gui::Window* drag_window = nullptr;
};

void load_fonts() {
  auto fonts = zuna::assets::Assets().list("fonts/");
  for (const auto& path : *fonts)
    if (auto f = zuna::assets::lookup(path)) gui::text_system().add_font(f->data);
}

int screenshot(const std::string& file) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::TestApp t;
  t.app().set_asset_source(zuna::assets::source());
  load_fonts();
  auto page = t.app().new_entity<Page>(Page{kit_gallery::make_inputs(t.app()), {}, {}});
  auto w = t.open_window({float(kit_gallery::kWidth), float(kit_gallery::kHeight)},
                         [page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  w.draw();
  gui::Bounds name = w.bounds_of(kit_gallery::kFocusedInputId);
  w.click(gui::Point{name.center().x, name.bottom() - 18 - 21});  // into the input box, under the label
  t.advance(std::chrono::milliseconds(1200));  // entrance and switch animations settle
  w.draw();
  QImage out = w.image().copy();
  for (const char* id : kit_gallery::kHoverIds) {
    int left_margin = id == kit_gallery::kHoverIds[0] ? 28 : 5;  // room for the primary glow
    gui::Bounds b = w.bounds_of(id);
    w.move_to(id);
    w.draw();
    gui::Bounds hb = w.bounds_of(id);
    // The hovered button and its glow, from the frame drawn with the pointer over it.
    // Half the row's gap to each side, so neighbours keep their own pixels.
    QRect r(int(std::min(b.left(), hb.left())) - left_margin, int(std::min(b.top(), hb.top())) - 6,
            int(b.size.width) + 5 + left_margin, int(b.size.height) + 56);
    QPainter p(&out);
    p.drawImage(r.topLeft(), w.image(), r);
  }
  if (!out.save(QString::fromStdString(file), "PNG")) {
    std::fprintf(stderr, "kit-gallery: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") return screenshot(argv[i + 1]);
  gui::App app(argc, argv);
  return app.run([](gui::App& a) {
    a.set_asset_source(zuna::assets::source());
    auto page = a.new_entity<Page>(Page{kit_gallery::make_inputs(a), {}, {}});
    gui::WindowOptions o;
    o.title = "Kit";
    o.bounds = gui::Bounds{{0, 0}, {float(kit_gallery::kWidth), float(kit_gallery::kHeight)}};
    load_fonts();
    a.open_window(o, [page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  });
}
