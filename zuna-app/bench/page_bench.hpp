// The page benchmarks start from a page-shot's state on a fresh demo app (offscreen, 1400 x 900
// unless the shot says otherwise), add the data their target names, and time frames of it.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string_view>

#include "zuna-app/tools/page-shots/demo.hpp"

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

}  // namespace zuna::bench
