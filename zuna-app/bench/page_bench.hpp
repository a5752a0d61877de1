// The page benchmarks start from a page-shot's state on a fresh demo app (offscreen, 1400 x 900
// unless the shot says otherwise), add the data their target names, and time frames of it.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::bench {

// The demo app after the named shot's preparation and settling time. Closing it puts back what
// the shot changed for the whole process (the route table and the per-thread view states), as
// page-shots does between shots.
class ShotApp {
 public:
  // `size` (when not empty) stands in for the shot's window size.
  explicit ShotApp(std::string_view shot, gui::Size size = {});
  ~ShotApp();
  ShotApp(const ShotApp&) = delete;
  ShotApp& operator=(const ShotApp&) = delete;
  demo::Demo& demo() { return *demo_; }
  demo::Demo* operator->() { return demo_.get(); }

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
  std::unique_ptr<demo::Demo> demo_;
};

// Frames of the window, one per iteration: `change(i)` first when given, then the view renders
// again (a notify of the shell) and the frame is drawn. `target_ms` goes in the counters.
void time_frames(benchmark::State& state, demo::Demo& d, double target_ms,
                 const std::function<void(int)>& change = {});

// A crowd added to the store: communities "c-<tag><n>" named "Comunidade <n>", each with one
// category of channels "<community>/canal-<k>" (every `voice_every`-th a voice room, from
// k = 0), and people present "u-<tag><n>" named "Pessoa <n>".
struct Crowd {
  std::string tag;
  int communities = 0, channels = 0, voice_every = 1, people = 0;
};

inline void add_crowd(Store& s, const Crowd& crowd) {
  for (int c = 0; c < crowd.communities; ++c) {
    store::Community com;
    com.id = "c-" + crowd.tag + std::to_string(c);
    com.name = "Comunidade " + std::to_string(c);
    store::Category cat;
    cat.id = com.id + "/cat";
    for (int k = 0; k < crowd.channels; ++k) {
      store::Channel ch;
      ch.id = com.id + "/canal-" + std::to_string(k);
      ch.name = "canal " + std::to_string(k);
      ch.voice = k % crowd.voice_every == 0;
      cat.channels.push_back(ch);
    }
    com.categories.push_back(std::move(cat));
    s.communities.push_back(std::move(com));
  }
  for (int p = 0; p < crowd.people; ++p) {
    records::LiveUser u;
    u.id = "u-" + crowd.tag + std::to_string(p);
    u.name = "Pessoa " + std::to_string(p);
    s.frames.presence[u.id] = u;
  }
}

}  // namespace zuna::bench
