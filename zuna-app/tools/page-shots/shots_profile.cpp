// The profile modal's shots: a friend with a full activity chart and the actions menu, the block
// confirmation, the viewer's own profile with the avatar picker and with the name edit; a
// stranger's featured site and sites grid, a friend's pet, projects and highlight cards, the
// showcase editor with a link highlight, the creator dashboard, the own GitHub picker and someone
// known only from the leaderboard.
#include <boost/json/parse.hpp>

#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/social/creator_dashboard.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {
namespace {

// The user's way to a profile: the rail's own picture for the viewer, else the person's row in
// Home's "Building now" card or their picture in the Messages list.
void open_profile(demo::Demo& d, const std::string& user) {
  if (user == d.store().my_id()) {
    paths::click(d, "rail-me");
    return;
  }
  paths::click(d, "rail-dms");
  paths::click(d, "rail-home", std::chrono::milliseconds(600));
  if (paths::reveal(d, "page-home", "builder-" + user) && paths::click(d, "builder-" + user)) return;
  paths::click(d, "rail-dms", std::chrono::milliseconds(600));
  paths::click(d, "pl-dm-" + user);
}

// `user`'s profile modal, with `also` in the frame when named.
std::function<std::string(demo::Demo&)> on_profile(std::string user, std::string also = {}) {
  return [user, also](demo::Demo& d) {
    const auto& modal = d.shell_state().modal;
    const auto* p = modal ? modal->as<Modal::Profile>() : nullptr;
    if (!p || p->user != user) return std::string("no profile of ") + user;
    std::string missing = paths::modal("profile", "profile-scroll")(d);
    if (missing.empty() && !also.empty()) missing = paths::shows(also)(d);
    return missing;
  };
}

Shot profile_shot(Shot shot, std::string user, std::string also = {}) {
  shot.opened = on_profile(std::move(user), std::move(also));
  return beside_ci(std::move(shot));
}

// The server's answer to the profile's stats request: 91 days of voice time ending on a
// Sunday, with a milestone (after the session's own answer).
void signed_in_with_stats(demo::Demo& d, const std::string& user) {
  boost::json::array days;
  for (int i = 0; i < 91; ++i) days.push_back((i * 7919) % 5 == 0 ? 0 : ((i * 104729) % 18000));
  const boost::json::object frame{{"t", "profile:stats"}, {"id", user},  {"week_secs", 26400}, {"streak", 12},
                                  {"days", days},           {"today", days_from_civil(2026, 12, 20)}, {"in_common", 2},
                                  {"milestone", {{"what", "hours"}, {"n", 100}, {"community", ""}, {"congrats", 4}}}};
  d.advance(std::chrono::milliseconds(100));
  d.update([&](Store& s) { s.handle_frame(frame); });
}

// The token answer, then the Ranking page from the rail and the board's answer naming `user`
// (their ranking key "sub-" + user), so opening their profile asks for their ranking record.
void ranked(demo::Demo& d, const std::string& user) {
  paths::token_answer(d);
  if (user == d.store().my_id()) return;
  paths::click(d, "rail-ranking", std::chrono::milliseconds(800));
  d.update([&](Store& s) {
    const auto& st = s.ranking_state;
    boost::json::value body = boost::json::parse(R"({"disponivel":true,"itens":[{"posicao":1,"nome":"","valor":120}]})");
    auto& item = body.as_object()["itens"].as_array()[0].as_object();
    item["sub"] = "sub-" + user;
    item["zuna_id"] = user;
    s.on_ranking_reply(ranking::kind::RankingList{st.selected_tipo, st.selected_window}, body, 200);
  });
}

// The account server's answer to the profile's ranking request: a linked GitHub account with
// two picked repositories, and `creations` when given.
void with_github(demo::Demo& d, const std::string& user, boost::json::array creations = {}) {
  boost::json::value body = boost::json::parse(R"({"propria":false,"privado":false,"github":{
    "login":"bruno-ribeiro","url":"https://github.com/bruno-ribeiro","repos":[
      {"nome":"mapa-das-feiras","url":"https://github.com/bruno-ribeiro/mapa-das-feiras",
       "descricao":"Onde e quando tem feira no Recife.","linguagem":"TypeScript","estrelas":42},
      {"nome":"forro-bot","url":"https://github.com/bruno-ribeiro/forro-bot","linguagem":"Rust"}]}})");
  auto& o = body.as_object();
  o["sub"] = user;
  o["propria"] = user == d.store().my_id();
  if (!creations.empty()) o["criacoes"] = std::move(creations);
  d.advance(std::chrono::milliseconds(100));
  d.update([&](Store& s) { s.on_ranking_reply(ranking::kind::ProfileOf{user}, body, 200); });
}

// A stranger's ranking record: one featured site, twelve more sites and apps, and GitHub.
void with_sites(demo::Demo& d, const std::string& user) {
  const char* names[] = {"Feira Livre", "Mapa do Forró", "Receitas da Vó", "Clima Recife", "Bloco na Rua",
                         "Sebo Online", "Agenda Cultural", "Quiz Nordeste", "Rádio Poste", "Horta Viva",
                         "Trilhas PE", "Cordel Digital", "Bike Recife"};
  boost::json::array creations;
  for (int i = 0; i < 13; ++i)
    creations.push_back(boost::json::object{
        {"tipo", i % 4 == 3 ? "app" : "site"},
        {"id", "cr-" + std::to_string(i)},
        {"titulo", names[i]},
        {"url", "https://" + std::string(i % 2 ? "app" : "site") + std::to_string(i) + ".tavro.example/"}});
  with_github(d, user, std::move(creations));
}

// The first `n` communities of the welcome as a profile card lists them.
boost::json::array card_communities(demo::Demo& d, size_t n, bool sized) {
  boost::json::array out;
  const auto& cs = d.store().communities;
  for (size_t i = 0; i < n && i < cs.size(); ++i) {
    boost::json::object c{{"id", cs[i].id}, {"name", cs[i].name}};
    if (sized) c["members"] = 20 + 7 * i;
    out.push_back(std::move(c));
  }
  return out;
}

// The server's answers to the profile's own requests for a friend: their pet's home (a
// capybara, with a memorial), five projects, and a profile card with a highlight, badges and
// communities.
void with_showcase(demo::Demo& d, const std::string& user) {
  boost::json::object pet{{"id", "pet-1"},
                          {"owner", user},
                          {"species", {{"id", "capivara"}, {"name", {{"pt", "Capivara"}, {"en", "Capybara"}}}}},
                          {"level", 6},
                          {"mood", "happy"}};
  boost::json::object memorial = pet;
  memorial["id"] = "pet-0";
  const boost::json::object home{{"t", "pet:state"}, {"owner", user}, {"badge", true}, {"pet", pet},
                                 {"memorials", boost::json::array{memorial}}};
  boost::json::array items;
  for (const char* name : {"Mapa das feiras", "Forró bot", "Horta comunitária", "Podcast da rua", "Quinto"})
    items.push_back(boost::json::object{{"id", std::string("pj-") + name}, {"name", name},
                                        {"description", "Um projeto feito com amigos."}, {"visibility", "public"},
                                        {"role", "owner"}});
  const boost::json::object projects{{"t", "project:list"}, {"key", "owner:" + user}, {"items", items}};
  boost::json::object card{{"t", "profile:card"},
                           {"id", user},
                           {"bio", "Dev e forrozeira nas horas vagas."},
                           {"earned", boost::json::array{"early", "host", "regular"}},
                           {"highlight", {{"kind", "link"}, {"url", "https://www.feiras.example/recife"},
                                          {"title", "Mapa das feiras livres"},
                                          {"text", "Onde e quando tem feira em cada bairro do Recife, atualizado toda semana."},
                                          {"cta", "learn"}, {"cover", "lencois"}}},
                           {"communities", card_communities(d, 4, true)}};
  d.update([&](Store& s) {
    s.handle_frame(home);
    s.handle_frame(projects);
    s.handle_frame(card);
  });
}

// The server's account frame: the account in its protected mode, with its own bio.
void sign_in_account(demo::Demo& d) {
  paths::account_frame(d, R"({"mode":"protegido","profile":{"bio":"Faço podcasts com os amigos","banner":"orbit"}})");
}

}  // namespace

void add_profile_shots(ShotList& list) {
  // Someone known only from the leaderboard: the board's answer names them, and the podium opens
  // their profile under that name, without the actions row.
  list.push_back(profile_shot({"profile-ranked", [](demo::Demo& d) {
                    paths::token_answer(d);
                    paths::click(d, "rail-ranking", std::chrono::milliseconds(800));
                    d.update([](Store& s) {
                      const auto& st = s.ranking_state;
                      s.on_ranking_reply(ranking::kind::RankingList{st.selected_tipo, st.selected_window},
                                         boost::json::parse(R"({"disponivel":true,"itens":[
                                           {"posicao":1,"sub":"sub-x77","zuna_id":"u-ranked-77","nome":"Joana Ranqueada","valor":120},
                                           {"posicao":2,"sub":"sub-u-001","zuna_id":"u-001","nome":"Bruno Ribeiro","valor":111},
                                           {"posicao":3,"sub":"sub-u-002","zuna_id":"u-002","nome":"Carla Moreira","valor":102}]})"),
                                         200);
                    });
                    d.advance(std::chrono::milliseconds(600));
                    paths::click(d, "rkp-sub-x77-1", std::chrono::milliseconds(600));
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1000}}}, "u-ranked-77"));
  list.push_back(profile_shot({"profile-sites", [](demo::Demo& d) {
                    ranked(d, "u-002");
                    open_profile(d, "u-002");
                    signed_in_with_stats(d, "u-002");
                    with_sites(d, "u-002");
                    // The server's card of someone who filled nothing in.
                    d.update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"profile:card","id":"u-002"})")); });
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1800}}}, "u-002", "p-sites"));
  list.push_back(profile_shot({"profile-highlights", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    with_showcase(d, "u-001");
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 2000}}}, "u-001", "p-badges"));
  list.push_back(beside_ci({"profile-editor", [](demo::Demo& d) {
                    sign_in_account(d);
                    paths::press(d, "ctrl-,", std::chrono::milliseconds(1500));
                    // The server's answer to the page's own card request.
                    boost::json::array communities = card_communities(d, 3, false);
                    if (communities.size() == 3) communities[2].as_object()["hidden"] = true;
                    const boost::json::object card{
                        {"t", "profile:card"}, {"id", d.store().my_id()}, {"self", true},
                        {"intro", "Faço mapas de feiras livres e podcasts com os amigos."},
                        {"links", boost::json::array{{{"kind", "instagram"}, {"url", "https://instagram.com/luana.mapas"}},
                                                     {{"kind", "github"}, {"url", "https://github.com/luana-demo"}}}},
                        {"googleOk", true}, {"google", true}, {"communities", communities},
                        {"highlight", {{"kind", "link"}, {"url", "https://feiras.example"}, {"title", "Mapa das feiras livres"},
                                       {"text", "Toda feira do Recife num mapa."}, {"cta", "learn"}, {"cover", "orbit"}}}};
                    d.update([&](Store& s) { s.handle_frame(card); });
                    for (int i = 0; i < 8; ++i) {
                      d.window->draw();
                      d.window->scroll("st-body", {0, 300});
                      d.pump();
                    }
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1200}}, [](demo::Demo& d) {
                    // The highlight the card carried, open in the editor.
                    std::string missing = paths::on_settings_page(0)(d);
                    if (missing.empty()) missing = paths::shows_all({"hl-save", "hl-remove"})(d);
                    return missing.empty() ? paths::shows_text("Toda feira do Recife num mapa.")(d) : missing;
                  }}));
  list.push_back(beside_ci({"creator-dashboard", [](demo::Demo& d) {
                    paths::market_state(d, R"({"on":true,"creator":{"state":"ready","on":true,"payouts":true}})");
                    // The settings' Profile page's dashboard button, and the server's answer to
                    // the dashboard's request.
                    paths::press(d, "ctrl-,");
                    paths::reveal(d, "st-body", "pg-dash");
                    paths::click(d, "pg-dash");
                    if (d.sent_of("creator:dashboard") == 0) return;
                    d.update([](Store& s) {
                      const int64_t first = s.server_now_ms() + 3 * 86'400'000LL;
                      boost::json::value frame = boost::json::parse(R"({"t":"creator:dashboard",
                        "creator":{"state":"ready","on":true,"payouts":true},
                        "communities":[
                          {"id":"c-forro","name":"Forró de Quinta","paid":true,"price_cents":2000,"members":86,"subscribers":31},
                          {"id":"c-mapas","name":"Mapas do Recife","paid":true,"price_cents":1500,"members":40,"subscribers":12},
                          {"id":"c-cafe","name":"Café e Código","paid":false,"members":210,"subscribers":0}],
                        "events":[
                          {"id":"ev-1","title":"Noite de forró ao vivo","holders":18,"price_cents":3500},
                          {"id":"ev-2","title":"Oficina de mapas","holders":6}]})");
                      auto& events = frame.as_object()["events"].as_array();
                      events[0].as_object()["startAt"] = first;
                      events[1].as_object()["startAt"] = first + 5 * 86'400'000LL;
                      s.handle_frame(frame);
                    });
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1300}}, [](demo::Demo& d) {
                    if (d.sent_of("creator:dashboard") == 0) return std::string("the dashboard asked for nothing");
                    return paths::modal("creator")(d);
                  }}));
  list.push_back(profile_shot({"profile-friend-menu", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    paths::reveal(d, "profile-scroll", "p-more");
                    paths::click(d, "p-more");
                    paths::reveal(d, "profile-scroll", "p-menu");
                  }}, "u-001", "p-menu"));
  list.push_back(profile_shot({"profile-friend-block", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    paths::reveal(d, "profile-scroll", "p-more");
                    paths::click(d, "p-more");
                    paths::reveal(d, "profile-scroll", "ps-bk");
                    paths::click(d, "ps-bk");
                    paths::reveal(d, "profile-scroll", "p-block-confirm");
                  }}, "u-001", "p-block-confirm"));
  list.push_back(profile_shot({"profile-friend-en", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                  },
                  std::chrono::milliseconds(900), demo::Options{.english = true}}, "u-001", "p-milestone"));
  list.push_back(profile_shot({"profile-friend-wide-github", [](demo::Demo& d) {
                    ranked(d, "u-001");
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    with_github(d, "u-001");
                  }}, "u-001", "p-gh"));
  list.push_back(profile_shot({"profile-own-picker", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    paths::click(d, "p-avatar");
                  }}, "u-demo", "p-picker"));
  // The own GitHub card picking: eight public repositories, two of them shown.
  list.push_back(profile_shot({"profile-github-picker", [](demo::Demo& d) {
                    ranked(d, "u-demo");
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    with_github(d, "u-demo");
                    // The account server's answer to the own GitHub card's request.
                    boost::json::array repos;
                    for (const char* name : {"mapa-das-feiras", "forro-bot", "horta-viva", "dotfiles", "receitas",
                                             "cordel-digital", "bike-recife", "tapioca-http"})
                      repos.push_back(boost::json::object{{"nome", name}, {"url", std::string("https://github.com/bruno-ribeiro/") + name}});
                    const boost::json::object body{{"oauth", true}, {"conectar_url", ""}, {"repos", repos},
                                                   {"destaques", boost::json::array{repos[0], repos[1]}}};
                    d.update([&](Store& s) { s.on_ranking_reply(ranking::kind::GithubCard{}, body, 200); });
                    paths::reveal(d, "profile-scroll", "p-gh-pick");
                    paths::click(d, "p-gh-pick");
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 2000}}}, "u-demo", "p-gh-picker"));
  list.push_back(profile_shot({"profile-own-name", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    paths::click(d, "p-name", std::chrono::milliseconds(100));
                  }}, "u-demo", "p-name-input"));
}

}  // namespace zuna::shots
