// The rail pages at 1400 x 900: a Home frame with 50 communities, 300 people online and 40 live
// rooms beside the demo's feed, and an Explore frame with 300 directory entries while the
// pointer rests on a card (a full frame, and a frame of the pointer moving to another card).
#include <boost/json.hpp>

#include <string>

#include "gui/src/layout.hpp"
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

void crowd(Store& s) {
  bench::add_crowd(s, {.tag = "bench-", .communities = 50, .channels = 4, .voice_every = 4, .people = 300});
  for (int r = 0; r < 40; ++r) {
    auto& room = s.frames.voice["c-bench-" + std::to_string(r) + "/canal-0"];
    for (int k = 0; k < 3; ++k) {
      records::VoiceFlags f{};
      f.at = k + 1;
      room["u-bench-" + std::to_string(r * 3 + k)] = f;
    }
  }
}

void BM_HomeFrame(benchmark::State& state) {
  bench::ShotApp app("home");
  app->update(crowd);
  app->advance(std::chrono::milliseconds(1500));
  bench::time_frames(state, app.demo(), 4);
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The crowded Home of `BM_HomeFrame`, ten of its communities hosted with 1,000 members each (a
// third present), after a Store change it does not show (a message of mine in one of the
// communities' channels): the notify, Home's digest and the frame. Argument 0: the communities'
// revision moved with each message, so the digest walks every community, its online count (its
// members) and its channels, as each notify did before that share was kept; 1: it does not.
void BM_HomeAfterUnrelatedChange(benchmark::State& state) {
  bench::ShotApp app("home");
  app->update(crowd);
  app->update([](Store& s) {
    for (int c = 0; c < 10; ++c) {
      store::Community& com = s.communities[s.communities.size() - 50 + size_t(c)];
      com.hosted = true;
      for (int m = 0; m < 1'000; ++m) {
        const std::string id = "u-bh" + std::to_string(c) + "-" + std::to_string(m);
        com.members.push_back(id);
        if (m % 3 == 0) s.frames.presence[id] = records::LiveUser{.id = id, .name = "Pessoa " + id};
      }
    }
    store::move_view_rev(s, store::ViewPart::online);
  });
  app->advance(std::chrono::milliseconds(1500));
  demo::Demo& d = app.demo();
  const bool kept = state.range(0) == 1;
  const uint64_t walks = pages::home_communities_walks(), frames = d.window->window().frame_count();
  uint64_t serial = 0;
  for (auto _ : state) {
    d.core.update(d.app, [&](Core& k, gui::Context<Core>& cx) {
      boost::json::object m{{"id", "hm" + std::to_string(++serial)}, {"author", k.store->my_id()}, {"text", "oi"},
                            {"at", k.store->clock().wall_ms()}};
      k.store->handle_frame(boost::json::object{{"t", "msg"}, {"channel", "c-bench-1/canal-1"}, {"msg", m}});
      if (!kept) store::move_view_rev(*k.store, store::ViewPart::communities);
      cx.notify();
    });
    d.pump();
    d.window->draw_if_needed();
  }
  state.counters["walks"] = benchmark::Counter(double(pages::home_communities_walks() - walks), benchmark::Counter::kAvgIterations);
  state.counters["frames"] =
      benchmark::Counter(double(d.window->window().frame_count() - frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HomeAfterUnrelatedChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Steps of 33 ms until the window draws (a frame or a paint frame): on Home with the incoming
// call card ringing, that is the ring's next step (`--toggle-collect='*one_ringing_frame*'`).
[[gnu::noinline]] uint64_t one_ringing_frame(demo::Demo& d) {
  const gui::Window& w = d.window->window();
  const uint64_t drawn = w.frame_count() + w.paint_frame_count();
  for (int step = 0; step < 90 && w.frame_count() + w.paint_frame_count() == drawn; ++step) {
    d.app.advance_clock(std::chrono::microseconds(33'334));
    d.pump();
    d.window->draw_if_needed();
  }
  return w.frame_count() + w.paint_frame_count() - drawn;
}

// The crowded Home of `BM_HomeFrame` under the incoming call card, the card ringing (its deadline
// lifted): a clock-only frame per iteration, which should repaint the ring and lay out nothing.
void BM_HomeRingingCardFrame(benchmark::State& state) {
  bench::ShotApp app("incoming-call");
  app->update(crowd);
  app->update([](Store& s) { s.ring_deadline.reset(); });
  app->advance(std::chrono::milliseconds(1500));
  for (int i = 0; i < 4; ++i) one_ringing_frame(app.demo());
  const gui::Window& w = app->window->window();
  const uint64_t built = w.frame_count(), painted = w.paint_frame_count();
  const uint64_t passes = gui::LayoutEngine::uncached_passes();
  const uint64_t cards = app->shell_state().regions->call_card.peek().renders();
  uint64_t drawn = 0, steps = 0;
  for (auto _ : state) {
    drawn += one_ringing_frame(app.demo());
    ++steps;
  }
  const double n = steps ? double(steps) : 1;
  state.counters["built_frames_per_step"] = double(w.frame_count() - built) / n;
  state.counters["paint_frames_per_step"] = double(w.paint_frame_count() - painted) / n;
  state.counters["layout_misses_per_frame"] =
      drawn ? double(gui::LayoutEngine::uncached_passes() - passes) / double(drawn) : 0;
  state.counters["card_renders_per_step"] =
      double(app->shell_state().regions->call_card.peek().renders() - cards) / n;
  state.counters["target_ms"] = 1;
}
BENCHMARK(BM_HomeRingingCardFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The explore page with 300 directory entries, the pointer resting on a card.
void explore_with_300(bench::ShotApp& app) {
  boost::json::value frame = demo::session().at("explore");
  auto& list = frame.as_object()["communities"].as_array();
  const boost::json::array seed = list;
  list.clear();
  for (size_t i = 0; list.size() < 300; ++i) {
    boost::json::object c = seed[i % seed.size()].as_object();
    c["id"] = std::string(c["id"].as_string()) + "-" + std::to_string(i);
    list.push_back(std::move(c));
  }
  app->update([&](Store& s) { s.handle_frame(frame); });
  app->advance(std::chrono::milliseconds(1500));
  app->window->move_to(gui::Point{640, 420});
  app->advance(std::chrono::milliseconds(300));
}

// A full frame: the shell renders again (every view of the page with it, as a resize does).
void BM_ExploreFrame(benchmark::State& state) {
  bench::ShotApp app("explore-results");
  explore_with_300(app);
  for (auto _ : state) {
    app->window->window().refresh();
    app->window->draw();
  }
  state.counters["target_ms"] = 8;
}
BENCHMARK(BM_ExploreFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A hover frame: the pointer goes from one card to the next, each frame drawn (the two cards,
// and the views above them, render; the other cards are kept).
void BM_ExploreFrameWithHover(benchmark::State& state) {
  bench::ShotApp app("explore-results");
  explore_with_300(app);
  const gui::Point at[2] = {{640, 420}, {1000, 420}};
  int i = 0;
  double damaged = 0, frames = 0;
  const uint64_t frames_before = app->window->window().frame_count();
  for (auto _ : state) {
    app->window->move_to(at[++i % 2]);
    for (const QRect& r : app->window->window().last_damage()) damaged += double(r.width()) * r.height();
    app->window->draw();
    for (const QRect& r : app->window->window().last_damage()) damaged += double(r.width()) * r.height();
  }
  frames = double(app->window->window().frame_count() - frames_before);
  state.counters["target_ms"] = 2;
  state.counters["damaged_px"] = benchmark::Counter(damaged, benchmark::Counter::kAvgIterations);
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExploreFrameWithHover)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A notify of the Shell alone over 300 cards (any UI action does one), each frame drawn: the
// page's digest is all it has to take, and nothing it shows changed.
void BM_ExploreShellNotify(benchmark::State& state) {
  bench::ShotApp app("explore-results");
  explore_with_300(app);
  for (auto _ : state) {
    app->update_shell([](Shell&, gui::Context<Shell>&) {});
    app->window->draw();
  }
}
BENCHMARK(BM_ExploreShellNotify)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The hover's zoom as it runs: 16 ms a frame, the pointer going to the other card every 40
// frames (one cover growing, the one left shrinking back; the two cards repaint each frame).
void BM_ExploreHoverZoomFrame(benchmark::State& state) {
  bench::ShotApp app("explore-results");
  explore_with_300(app);
  const gui::Point at[2] = {{640, 420}, {1000, 420}};
  int i = 0;
  for (auto _ : state) {
    if (i % 40 == 0) app->window->move_to(at[(i / 40 + 1) % 2]);
    ++i;
    app->app.advance_clock(std::chrono::milliseconds(16));
    app->window->draw();
  }
}
BENCHMARK(BM_ExploreHoverZoomFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
