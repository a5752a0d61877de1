// The projects modals at 1400 x 900: a project page's overview (8 images, 30 members, 6 links) and
// a community's project list of 60 cards, both grown from the demo's projects. No target is set;
// the figures go in the table.
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

// Each list is topped up from its present size, so the demo's own entries stay: with 3 images,
// img-3 to img-7 are added, and with 8 or more none.
void BM_ProjectPageOverviewFrame(benchmark::State& state) {
  const std::string id = "0000000000000004";
  bench::ShotApp app("project-visitor-overview", {1400, 900});
  app->update([&](Store& s) {
    auto it = s.projects.find(id);
    if (it == s.projects.end()) return;
    auto& p = it->second;
    for (size_t i = p.images.size(); i < 8; ++i)
      p.images.push_back(store::ImageLink{"img-" + std::to_string(i), p.cover.url});
    for (size_t i = p.members.size(); i < 30; ++i) {
      records::ProjectMember m;
      m.user.id = "u-m" + std::to_string(i);
      m.user.name = "Pessoa " + std::to_string(i);
      p.members.push_back(std::move(m));
    }
    for (size_t i = p.links.size(); i < 6; ++i)
      p.links.push_back({"Link " + std::to_string(i), "https://exemplo" + std::to_string(i) + ".com.br"});
  });
  app->advance(std::chrono::milliseconds(600));
  // The update above returns quietly when the project is missing, so its absence is reported here,
  // and the timing loop then runs no iterations.
  if (!app->store().projects.contains(id)) state.SkipWithError("the demo has no such project");
  bench::time_frames(state, app.demo(), 0);
}
BENCHMARK(BM_ProjectPageOverviewFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProjectsListFrame(benchmark::State& state) {
  bench::ShotApp app("project-list-community");
  size_t cards = 0;
  app->update([&](Store& s) {
    for (auto& [key, list] : s.project_lists) {
      // Nothing to copy from in an empty list, and the modulo below would divide by zero.
      if (list.empty()) continue;
      // A copy, since push_back may move the list's elements while one is being read. It also
      // keeps suffixes from piling up: with 4 seeds, card 4 is seed 0 with "-4" and card 59 is
      // seed 3 with "-59".
      const auto seed = list;
      for (size_t i = list.size(); i < 60; ++i) {
        auto p = seed[i % seed.size()];
        p.id += "-" + std::to_string(i);
        p.name += " " + std::to_string(i);
        list.push_back(std::move(p));
      }
      cards = std::max(cards, list.size());
    }
  });
  app->advance(std::chrono::milliseconds(600));
  // The largest list's size: it stays 0 when every list was empty, and is at least 60 once one has
  // been filled.
  if (cards < 60) state.SkipWithError("the demo's project list is empty");
  bench::time_frames(state, app.demo(), 0);
}
BENCHMARK(BM_ProjectsListFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
