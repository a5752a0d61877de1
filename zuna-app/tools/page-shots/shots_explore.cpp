// The explore, ranking and home shots that need more than the demo's hello: the discovered
// communities of the demo's "explore" reply (results, the country picker, a preview), a
// signed-in creators board, and the home page's call blocks with online friends.
#include <boost/json.hpp>

#include "zuna-app/src/pages/state.hpp"
#include "zuna-core/src/ranking/kinds.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

using namespace std::chrono_literals;

namespace {

// Explore from the rail, with the directory the server answers its listing with (the demo's,
// unless another is named), after the server's list of official communities left the user's
// list without any (so Explore offers them).
void explore_with(demo::Demo& d, const boost::json::value& directory) {
  d.update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"officials","list":[],"counts":{}})")); });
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

// The ranking server's answers to what the page asks once the rail's tile opens it: the boards,
// the first board's week (the user fifth) and the user's ranking settings.
void ranking_answered(demo::Demo& d) {
  boost::json::array items;
  const char* names[] = {"Marina Costa", "Diego Araújo", "Bia Fernandes", "Caio Ramos", "", "Rafa Lima", "Nina Duarte"};
  for (int i = 0; i < 7; ++i) {
    boost::json::object e{{"posicao", i + 1},
                          {"sub", i == 4 ? std::string("sub-demo") : "sub-" + std::to_string(i)},
                          {"valor", 48 - 6 * i},
                          {"url", "https://projeto" + std::to_string(i) + ".tavro.app"}};
    if (i != 4) e["nome"] = names[i];
    if (i == 0) e["atual"] = 3;
    if (i % 2) e["titulo"] = "Mapa das feiras";
    if (i == 1) e["app_id"] = "app-1";
    items.push_back(std::move(e));
  }
  const boost::json::value boards = boost::json::parse(demo::http_body("GET", "/api/zuna/rankings").value_or("{}"));
  const boost::json::value prefs = boost::json::parse(demo::http_body("GET", "/api/zuna/perfil/ajustes").value_or("{}"));
  d.update([&](Store& s) {
    s.on_ranking_reply(ranking::kind::Boards{}, boards, 200);
    s.on_ranking_reply(ranking::kind::RankingList{"projetos", ranking::RankingWindow::Semana},
                       boost::json::object{{"itens", items}, {"disponivel", true}}, 200);
    s.on_ranking_reply(ranking::kind::PrefsFetch{}, prefs, 200);
  });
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
                              paths::token_answer(d);
                              paths::click(d, "rail-ranking");
                              ranking_answered(d);
                            },
                            std::chrono::milliseconds(1500), {}, paths::shows_all({"page-ranking", "rk-me"})}));
  // Home from another page, with the home answer the server sends a signed-in account.
  auto home_calls = [](demo::Demo& d) {
    paths::click(d, "rail-dms");
    paths::token_answer(d);
    d.update([](Store& s) { s.handle_frame(reply_to("home:get")); });
    paths::click(d, "rail-home");
  };
  list.push_back(beside_ci({"home-calls", home_calls, std::chrono::milliseconds(1500), {},
                            paths::shows_all({"page-home", "home-reco", "home-friends-now"})}));
  list.push_back(beside_ci({"home-calls-1180", home_calls, std::chrono::milliseconds(1500),
                            demo::Options{.size = {1180, 900}}, paths::shows_all({"page-home", "home-reco"})}));
}

}  // namespace zuna::shots
