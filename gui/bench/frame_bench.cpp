// Frame cost of a synthetic page shaped like the main window: render, layout, prepaint,
// paint into the scene and raster with QPainterRenderer, with warm text and image caches.
//
// Figures (RelWithDebInfo, medians of 5, CPU time, on the build machine loaded 22-33 by other
// builds; wall times there vary by a third from run to run, so the raster step is also given in
// callgrind instructions, which do not):
//   before (previous figures, load 30-50): BM_MainWindowFrame 3.03 ms, BM_MainWindowFrameFullRaster
//   10.4 ms; BM_BusyFullFrame 16.9 ms; caret 5.76, typed character 5.57, incoming message
//   4.42, hover 5.04, speaking ring 0.27 ms.
//   now, the old and new renderer in one sitting (old -> new): FullRaster 9.7-12.3 -> 9.3-9.7 ms
//   (target 6 ms: missed; the scene alone, BM_MainWindowFrameScene, is 2.8-3.5 ms);
//   BM_BusyFullFrame 15.2-15.4 -> 10.9-11.1 ms; caret 5.3-6.0 -> 5.1-5.7, typed character
//   5.0-6.2 -> 5.0-6.6, incoming message 4.3-5.5 -> 3.7-5.1, hover 4.9-5.9 -> 6.1-6.6 ms
//   (target 1.5 ms: missed; these render and lay out the whole page, which the raster step
//   does not decide), speaking ring 0.21-0.25 -> 0.18-0.20 ms (met).
//   Raster step of a full frame (callgrind, Window::rasterize_scene): main window 35.1 M ->
//   19.5 M instructions per frame (-44 %), busy window -46 %.
//   GL under Mesa: not run this time.
//   Later (old -> new renderer in one sitting, load 3.6-6.6, CPU medians of 5, three sittings):
//   FullRaster 3.07-3.46 -> 2.40-2.50 ms (target 6 ms: met here; the last figures, 8.35 ms, were
//   taken at load 24-30); BM_BusyFullFrame 3.44-4.30 -> 2.72-3.45 ms. Raster step of a warm full
//   frame (callgrind, Window::rasterize_scene, a frame after the one that keeps glyph masks):
//   main window 22.8 M -> 11.1 M instructions (-51 %), busy window 21.7 M -> 11.7 M; the frame
//   that makes the masks costs 25.5 M. Shadows keep a copy with their box's coverage applied per
//   sub-pixel place (8.8 M -> 2.6 M), glyph runs blend kept coverage instead of Qt's glyph cache
//   (6.6 M -> 2.2 M); rounded fills are 3.7 M, most of it the interior fills themselves.
//   Small frames unchanged in instructions (incoming message raster 1.6-1.9 M either way);
//   the message list scroll 1.86-1.88 -> 1.77-1.82 ms.
#include <benchmark/benchmark.h>

#include <QOffscreenSurface>
#include <QPainterPath>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "gui/gallery/page.hpp"
#include "gui/src/gl_renderer.hpp"
#include "gui/src/renderer.hpp"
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
  e.forget_previous();  // nothing to take over: every box is laid out
  const uint64_t passes = gui::LayoutEngine::uncached_passes();
  for (auto _ : state) e.compute(root, {1400, 900});
  state.counters["elements"] = double(e.node_count());
  // Measuring passes the layout's memo did not answer, per compute.
  state.counters["measures"] = double(gui::LayoutEngine::uncached_passes() - passes) / double(state.iterations());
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
  const uint64_t passes = gui::LayoutEngine::uncached_passes();
  for (auto _ : state) {
    if (ls.logical_scroll_top().item_ix > 9000) dir = -120;
    if (ls.logical_scroll_top().item_ix < 100 && dir < 0) dir = 120;
    ls.scroll_by(dir);
    w.draw();
  }
  state.counters["top_item"] = double(ls.logical_scroll_top().item_ix);
  state.counters["measures"] = double(gui::LayoutEngine::uncached_passes() - passes) / double(state.iterations());
  a.close_window(w);
}
BENCHMARK(BM_ScrollMessageList)->Unit(benchmark::kMillisecond);

// The benchmark page beside a side panel with the small changes a session makes all the time:
// a composer with a caret and typed text, a chat list pinned to its end, and a speaking ring.
// Each benchmark applies one change and draws the frame the window would draw for it (render,
// layout, prepaint, scene, damage and raster of the damaged area); BM_BusyFullFrame is the
// whole-window raster frame of the same window (every view rendered), the reference for the
// ratios. The page's rail and tiles are views of their own (as a page built of views would be),
// so a change in the panel (which the Busy view renders) or a hover on the rail leaves the tiles
// clean and the window keeps them instead of rendering them again.
struct SyntheticRail {
  gui::AnyElement render(gui::Window&, gui::Context<SyntheticRail>&) { return gallery::synthetic_rail(); }
};
struct SyntheticTiles {
  int tiles;
  gui::AnyElement render(gui::Window&, gui::Context<SyntheticTiles>&) { return gallery::synthetic_tiles(tiles); }
};

struct Busy {
  gui::Entity<SyntheticRail> rail;
  gui::Entity<SyntheticTiles> tiles;
  bool caret_on = true;
  std::string typed = "Bom dia";
  gui::ListState chat{200, gui::ListAlignment::Bottom, 200};
  gui::AnyElement render(gui::Window&, gui::Context<Busy>&) {
    auto side = gui::div().w(320).h_full().flex_col().gap(8).p(8).bg(gui::rgb(0x1a1a19));
    side.child(gui::div().relative().size(48).child(gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
        [](gui::Bounds b, int&, gui::Window& w, gui::App& a) {
          // The speaking ring: its width and alpha follow the clock.
          float t = float(std::chrono::duration<double>(a.now().time_since_epoch()).count());
          float k = 0.5f + 0.5f * std::sin(t * 9);
          QPainterPath ring;
          ring.addEllipse(QRectF(b.left() + 2, b.top() + 2, b.size.width - 4, b.size.height - 4));
          w.paint_path({ring, std::nullopt, gui::Stroke{gui::rgba(0x3ddc84ff).opacity(0.4f + 0.6f * k), 2 + 2 * k}});
          w.request_paint_frame();
        }).size_full()));
    side.child(gui::list(chat, [](size_t ix, gui::Window&, gui::App&) -> gui::AnyElement {
                 return gui::div().flex_row().gap(6).p(4).child(gui::div().size(24).rounded_full().bg(gui::rgb(0x3a3a3a)))
                     .child(gui::div().flex_1().child("Mensagem " + std::to_string(ix) + " com algumas palavras"));
               }).flex_1().w_full());
    auto composer = gui::div().relative().h(36).w_full().rounded(8).bg(gui::rgb(0x242423)).px(10).flex_row().items_center();
    composer.child(gui::div().text_color(gui::rgb(0xe8e6e0)).child(typed));
    if (caret_on) composer.child(gui::div().w(1).h(18).bg(gui::white()));
    side.child(std::move(composer));
    auto page = gallery::synthetic_root().child(gui::view(rail)).child(gui::view(tiles));
    return gui::div().size_full().flex_row().child(gui::div().flex_1().h_full().child(std::move(page)))
        .child(std::move(side));
  }
};

struct BusyWindow {
  gui::Entity<Busy> view;
  gui::Window* w;
  explicit BusyWindow(bool tracking = true)
      : view(app().new_entity<Busy>(
            Busy{app().new_entity<SyntheticRail>(), app().new_entity<SyntheticTiles>(SyntheticTiles{300})})),
        w(&open(view, {1400, 900})) {
    w->set_damage_tracking(tracking);
    w->set_view_caching(tracking);
    w->draw();
  }
  ~BusyWindow() { app().close_window(*w); }
  template <class F>
  void change(F f) {
    view.update(app(), [&](Busy& b, gui::Context<Busy>& cx) {
      f(b);
      cx.notify();
    });
    w->draw_if_needed();
  }
  void report(benchmark::State& state, int64_t damaged, int64_t frames) {
    state.counters["damaged_px_per_frame"] = double(damaged) / double(std::max<int64_t>(1, frames));
  }
  int64_t damaged() const {
    int64_t a = 0;
    for (const QRect& r : w->last_damage()) a += int64_t(r.width()) * r.height();
    return a;
  }
};

// Layout taking over unchanged subtrees (medians of 5, load 10-18): caret blink 2.56 ms, typed
// character 2.88, incoming message 2.91, hover 4.53 against BM_BusyFullFrame 13.9 ms (18-33 %);
// callgrind per frame: small changes 8.0 M instructions (hover 10.8 M), full frame 49.9 M
// (before: 17.1 M, hover 19.8 M, full 59.1 M).
// Cheaper per-frame bookkeeping (damage keys hashed by word and walked side by side, text cache
// and layout fingerprints without per-field byte hashes, a flat index of the previous layout,
// boxes and texts from free lists), callgrind instructions per iteration, old -> new in one
// sitting: caret blink 7.18 M -> 4.90 M, typed character 7.24 -> 4.98, incoming message 7.17 ->
// 4.94, hover 9.18 -> 5.81 (a hover iteration is its frame and the ring's paint frame), full
// frame 52.5 -> 40.9 M. CPU medians of 5, old and new alternating twice: at load 7-8, caret
// 1.54-2.03 -> 1.01-1.17 ms, typed character 1.53-1.99 -> 1.05-1.80, incoming message 1.84-2.76
// -> 0.86-0.99, hover 1.94-2.00 -> 0.95-1.67, BM_BusyFullFrame 6.27-8.26 -> 5.28-5.34 ms; at
// load 6-7, caret 1.22-1.34 -> 0.84-0.91, typed character 1.31-1.33 -> 0.92-0.97, incoming
// message 1.17-1.21 -> 0.86-0.91, hover 1.36-1.49 -> 0.98-1.02, full frame 4.09-4.51 -> 3.31-4.19
// ms (target 1.5 ms: met at these loads; 10 % of a full frame: missed, 21-30 %).
// Clean views kept from frame to frame (the rail and the tiles above; no render, their layout
// nodes, hit areas, primitives and damage keys taken over), callgrind instructions per drawn
// frame, old -> new: caret blink 4.82 M -> 1.40 M, typed character 4.91 -> 1.58, incoming
// message 4.87 -> 1.46, hover 2.78 -> 1.16 (an iteration is two frames), full frame 34.0 M either
// way. CPU medians of 5, new / old / new at load 5-7: caret 0.193 / 0.875 / 0.185 ms, typed
// character 0.260 / 0.962 / 0.234, incoming message 0.169 / 0.837 / 0.172, hover 0.264 / 0.914 /
// 0.268, BM_BusyFullFrame 2.85 / 3.26 / 3.64 ms: small frames are 4.7-9.3 % of a full frame.
// Merged tree (with the renderer's opaque blends), load 14-17, CPU medians of 5: caret 0.181 ms,
// typed character 0.254, incoming message 0.169, hover 0.259 against BM_BusyFullFrame 3.29 ms
// (5.1-7.9 %), speaking ring 0.110 (3.3 %); BM_MainWindowFrameFullRaster 2.52 ms. Final tree at
// load 1-4, three runs: caret 0.173-0.179, typed character 0.242-0.249, incoming message
// 0.163-0.182, hover 0.253-0.258 against BM_BusyFullFrame 2.68-2.73 ms (6.0-9.6 %).
void BM_BusyFullFrame(benchmark::State& state) {
  BusyWindow b(false);
  for (auto _ : state) b.w->draw();
}
BENCHMARK(BM_BusyFullFrame)->Unit(benchmark::kMillisecond);

void BM_BusyCaretBlink(benchmark::State& state) {
  BusyWindow b;
  int64_t px = 0, n = 0;
  for (auto _ : state) {
    b.change([](Busy& s) { s.caret_on = !s.caret_on; });
    px += b.damaged(), ++n;
  }
  b.report(state, px, n);
}
BENCHMARK(BM_BusyCaretBlink)->Unit(benchmark::kMillisecond);

void BM_BusyTypedCharacter(benchmark::State& state) {
  BusyWindow b;
  int64_t px = 0, n = 0;
  for (auto _ : state) {
    b.change([](Busy& s) {
      if (s.typed.size() > 40) s.typed.resize(7);
      s.typed += 'a';
    });
    px += b.damaged(), ++n;
  }
  b.report(state, px, n);
}
BENCHMARK(BM_BusyTypedCharacter)->Unit(benchmark::kMillisecond);

void BM_BusyIncomingMessage(benchmark::State& state) {
  BusyWindow b;
  int64_t px = 0, n = 0;
  for (auto _ : state) {
    b.change([](Busy& s) {
      size_t count = s.chat.item_count();
      s.chat.splice(count, count, 1);  // pinned to the end: the list follows it
    });
    px += b.damaged(), ++n;
  }
  b.report(state, px, n);
}
BENCHMARK(BM_BusyIncomingMessage)->Unit(benchmark::kMillisecond);

void BM_BusyHover(benchmark::State& state) {
  BusyWindow b;
  gui::TestWindow tw(*b.w);
  bool a = false;
  int64_t px = 0, n = 0;
  for (auto _ : state) {
    tw.move_to(a ? gui::Point{700, 450} : gui::Point{60, 120});
    a = !a;
    px += b.damaged(), ++n;
  }
  b.report(state, px, n);
}
BENCHMARK(BM_BusyHover)->Unit(benchmark::kMillisecond);

// The ring's frame: only its canvas paints again (no render or layout of the page).
void BM_BusySpeakingRingFrame(benchmark::State& state) {
  BusyWindow b;
  app().use_fake_clock();
  int64_t px = 0, n = 0;
  for (auto _ : state) {
    app().advance_clock(std::chrono::milliseconds(16));
    b.w->draw_if_needed();
    px += b.damaged(), ++n;
  }
  b.report(state, px, n);
  state.counters["paint_frames"] = double(b.w->paint_frame_count());
}
BENCHMARK(BM_BusySpeakingRingFrame)->Unit(benchmark::kMillisecond);

// A clock ticking in a header beside a `flex_1` spacer, over the rail and 300 tiles kept as views:
// the clock's text changes width with each tick, so the spacer does too. Each iteration is one
// tick and its frame; `views_rendered` counts the clock, the page and the tiles' holder each
// frame renders (the clock alone when the spacer's move keeps the page: before, the frame was
// built a second time with nothing kept, every view rendered again).
struct Clock {
  int seconds = 5;
  int* renders;
  gui::AnyElement render(gui::Window&, gui::Context<Clock>&) {
    ++*renders;
    return gui::div().flex_row().items_center().h(22).px(6).rounded(6).bg(gui::rgb(0x304050))
        .child(std::string(size_t(1 + seconds % 3), '1') + ":" + std::to_string(seconds));
  }
};
struct CountedTiles {
  gui::Entity<SyntheticTiles> tiles;
  int* renders;
  gui::AnyElement render(gui::Window&, gui::Context<CountedTiles>&) {
    ++*renders;
    return gui::div().flex_1().min_h(0).child(gui::view(tiles));
  }
};
struct ClockedPage {
  gui::Entity<Clock> clock;
  gui::Entity<SyntheticRail> rail;
  gui::Entity<CountedTiles> tiles;
  int* renders;
  gui::AnyElement render(gui::Window&, gui::Context<ClockedPage>&) {
    ++*renders;
    auto header = gui::div().flex_row().items_center().gap(8).h(32).px(10).bg(gui::rgb(0x1a1a19))
        .child("Sala de voz").child(gui::div().flex_1()).child(gui::view(clock));
    return gui::div().size_full().flex_col().child(std::move(header))
        .child(gui::div().flex_1().min_h(0).flex_row().child(gui::view(rail)).child(gui::view(tiles)));
  }
};
// The window's root, holding the page as a view (the root's own view is never kept around one).
struct ClockedRoot {
  gui::Entity<ClockedPage> page;
  gui::AnyElement render(gui::Window&, gui::Context<ClockedRoot>&) { return gui::div().size_full().child(gui::view(page)); }
};

[[gnu::noinline]] void one_clock_tick(gui::Entity<Clock>& clock, gui::Window& w) {
  clock.update(app(), [](Clock& c, gui::Context<Clock>& cx) { ++c.seconds, cx.notify(); });
  w.draw_if_needed();
}

void BM_ClockBesideSpacer(benchmark::State& state) {
  int renders = 0;
  auto clock = app().new_entity<Clock>(Clock{5, &renders});
  auto tiles = app().new_entity<CountedTiles>(
      CountedTiles{app().new_entity<SyntheticTiles>(SyntheticTiles{300}), &renders});
  auto page = app().new_entity<ClockedPage>(ClockedPage{clock, app().new_entity<SyntheticRail>(), tiles, &renders});
  gui::Window& w = open(app().new_entity<ClockedRoot>(ClockedRoot{page}), {1400, 900});
  w.set_damage_tracking(true);
  w.set_view_caching(true);
  for (int i = 0; i < 12; ++i) one_clock_tick(clock, w);  // warm: every clock width seen
  renders = 0;
  int64_t n = 0;
  for (auto _ : state) one_clock_tick(clock, w), ++n;
  state.counters["views_rendered"] = double(renders) / double(std::max<int64_t>(1, n));
  app().close_window(w);
}
BENCHMARK(BM_ClockBesideSpacer)->Unit(benchmark::kMillisecond);

// The same full frame drawn by the OpenGL renderer (Mesa's software rasteriser where there is
// no GPU; needs a display: DISPLAY=:N). Skipped without a context.
void BM_BusyFullFrameGl(benchmark::State& state) {
  BusyWindow b(false);
  QOffscreenSurface surface;
  QSurfaceFormat f;
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  surface.setFormat(f);
  surface.create();
  std::string why;
  auto gl = gui::GlRenderer::create(&surface, &why);
  if (!gl) {
    state.SkipWithError(("no OpenGL: " + why).c_str());
    return;
  }
  QSize px = b.w->frame_image().size();
  auto keys = gui::damage_keys(b.w->scene(), 1, px);
  for (auto _ : state) {
    gl->draw(b.w->scene(), px, 1, gui::black(), {QRect(QPoint(0, 0), px)}, keys);
    (void)gl->read_frame().width();  // waits for the GPU to finish
  }
  state.SetLabel(gl->description());
}
BENCHMARK(BM_BusyFullFrameGl)->Unit(benchmark::kMillisecond);

// The blur alone: arg 0 the rows-at-a-time passes, 1 the one-pixel-at-a-time ones. A voice tile's
// shrunk backdrop (60 x 42, radius 5.5) and a card-sized unshrunk one (360 x 240, radius 6).
void BM_BlurImage(benchmark::State& state) {
  const int w = int(state.range(1)), h = int(state.range(2));
  QImage src(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.setPixel(x, y, 0xff000000u | uint32_t(x * 2654435761u ^ y * 40503u) >> 8);
  const float radius = float(state.range(3)) / 2;
  for (auto _ : state) {
    QImage img = src;
    img.detach();
    state.range(0) ? gui::blur_image_scalar(img, radius, true) : gui::blur_image(img, radius, true);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_BlurImage)->Args({0, 60, 42, 11})->Args({1, 60, 42, 11})->Args({0, 360, 240, 12})->Args({1, 360, 240, 12})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The memo keyed on every input, to compare its measuring passes against.
  if (std::getenv("ZUNA_BENCH_FULL_MEMO_KEYS")) gui::LayoutEngine::set_full_memo_keys(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
