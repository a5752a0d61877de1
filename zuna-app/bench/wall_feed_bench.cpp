// One frame of a community wall on the demo store at 1400 x 900: 50 posts, 10 of them with
// two pictures, and three posts with 100 comments open, rendered, laid out and painted on the
// offscreen platform, scrolled to the first open thread. Target: well under the 33 ms
// animation tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gui/src/window.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace {

const std::string kWall = "c-0000000001";

// The wall of 50 posts and three open threads of 100 comments, scrolled to the first thread.
bool open_wall(zuna::demo::Demo& d) {
  const std::string& c = kWall;
  d.update([&](zuna::Store& s) {
    s.enter_community(c);
    s.open_chat(zuna::place::Channel{c, c + "/~feed"});
  });
  d.advance(std::chrono::milliseconds(600));
  d.update([&](zuna::Store& s) {
    auto& w = s.mural.walls[c];
    w.posts.clear();
    for (int i = 0; i < 50; ++i) {
      zuna::store::WallPost p{.id = "b-" + std::to_string(i), .author = "u-00" + std::to_string(1 + i % 9),
                              .name = "Pessoa", .at = s.clock().wall_ms() - i * 60'000,
                              .text = "Um post do mural com algumas palavras para medir o texto."};
      if (i % 5 == 0) {
        for (int k = 0; k < 2; ++k) {
          zuna::records::FileInfo f{.name = "f.jpg", .size = 1000, .type = "image/jpeg",
                                    .url = "https://media.tavro.example/b" + std::to_string(i * 2 + k) + ".jpg"};
          p.files.push_back(f);
        }
      }
      w.posts.push_back(p);
    }
    for (int t = 0; t < 3; ++t) {
      const std::string post = "b-" + std::to_string(t);
      s.mural.open_comments.insert(post);
      auto& list = s.mural.comments[post];
      for (int k = 0; k < 100; ++k) {
        list.push_back(zuna::store::WallComment{.id = post + "-c" + std::to_string(k), .author = "u-002",
                                                .name = "Alguém", .text = "Comentário de teste"});
      }
    }
  });
  d.advance(std::chrono::milliseconds(1000));
  // Only what is in view is built, so the view goes down to the first open thread (the heading,
  // banner, main room and composer fill the top): the thread's comments fill the window.
  d.window->scroll("mural", gui::Point{0, 900});
  d.advance(std::chrono::milliseconds(100));
  for (const char* id : {"mu-c-b-0-c0", "mu-c-b-0-c9"}) {
    if (!d.window->bounds(id)) return false;
  }
  return true;
}

// The demo on that wall, or none (the run marked skipped).
std::unique_ptr<zuna::demo::Demo> wall_demo(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto d = std::make_unique<zuna::demo::Demo>();
  if (open_wall(*d)) return d;
  state.SkipWithError("the first thread is not shown");
  return nullptr;
}

void BM_WallFeedFrame(benchmark::State& state) {
  auto demo = wall_demo(state);
  if (!demo) return;
  zuna::demo::Demo& d = *demo;
  for (auto _ : state) {
    d.update_shell([](zuna::Shell&, gui::Context<zuna::Shell>&) {});
    d.window->draw();
  }
  state.counters["target_ms"] = 33;
}
BENCHMARK(BM_WallFeedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A notify of Core (nothing of the Store moved) on the same wall: the notify, the feed's digest
// and the frame. With argument 0 the wall's revision moves before each notify, so the digest
// walks every post and comment, as every notify did before the walk was keyed; with 1 it walks
// none.
void BM_WallFeedCoreNotify(benchmark::State& state) {
  auto demo = wall_demo(state);
  if (!demo) return;
  zuna::demo::Demo& d = *demo;
  const bool keyed = state.range(0) == 1;
  const uint64_t walks_before = zuna::mural::feed_posts_walks(kWall);
  for (auto _ : state) {
    d.core.update(d.app, [&](zuna::Core& k, gui::Context<zuna::Core>& cx) {
      if (!keyed) zuna::store::move_view_rev(*k.store, zuna::store::ViewPart::wall);
      cx.notify();
    });
    d.pump();
    d.window->draw_if_needed();
  }
  state.counters["walks"] = benchmark::Counter(double(zuna::mural::feed_posts_walks(kWall) - walks_before),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WallFeedCoreNotify)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
