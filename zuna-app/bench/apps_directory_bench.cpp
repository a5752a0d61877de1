// The apps modal's directory tab at 1400 x 900 with 60 apps, a search for "feira" answered with
// ten of them, and the demo's own apps that match. No target is set; the figure goes in the table.
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

void sixty_apps(Store& s) {
  std::vector<records::DirApp> all;
  for (int i = 0; i < 60; ++i) {
    records::DirApp a;
    a.id = "app-" + std::to_string(i);
    a.nome = (i % 6 == 0 ? "Feira " : "Jogo ") + std::to_string(i);
    a.descricao = "Um app da sala para jogar junto, com placar e rodadas curtas.";
    a.autor_nome = "Pessoa " + std::to_string(i);
    a.max_participantes = 4 + uint32_t(i % 8);
    a.versao.id = "v-" + a.id;
    all.push_back(std::move(a));
  }
  std::vector<records::DirApp> found;
  for (const auto& a : all)
    if (a.nome.starts_with("Feira")) found.push_back(a);
  s.apps.directory = std::move(all);
  s.apps.search_result = std::pair(std::string("feira"), std::move(found));
}

void BM_AppsDirectoryFrame(benchmark::State& state) {
  bench::ShotApp app("apps-modal-search");
  app->update(sixty_apps);
  app->advance(std::chrono::milliseconds(300));
  bench::time_frames(state, app.demo(), 0);
}
BENCHMARK(BM_AppsDirectoryFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
