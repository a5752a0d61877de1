/*
 * Builds a demo app from a named page shot, undoes the shot's process-wide changes when it closes,
 * and times frames of its window. The route table is copied before the shot's preparation can
 * touch it, and written back only after the demo is gone. An unknown shot name aborts the run.
 */
#include "zuna-app/bench/page_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::bench {

struct ShotApp::Saved {
  shell::Routes routes = shell::routes();
};

ShotApp::ShotApp(std::string_view shot, gui::Size size) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  saved_ = std::make_unique<Saved>();
  for (auto& s : shots::all_shots()) {
    if (s.name != shot) continue;
    demo::Options o = s.options;
    if (size.width > 0 && size.height > 0) o.size = size;
    demo_ = std::make_unique<demo::Demo>(o);
    if (s.prepare) s.prepare(*demo_);
    demo_->advance(s.settle);
    return;
  }
  std::fprintf(stderr, "no page shot named %.*s\n", int(shot.size()), shot.data());
  std::abort();
}

// The demo goes first, so that it is torn down while the routes and view states it ran with are
// still in place.
ShotApp::~ShotApp() {
  demo_.reset();
  shell::routes() = saved_->routes;
  apps::apps_view_state() = {};
  soltar::drop_state() = {};
  voice::reset_voice_ui();
  modals::reset_settings_views();
}

void time_frames(benchmark::State& state, demo::Demo& d, double target_ms, const std::function<void(int)>& change) {
  int i = 0;
  for (auto _ : state) {
    if (change) change(i);
    ++i;
    d.update_shell([](Shell&, gui::Context<Shell>&) {});
    d.window->draw();
  }
  // A target of zero means none is set, and the counter is left out.
  if (target_ms > 0) state.counters["target_ms"] = target_ms;
}

}  // namespace zuna::bench
