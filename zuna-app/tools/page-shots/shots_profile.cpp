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

// A linked GitHub account with two picked repositories on `user`'s ranking profile.
void with_github(demo::Demo& d, const std::string& user) {
  d.update([&](Store& s) {
    records::Github g;
    g.login = "bruno-ribeiro";
    g.url = "https://github.com/bruno-ribeiro";
    records::Repo a;
    a.nome = "mapa-das-feiras";
    a.url = "https://github.com/bruno-ribeiro/mapa-das-feiras";
    a.descricao = "Onde e quando tem feira no Recife.";
    a.linguagem = "TypeScript";
    a.estrelas = 42;
    records::Repo b;
    b.nome = "forro-bot";
    b.url = "https://github.com/bruno-ribeiro/forro-bot";
    b.linguagem = "Rust";
    g.repos = {a, b};
    ranking::ProfileSlot slot;
    slot.state.load = ranking::Load::Loaded;
    slot.state.data = ranking::Profile{.sub = user, .github = g};
    s.ranking_state.profiles[user] = slot;
  });
}

// A stranger's ranking record: one featured site, twelve more sites and apps, and GitHub.
void with_sites(demo::Demo& d, const std::string& user) {
  with_github(d, user);
  d.update([&](Store& s) {
    auto& p = *s.ranking_state.profiles[user].state.data;
    const char* names[] = {"Feira Livre", "Mapa do Forró", "Receitas da Vó", "Clima Recife", "Bloco na Rua",
                           "Sebo Online", "Agenda Cultural", "Quiz Nordeste", "Rádio Poste", "Horta Viva",
                           "Trilhas PE", "Cordel Digital", "Bike Recife"};
    for (int i = 0; i < 13; ++i) {
      records::Creation c;
      c.tipo = i % 4 == 3 ? "app" : "site";
      c.id = "cr-" + std::to_string(i);
      c.titulo = names[i];
      c.url = "https://" + std::string(i % 2 ? "app" : "site") + std::to_string(i) + ".tavro.example/";
      p.criacoes.push_back(c);
    }
  });
}

// A friend's pet, five projects and a profile card with a highlight, badges and communities.
void with_showcase(demo::Demo& d, const std::string& user) {
  d.update([&](Store& s) {
    store::PetHome home;
    home.owner = user;
    home.badge = true;
    store::Pet pet;
    pet.id = "pet-1";
    pet.species.name_pt = "Capivara";
    pet.species.name_en = "Capybara";
    pet.level = 6;
    pet.mood = "happy";
    home.pet = pet;
    home.memorials.resize(1);
    s.pet_homes[user] = home;
    auto& list = s.project_lists["owner:" + user];
    list.clear();
    for (const char* name : {"Mapa das feiras", "Forró bot", "Horta comunitária", "Podcast da rua", "Quinto"}) {
      store::ProjectSummary p;
      p.id = std::string("pj-") + name;
      p.name = name;
      p.description = "Um projeto feito com amigos.";
      p.visibility = "public";
      p.role = "owner";
      list.push_back(p);
    }
    store::ProfileCard card;
    card.id = user;
    card.bio = "Dev e forrozeira nas horas vagas.";
    card.earned = {"early", "host", "regular"};
    store::HighlightCard h;
    h.kind = "link";
    h.url = "https://www.feiras.example/recife";
    h.title = "Mapa das feiras livres";
    h.text = "Onde e quando tem feira em cada bairro do Recife, atualizado toda semana.";
    h.cta = "learn";
    h.cover = "lencois";
    card.highlight = h;
    for (int i = 0; i < 4 && i < int(s.communities.size()); ++i) {
      store::CommunityCard c;
      c.id = s.communities[i].id;
      c.name = s.communities[i].name;
      c.members = 20 + 7 * i;
      card.communities.push_back(c);
    }
    s.profile_cards[user] = card;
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
                    open_profile(d, "u-002");
                    signed_in_with_stats(d, "u-002");
                    with_sites(d, "u-002");
                    d.update([](Store& s) { s.profile_cards.erase("u-002"); });
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1800}}}, "u-002"));
  list.push_back(profile_shot({"profile-highlights", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    with_showcase(d, "u-001");
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 2000}}}, "u-001"));
  list.push_back(beside_ci({"profile-editor", [](demo::Demo& d) {
                    sign_in_account(d);
                    paths::press(d, "ctrl-,", std::chrono::milliseconds(1500));
                    d.update([](Store& s) {
                      store::ProfileCard card;
                      card.id = s.me->id;
                      card.self = true;
                      card.intro = "Faço mapas de feiras livres e podcasts com os amigos.";
                      card.links = {{"instagram", "@luana.mapas"}, {"github", "luana-demo"}};
                      card.google_ok = true;
                      card.google = true;
                      for (size_t i = 0; i < 3 && i < s.communities.size(); ++i) {
                        store::CommunityCard c;
                        c.id = s.communities[i].id;
                        c.name = s.communities[i].name;
                        c.hidden = i == 2;
                        card.communities.push_back(c);
                      }
                      store::HighlightCard h;
                      h.kind = "link";
                      h.url = "https://feiras.example";
                      h.title = "Mapa das feiras livres";
                      h.text = "Toda feira do Recife num mapa.";
                      h.cta = "learn";
                      h.cover = "orbit";
                      card.highlight = h;
                      s.profile_cards[card.id] = card;
                    });
                    for (int i = 0; i < 8; ++i) {
                      d.window->draw();
                      d.window->scroll("st-body", {0, 300});
                      d.pump();
                    }
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1200}}, paths::on_settings_page(0)}));
  list.push_back(beside_ci({"creator-dashboard", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      s.account_io.market.on = true;
                      s.account_io.market.creator = store::Creator{"ready", true, true};
                      auto community = [](std::string id, std::string name, bool paid, std::optional<int64_t> price,
                                          uint64_t members, uint64_t subs) {
                        records::PaidCommunity c;
                        c.id = std::move(id);
                        c.name = std::move(name);
                        c.paid = paid;
                        c.price_cents = price;
                        c.members = members;
                        c.subscribers = subs;
                        return c;
                      };
                      s.creator_dashboard.communities = {community("c-forro", "Forró de Quinta", true, 2000, 86, 31),
                                                         community("c-mapas", "Mapas do Recife", true, 1500, 40, 12),
                                                         community("c-cafe", "Café e Código", false, std::nullopt, 210, 0)};
                      records::TicketEvent e;
                      e.id = "ev-1";
                      e.title = "Noite de forró ao vivo";
                      e.startAt = s.server_now_ms() + 3 * 86'400'000LL;
                      e.holders = 18;
                      e.price_cents = 3500;
                      records::TicketEvent f = e;
                      f.id = "ev-2";
                      f.title = "Oficina de mapas";
                      f.startAt += 5 * 86'400'000LL;
                      f.holders = 6;
                      f.price_cents.reset();
                      s.creator_dashboard.events = {e, f};
                    });
                    // The settings' Profile page's dashboard button.
                    paths::press(d, "ctrl-,");
                    paths::reveal(d, "st-body", "pg-dash");
                    paths::click(d, "pg-dash");
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 1300}}, paths::modal("creator")}));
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
                  std::chrono::milliseconds(900), demo::Options{.english = true}}, "u-001"));
  list.push_back(profile_shot({"profile-friend-wide-github", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    with_github(d, "u-001");
                  }}, "u-001", "p-gh"));
  list.push_back(profile_shot({"profile-own-picker", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    paths::click(d, "p-avatar");
                  }}, "u-demo"));
  // The own GitHub card picking: eight public repositories, two of them shown.
  list.push_back(profile_shot({"profile-github-picker", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    with_github(d, "u-demo");
                    d.update([](Store& s) {
                      ranking::MyGithub g;
                      g.oauth = true;
                      std::vector<records::Repo> repos;
                      for (const char* name : {"mapa-das-feiras", "forro-bot", "horta-viva", "dotfiles", "receitas",
                                               "cordel-digital", "bike-recife", "tapioca-http"}) {
                        records::Repo r;
                        r.nome = name;
                        r.url = std::string("https://github.com/bruno-ribeiro/") + name;
                        repos.push_back(r);
                      }
                      g.destaques = {repos[0], repos[1]};
                      g.repos = std::move(repos);
                      s.ranking_state.github = std::move(g);
                    });
                    paths::reveal(d, "profile-scroll", "p-gh-pick");
                    paths::click(d, "p-gh-pick");
                  },
                  std::chrono::milliseconds(900), demo::Options{.size = {1400, 2000}}}, "u-demo"));
  list.push_back(profile_shot({"profile-own-name", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    paths::click(d, "p-name", std::chrono::milliseconds(100));
                  }}, "u-demo", "p-name-input"));
}

}  // namespace zuna::shots
