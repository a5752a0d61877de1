// Frame cost of a synthetic page shaped like the main window: render, layout, prepaint,
// paint into the scene and raster with QPainterRenderer, with warm text and image caches.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/gallery/page.hpp"
#include "gui/src/gui.hpp"
#include "gui/src/testing.hpp"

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

// A hidden window of `size` showing `view`, after two warm-up frames.
gui::Window& open(gui::AnyView view, gui::Size size) {
  gui::WindowOptions o;
  o.show = false;
  o.bounds = gui::Bounds{{0, 0}, size};
  gui::Window& w = app().open_window(o, [view](gui::Window&, gui::App&) { return view; });
  w.set_test_size(size, 1);
  w.draw();
  w.draw();
  return w;
}

gui::Window& window(int tiles) { return open(app().new_entity<Synthetic>(Synthetic{tiles}), {1400, 900}); }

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

// The same frame repainted whole, as without damage tracking: the reference for the ratios.
void BM_MainWindowFrameFullRaster(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  w.set_damage_tracking(false);
  for (auto _ : state) w.draw();
  app().close_window(w);
}
BENCHMARK(BM_MainWindowFrameFullRaster)->Arg(300)->Unit(benchmark::kMillisecond);

// A pointer moving between two spots of the page: a hover change of one element per frame
// where the page has hover styles, otherwise an unchanged frame.
void BM_MainWindowHoverFrame(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  gui::TestWindow tw(w);
  bool a = false;
  int64_t damaged = 0, frames = 0;
  for (auto _ : state) {
    tw.move_to(a ? gui::Point{700, 450} : gui::Point{60, 120});
    a = !a;  // move_to draws the frame the move needs
    for (const QRect& r : w.last_damage()) damaged += int64_t(r.width()) * r.height();
    ++frames;
  }
  state.counters["damaged_px_per_frame"] = double(damaged) / double(std::max<int64_t>(1, frames));
  app().close_window(w);
}
BENCHMARK(BM_MainWindowHoverFrame)->Arg(300)->Unit(benchmark::kMillisecond);

// The same frame without the raster step: what views and the layer cost before pixels.
void BM_MainWindowFrameScene(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  w.set_rasterize(false);
  for (auto _ : state) w.draw();
  state.counters["elements"] = double(w.layout_engine().node_count());
  app().close_window(w);
}
BENCHMARK(BM_MainWindowFrameScene)->Arg(300)->Unit(benchmark::kMillisecond);

// The layout pass alone over the same frame's tree (the root is the last node added; the tree
// and its text measurers stay alive until the next draw). Text shaping is cached, so this is
// the flexbox engine's own cost.
void BM_MainWindowLayout(benchmark::State& state) {
  gui::Window& w = window(int(state.range(0)));
  gui::LayoutEngine& e = w.layout_engine();
  auto root = gui::LayoutId(e.node_count() - 1);
  for (auto _ : state) e.compute(root, {1400, 900});
  state.counters["elements"] = double(e.node_count());
  app().close_window(w);
}
BENCHMARK(BM_MainWindowLayout)->Arg(300)->Unit(benchmark::kMicrosecond);

// A chat-like list of 10,000 messages of one to six lines, scrolled by 120 px per frame; the
// figure is the cost of one frame including the rows that come into view (their first
// measurement) and raster.
struct Messages {
  gui::ListState state{10000, gui::ListAlignment::Top, 800};
  gui::AnyElement render(gui::Window&, gui::Context<Messages>&) {
    return gui::list(state, [](size_t ix, gui::Window&, gui::App&) -> gui::AnyElement {
             std::string body;
             for (size_t l = 0; l <= ix % 6; ++l) body += "Message " + std::to_string(ix) + " line " + std::to_string(l) + " with some words. ";
             return gui::div().flex_row().gap(8).p(6).child(gui::div().size(32).rounded_full().bg(gui::rgb(0x3a3a3a)))
                 .child(gui::div().flex_1().flex_col().child(gui::div().text_color(gui::rgb(0xa8a6a0)).child("author " + std::to_string(ix % 17)))
                            .child(std::move(body)));
           })
        .size_full();
  }
};

void BM_ScrollMessageList(benchmark::State& state) {
  gui::App& a = app();
  auto view = a.new_entity<Messages>();
  gui::Window& w = open(view, {900, 900});
  gui::ListState ls = view.read(a).state;
  float dir = 120;
  for (auto _ : state) {
    if (ls.logical_scroll_top().item_ix > 9000) dir = -120;
    if (ls.logical_scroll_top().item_ix < 100 && dir < 0) dir = 120;
    ls.scroll_by(dir);
    w.draw();
  }
  state.counters["top_item"] = double(ls.logical_scroll_top().item_ix);
  a.close_window(w);
}
BENCHMARK(BM_ScrollMessageList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
