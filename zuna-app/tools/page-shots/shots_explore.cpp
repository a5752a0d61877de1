// The explore, ranking and home shots that need more than the demo's hello: the discovered
// communities of the demo's "explore" reply (results, the country picker, a preview), a
// signed-in creators board, and the home page's call blocks with online friends.
#include <boost/json.hpp>

#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

using namespace std::chrono_literals;

namespace {

// The demo's account (an adult, with its friends) with an access token, which the boards ask
// with; no server answers it here.
void sign_in(Store& s) { s.account_io.token->set("demo"); }

// Explore from the rail, with the directory the server answers its listing with (the demo's,
// unless another is named).
void explore_with(demo::Demo& d, const boost::json::value& directory) {
  d.update([](Store& s) { s.official_ids = std::set<std::string>{}; });
  paths::click(d, "rail-explore");
  d.update([&](Store& s) { s.handle_frame(directory); });
  d.advance(std::chrono::milliseconds(300));
}

void explore(demo::Demo& d) { explore_with(d, demo::session().at("explore")); }

// The reply the demo sends to `type`.
boost::json::value reply_to(std::string_view type) {
  for (const auto& r : demo::session().at("on").as_array())
    if (r.at("on").as_string() == type) return r.at("send");
  return {};
}

void ranking_board(Store& s) {
  sign_in(s);
  s.ranking_state.selected_tipo = "projetos";
  s.ranking_state.pref = [] {
      records::Pref p;
      p.aparecer_nos_rankings = true;
      p.pode_mudar = true;
      return p;
    }();
  std::vector<ranking::Entry> entries;
  const char* names[] = {"Marina Costa", "Diego Araújo", "Bia Fernandes", "Caio Ramos", "sub-demo", "Rafa Lima", "Nina Duarte"};
  for (uint32_t i = 0; i < 7; ++i) {
    ranking::Entry e;
    e.posicao = i + 1;
    e.sub = i == 4 ? "sub-demo" : "sub-" + std::to_string(i);
    if (i != 4) e.nome = names[i];
    e.valor = 48 - 6 * i;
    if (i == 0) e.atual = 3;
    e.titulo = i % 2 ? std::optional<std::string>("Mapa das feiras") : std::nullopt;
    e.url = "https://projeto" + std::to_string(i) + ".tavro.app";
    if (i == 1) e.app_id = "app-1";
    entries.push_back(std::move(e));
  }
  ranking::RankingSlot slot;
  slot.fetched_at = s.clock().now();
  slot.state = {ranking::Load::Loaded, ranking::RankedList{std::move(entries), true}, ""};
  s.ranking_state.rankings[{"projetos", ranking::RankingWindow::Semana}] = std::move(slot);
}

}  // namespace

void add_explore_shots(ShotList& list) {
  list.push_back(beside_ci({"explore-results", explore, std::chrono::milliseconds(1500), {},
                            paths::shows("x-card-pixel-arte")}));
  // The sponsored card in the second slot of the results, under the pointer: its cover grown,
  // the corners still round.
  // The sponsored card in the second slot of the results (the directory answer carries it),
  // under the pointer: its cover grown, the corners still round.
  list.push_back(beside_ci({"explore-sponsored",
                  [](demo::Demo& d) {
                    boost::json::value directory = demo::session().at("explore");
                    directory.as_object()["sponsored"] = boost::json::array{boost::json::object{
                        {"token", "demo-ad"}, {"label", "sponsored"}, {"campaign", "cmp-demo"},
                        {"title", "Feira de trocas no sábado"},
                        {"text", "Traga o que não usa mais e leve o que precisa."}, {"cta", "visit"},
                        {"image", "copacabana"}, {"destKind", "url"}, {"destName", "feiras.tavrofanu.com.br"},
                        {"slot", 1}}};
                    explore_with(d, directory);
                    d.advance(300ms);
                    paths::reveal(d, "explore", "xad-cmp-demo");
                    paths::hover(d, "xad-cmp-demo");
                  },
                  std::chrono::milliseconds(1500), {}, paths::shows("xad-cmp-demo")}));
  list.push_back(beside_ci({"explore-picker",
                  [](demo::Demo& d) {
                    explore(d);
                    paths::click(d, "xp-country");
                  },
                  std::chrono::milliseconds(1500), {}, paths::shows("xpc-picker")}));
  list.push_back(beside_ci({"explore-preview",
                  [](demo::Demo& d) {
                    explore(d);
                    paths::reveal(d, "explore", "x-card-pixel-arte");
                    paths::click(d, "x-card-pixel-arte");
                  },
                  std::chrono::milliseconds(1500), {}, paths::modal("preview")}));
  // The board the server answers a signed-in account with, then the rail's Ranking tile.
  list.push_back(beside_ci({"ranking-creators", [](demo::Demo& d) {
                              d.update([](Store& s) { ranking_board(s); });
                              paths::click(d, "rail-ranking");
                            },
                            std::chrono::milliseconds(1500), {}, paths::shows("page-ranking")}));
  // Home from another page, with the home answer the server sends a signed-in account.
  auto home_calls = [](demo::Demo& d) {
    paths::click(d, "rail-dms");
    d.update([](Store& s) {
      sign_in(s);
      s.handle_frame(reply_to("home:get"));
    });
    paths::click(d, "rail-home");
  };
  list.push_back(beside_ci({"home-calls", home_calls, std::chrono::milliseconds(1500), {}, paths::shows("page-home")}));
  list.push_back(beside_ci({"home-calls-1180", home_calls, std::chrono::milliseconds(1500),
                            demo::Options{.size = {1180, 900}}, paths::shows("page-home")}));
}

}  // namespace zuna::shots
