// The apps views' shots: the room apps panel (a running app seen by a guest, the host's joined
// card, the age note, an ended app), the room app stage (join screen, opening, a failure with
// retry, paused, the missing web view program, an address off the apps server, the draft note)
// and the apps modal (directory grid, search with own matches, an empty search, my apps in
// every version state, signed out).
#include <boost/json/parse.hpp>

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-app/tools/page-shots/view_host.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using Render = demo::ShellRender;

void show(demo::Demo& d, Render f, gui::Size size) { demo::show_in_shell(d, std::move(f), size, demo::Placement::Centred); }

records::DirApp dir_app(std::string id, std::string name, std::string about, std::string author, uint32_t age,
                        uint32_t max) {
  records::DirApp a;
  a.id = std::move(id);
  a.nome = std::move(name);
  a.descricao = std::move(about);
  a.autor_nome = std::move(author);
  a.idade_minima = age;
  a.max_participantes = max;
  a.versao.id = "v-" + a.id;
  return a;
}

void directory(Store& s) {
  s.apps.directory = std::vector<records::DirApp>{
      dir_app("quiz-forro", "Quiz do Forró", "Perguntas sobre os clássicos do forró pé de serra.", "Bia Santos", 0, 12),
      dir_app("desenha", "Desenha e Adivinha", "Um desenha, a sala adivinha. Rodadas de 60 segundos.", "Caio Lima", 0, 8),
      dir_app("truco", "Truco Paulista", "Mesa de truco para quatro, com placar da sala.", "Duda Rocha", 16, 4),
      dir_app("cinema", "Sessão de Cinema", "Assistam juntos ao mesmo trailer, no mesmo segundo.", "Enzo Prado", 18, 20),
      dir_app("palavras", "Caça-Palavras", "", "Flora Dias", 0, 1),
  };
  s.apps.in_flight.clear();
}

records::MyApp my_app(std::string id, std::string name, std::string state, bool listed) {
  records::MyApp m;
  m.id = std::move(id);
  m.nome = std::move(name);
  if (!state.empty()) m.versoes = {records::MyVersion{.id = "v-" + m.id, .estado = std::move(state)}};
  if (listed) m.versao_publicada_id = "pub-" + m.id;
  return m;
}

void my_apps(Store& s) {
  auto refused = my_app("feiras", "Mapa das Feiras", "rejeitada", false);
  refused.versoes[0].motivo_codigo = "marca";
  refused.versoes[0].motivo = "O logo da prefeitura aparece na tela inicial.";
  auto flagged = my_app("sementes", "Troca de Sementes", "revisao_ia", true);
  flagged.versoes[0].revisao = records::Review{{records::Flag{"dados", "Qual o seu CPF?", "Pede um documento."},
                                                 records::Flag{"links", "wa.me/...", std::nullopt}}};
  s.apps.mine = std::vector<records::MyApp>{my_app("ondas", "Previsão de Ondas", "rascunho", false), refused, flagged,
                                            my_app("sorteio", "Sorteio da Sala", "publicada", true),
                                            my_app("novo", "Projeto sem versão", "", false)};
  s.apps.account = apps::AccountFacts{.age = "adult", .minor = false, .mode = "completo"};
}

apps::RoomAppSession session(std::string by, bool joined) {
  apps::RoomAppSession r;
  r.session.id = "sess-1";
  r.session.app = "quiz-forro";
  r.session.ver = "v-quiz-forro";
  r.session.name = "Quiz do Forró";
  r.session.by = std::move(by);
  r.session.url = "https://apps.tavrofanu.com.br/a/quiz-forro/v-quiz-forro/index.html";
  r.participants = {"u-001", "u-002", "u-003"};
  r.joined = joined;
  return r;
}

std::string room(demo::Demo& d) { return demo::voice_room(d); }

void panel_with(demo::Demo& d, std::function<void(Store&, const std::string&)> set) {
  const std::string ch = room(d);
  d.update([&](Store& s) {
    directory(s);
    my_apps(s);
    set(s, ch);
  });
  show(d, [ch](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    return gui::AnyElement(gui::div().h(gui::px(860)).child(apps::AppsPanel(s, ch, w, cx)));
  }, {420, 880});
}

void stage_with(demo::Demo& d, std::function<void(apps::RoomAppSession&)> set) {
  webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
  d.update([&](Store& s) {
    directory(s);
    auto r = session("u-001", true);
    set(r);
    s.apps.room_apps["c1"] = r;
  });
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::RoomAppsStage(s, "c1", 760, 520, w, cx); },
       {820, 580});
}

// The rail's Apps tile, then the tab's row in the modal's side menu; the lists are the server's
// answers, given after the modal asked for them.
void modal_at(demo::Demo& d, uint8_t tab, std::function<void(Store&)> set = {}) {
  static constexpr const char* kTabs[] = {"layout-grid", "package", "download", "star"};
  paths::click(d, "rail-apps");
  if (tab != 0 && tab < std::size(kTabs)) paths::click(d, std::string("ah-") + kTabs[tab]);
  d.update([&](Store& s) {
    directory(s);
    my_apps(s);
    if (set) set(s);
  });
}

// The apps modal on `tab`.
std::function<std::string(demo::Demo&)> apps_tab(uint8_t tab) {
  return [tab](demo::Demo& d) {
    const auto& modal = d.shell_state().modal;
    const auto* a = modal ? modal->as<Modal::Apps>() : nullptr;
    if (!a || a->tab != tab) return std::string("the apps modal is not on tab ") + std::to_string(tab);
    return paths::modal("apps")(d);
  };
}

void type_search(demo::Demo& d, const std::string& text) {
  paths::click(d, "ah-search", std::chrono::milliseconds(100));
  paths::type(d, text, std::chrono::milliseconds(100));
}

// The bring tab's sites: runnable on the pages domain, runnable elsewhere, and one that opens
// in the browser.
void bring_sites(Store& s) {
  s.account.account.emplace();
  s.apps.sites = std::vector<apps::Site>{
      {"Jogo da Memória do Sertão", "https://memoria.p.tavrofanu.com.br/", true, "b-memoria"},
      {"Quiz de Forró", "https://quizforro.p.tavrofanu.com.br/jogo", true, "b-quiz"},
      {"Portfólio da Bia", "https://bia.p.tavrofanu.com.br/", false, "b-portfolio"},
  };
  s.apps.in_flight.clear();
  s.apps.failed_at.erase("sites");
}

}  // namespace

void add_apps_shots(ShotList& list) {
  list.push_back(beside_ci({"apps-bring", [](demo::Demo& d) { modal_at(d, 2, bring_sites); }, std::chrono::milliseconds(800), {}, apps_tab(2)}));
  list.push_back(beside_ci({"apps-submit", [](demo::Demo& d) {
                    webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
                    modal_at(d, 2, bring_sites);
                    paths::click(d, "br-b-memoria");
                  }, std::chrono::milliseconds(800), {}, apps_tab(2)}));
  list.push_back(beside_ci({"apps-images", [](demo::Demo& d) {
                    modal_at(d, 1, [](Store& s) {
                      s.account.account.emplace();
                      if (s.apps.mine) {
                        auto& m = s.apps.mine->front();
                        m.media.do_dono = {"capa"};
                      }
                    });
                    paths::click(d, "mm-ondas");
                  }, std::chrono::milliseconds(800), {}, apps_tab(1)}));
  list.push_back({"apps-panel-running", [](demo::Demo& d) {
                    panel_with(d, [](Store& s, const std::string& ch) { s.apps.room_apps[ch] = session("u-001", false); });
                  }});
  list.push_back({"apps-panel-joined-host", [](demo::Demo& d) {
                    panel_with(d, [](Store& s, const std::string& ch) {
                      auto r = session(s.my_id(), true);
                      r.session.draft = true;
                      s.apps.room_apps[ch] = r;
                    });
                  }});
  list.push_back({"apps-panel-age", [](demo::Demo& d) {
                    panel_with(d, [](Store& s, const std::string& ch) {
                      auto r = session("u-001", false);
                      r.session.min_age = 18;
                      s.apps.room_apps[ch] = r;
                    });
                  }});
  list.push_back({"apps-panel-ended", [](demo::Demo& d) {
                    panel_with(d, [](Store& s, const std::string& ch) {
                      s.apps.ended_app = apps::EndedApp{.channel = ch, .app = "desenha", .ver = "v-desenha",
                                                        .name = "Desenha e Adivinha", .reason = "empty"};
                    });
                  }});
  list.push_back({"apps-stage-join", [](demo::Demo& d) { stage_with(d, [](auto& r) { r.joined = false; }); }});
  list.push_back({"apps-stage-opening", [](demo::Demo& d) {
                    stage_with(d, [](auto& r) { r.page = apps::PageStatus::pending; });
                  }});
  list.push_back({"apps-stage-failed", [](demo::Demo& d) {
                    stage_with(d, [](auto& r) {
                      r.page = apps::PageStatus::failed;
                      r.failure = "offline";
                    });
                  }});
  list.push_back({"apps-stage-paused", [](demo::Demo& d) { stage_with(d, [](auto& r) { r.dismissed = true; }); }});
  list.push_back({"apps-stage-unavailable", [](demo::Demo& d) {
                    stage_with(d, [](auto& r) { r.page = apps::PageStatus::ready; });
                  }});
  list.push_back({"apps-stage-address", [](demo::Demo& d) {
                    stage_with(d, [](auto& r) { r.session.url = "https://elsewhere.example/quiz"; });
                  }});
  list.push_back({"apps-stage-draft", [](demo::Demo& d) {
                    stage_with(d, [](auto& r) {
                      r.session.draft = true;
                      r.page = apps::PageStatus::pending;
                    });
                  }});
  list.push_back(beside_ci({"apps-modal-directory", [](demo::Demo& d) { modal_at(d, 0); }, std::chrono::milliseconds(1200), {}, apps_tab(0)}));
  list.push_back(beside_ci({"apps-modal-search", [](demo::Demo& d) {
                    modal_at(d, 0, [](Store& s) {
                      s.apps.search_result = std::pair(std::string("feira"),
                                                       std::vector<records::DirApp>{(*s.apps.directory)[0]});
                    });
                    type_search(d, "feira");
                    d.advance(std::chrono::milliseconds(300));  // the demo's refused request comes back first
                    d.update([](Store& s) {
                      s.apps.search_result = std::pair(std::string("feira"),
                                                       std::vector<records::DirApp>{(*s.apps.directory)[0]});
                    });
                  }, std::chrono::milliseconds(1200), {}, apps_tab(0)}));
  list.push_back(beside_ci({"apps-modal-search-empty", [](demo::Demo& d) {
                    modal_at(d, 0);
                    type_search(d, "xadrez");
                    d.advance(std::chrono::milliseconds(300));
                    d.update([](Store& s) {
                      s.apps.search_result = std::pair(std::string("xadrez"), std::vector<records::DirApp>{});
                    });
                  }, std::chrono::milliseconds(1200), {}, apps_tab(0)}));
  list.push_back(beside_ci({"apps-modal-mine", [](demo::Demo& d) { modal_at(d, 1); }, std::chrono::milliseconds(1200), {}, apps_tab(1)}));
  list.push_back(beside_ci({"apps-modal-mine-empty", [](demo::Demo& d) {
                    modal_at(d, 1, [](Store& s) { s.apps.mine = std::vector<records::MyApp>{}; });
                  }, std::chrono::milliseconds(1200), {}, apps_tab(1)}));
}

}  // namespace zuna::shots
