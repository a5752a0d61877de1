// Frame cost of a synthetic page shaped like the main window: render, layout, prepaint,
// paint into the scene and raster with QPainterRenderer, with warm text and image caches.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/gallery/page.hpp"
#include "gui/src/gui.hpp"

std::span<const gui::EmbeddedFile> gui_gallery_assets();

namespace {

struct Synthetic {
  int tiles;
  gui::AnyElement render(gui::Window&, gui::Context<Synthetic>&) { return gallery::synthetic_page(tiles); }
};

gui::App& app() {
  static gui::App* a = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* app = new gui::App();
    auto assets = std::make_shared<gui::EmbeddedAssets>(gui_gallery_assets());
    app->set_asset_source(assets);
    gui::register_fonts(*assets);
    return app;
  }();
  return *a;
}

gui::Window& window(int tiles) {
  gui::App& a = app();
  auto view = a.new_entity<Synthetic>(Synthetic{tiles});
  gui::WindowOptions o;
  o.show = false;
  o.bounds = gui::Bounds{{0, 0}, {1400, 900}};
  gui::Window& w = a.open_window(o, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  w.set_test_size({1400, 900}, 1);
  w.draw();
  w.draw();
  return w;
}

void BM_MainWindowFrame(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  size_t texts = 0;
  for (auto& p : w.scene().primitives()) texts += std::holds_alternative<gui::TextPrim>(p);
  for (auto _ : state) w.draw();
  state.counters["elements"] = double(w.layout_engine().node_count());
  state.counters["text_runs"] = double(texts);
  state.counters["primitives"] = double(w.scene().size());
  app().close_window(w);
}
BENCHMARK(BM_MainWindowFrame)->Arg(300)->Unit(benchmark::kMillisecond);

// The same frame without the raster step: what views and the layer cost before pixels.
void BM_MainWindowFrameScene(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  w.set_rasterize(false);
  for (auto _ : state) w.draw();
  state.counters["elements"] = double(w.layout_engine().node_count());
  app().close_window(w);
}
BENCHMARK(BM_MainWindowFrameScene)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
