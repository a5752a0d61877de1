// The apps views' shots: the room apps panel (a running app seen by a guest, the host's joined
// card, the age note, an ended app), the room app stage (join screen, opening, a failure with
// retry, paused, the missing web view program, an address off the apps server, the draft note)
// and the apps modal (directory grid, search with own matches, an empty search, my apps in
// every version state, signed out).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json/parse.hpp>

#include <cstdlib>
#include <thread>

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/webview/host.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-core/src/apps/request.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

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

using namespace std::chrono_literals;

// The user joins the demo's room of six by its row in the community's room list, and the media
// engine connects.
std::string join_room(demo::Demo& d) {
  demo::room_of_six_frames(d);
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + room.substr(0, room.find('/')));
  paths::click(d, "ch-" + room, 800ms);
  demo::room_of_six_media(d);
  return room;
}

// A loopback stand-in for the apps server's page host, which the program reaches as its apps
// origin: every page check is answered as `mode` says (held unanswered, dropped unanswered, or
// 200). One per mode lives for the whole run, so a held check stays open until the picture.
class PageHost {
 public:
  enum class Mode { hold, drop, ok };

  static const PageHost& of(Mode mode) {
    static PageHost* hosts[3] = {};
    auto& h = hosts[static_cast<int>(mode)];
    if (!h) h = new PageHost(mode);  // never freed: its thread serves until the process ends
    return *h;
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  explicit PageHost(Mode mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    std::thread([fd = fd_, mode] {
      std::vector<int> held;
      for (;;) {
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        if (mode == Mode::hold) {
          held.push_back(c);
          continue;
        }
        if (mode == Mode::ok) {
          // The request's head, then the answer.
          std::string head;
          char buf[1024];
          pollfd p{c, POLLIN, 0};
          while (head.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
          }
          static constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
          (void)!::write(c, kOk.data(), kOk.size());
        }
        ::close(c);
      }
    }).detach();
  }

  int fd_ = -1;
  uint16_t port_ = 0;
};

// The apps origin is the page host's for the rest of the run (only room sessions read it).
std::string apps_origin(PageHost::Mode mode) {
  const std::string origin = PageHost::of(mode).origin();
  ::setenv("ZUNA_APPS_ORIGIN", origin.c_str(), 1);
  return origin;
}

// The server's record of a quiz session in the room, opened by `by`, its page on `origin`.
boost::json::object quiz(const std::string& by, const std::string& origin) {
  return {{"id", "sess-1"},
          {"app", "quiz-forro"},
          {"ver", "v-quiz-forro"},
          {"name", "Quiz do Forró"},
          {"by", by},
          {"url", origin + "/a/quiz-forro/v-quiz-forro/index.html"},
          {"max", 12},
          {"draft", false},
          {"min_age", 0}};
}

// Waits (a few seconds at most) for the answer of the page check the join started.
void page_checked(demo::Demo& d, const std::string& room) {
  for (int i = 0; i < 600; ++i) {
    d.pump();
    const auto it = d.store().apps.room_apps.find(room);
    if (it == d.store().apps.room_apps.end() || it->second.page != apps::PageStatus::pending) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  d.advance(100ms);
}

// The apps server's answers to the directory and own-apps lists the store asks for.
void lists_answered(demo::Demo& d) {
  static constexpr std::string_view kDirectory = R"({"apps":[
    {"id":"quiz-forro","nome":"Quiz do Forró","descricao":"Perguntas sobre os clássicos do forró pé de serra.",
     "autor_nome":"Bia Santos","idade_minima":0,"max_participantes":12,"versao":{"id":"v-quiz-forro"}},
    {"id":"desenha","nome":"Desenha e Adivinha","descricao":"Um desenha, a sala adivinha. Rodadas de 60 segundos.",
     "autor_nome":"Caio Lima","idade_minima":0,"max_participantes":8,"versao":{"id":"v-desenha"}},
    {"id":"truco","nome":"Truco Paulista","descricao":"Mesa de truco para quatro, com placar da sala.",
     "autor_nome":"Duda Rocha","idade_minima":16,"max_participantes":4,"versao":{"id":"v-truco"}},
    {"id":"cinema","nome":"Sessão de Cinema","descricao":"Assistam juntos ao mesmo trailer, no mesmo segundo.",
     "autor_nome":"Enzo Prado","idade_minima":18,"max_participantes":20,"versao":{"id":"v-cinema"}},
    {"id":"palavras","nome":"Caça-Palavras","descricao":"","autor_nome":"Flora Dias","idade_minima":0,
     "max_participantes":1,"versao":{"id":"v-palavras"}}]})";
  static constexpr std::string_view kMine = R"({"apps":[
    {"id":"ondas","nome":"Previsão de Ondas","versoes":[{"id":"v-ondas","estado":"rascunho"}]},
    {"id":"feiras","nome":"Mapa das Feiras","versoes":[{"id":"v-feiras","estado":"rejeitada","motivo_codigo":"marca",
     "motivo":"O logo da prefeitura aparece na tela inicial."}]},
    {"id":"sementes","nome":"Troca de Sementes","versao_publicada_id":"pub-sementes","versoes":[{"id":"v-sementes",
     "estado":"revisao_ia","revisao":{"flags":[{"codigo":"dados","trecho":"Qual o seu CPF?","nota":"Pede um documento."},
     {"codigo":"links","trecho":"wa.me/..."}]}}]},
    {"id":"sorteio","nome":"Sorteio da Sala","versao_publicada_id":"pub-sorteio","versoes":[{"id":"v-sorteio",
     "estado":"publicada"}]},
    {"id":"novo","nome":"Projeto sem versão"}]})";
  d.update([](Store& s) {
    using R = apps::AppsRequest;
    s.on_apps_reply(apps::AppsResult{R{R::Directory}, boost::json::parse(kDirectory), 200});
    s.on_apps_reply(apps::AppsResult{R{R::Mine}, boost::json::parse(kMine), 200});
  });
}

// In the joined room, the server's frames of `session` starting and of the three in it; the
// apps lists the store asks for meanwhile come back as the server answers them. The toast a
// guest gets for a new app is let go.
std::string app_running(demo::Demo& d, boost::json::object session) {
  const std::string room = join_room(d);
  d.update([&](Store& s) {
    s.handle_frame(boost::json::object{{"t", "app.started"}, {"channel", room}, {"session", std::move(session)}});
    s.handle_frame(boost::json::object{
        {"t", "app.participants"}, {"channel", room}, {"list", boost::json::array{"u-001", "u-002", "u-003"}}});
  });
  d.advance(300ms);
  lists_answered(d);
  d.advance(13s);
  return room;
}

// The room bar's More menu, then its apps row.
void open_panel(demo::Demo& d) {
  paths::click(d, "vr-more");
  paths::click(d, "mm-apps");
}

// The apps panel with `also` in it.
std::function<std::string(demo::Demo&)> panel_shows(std::string also) {
  return [also = std::move(also)](demo::Demo& d) {
    std::string missing = paths::shows("ap-panel")(d);
    return missing.empty() ? paths::shows(also)(d) : missing;
  };
}

// The room's app stage with `also` in it.
std::function<std::string(demo::Demo&)> stage_shows(std::string also) {
  return [also = std::move(also)](demo::Demo& d) {
    std::string missing = paths::shows("ra-host")(d);
    return missing.empty() ? paths::shows(also)(d) : missing;
  };
}

Shot room_shot(std::string name, std::function<void(demo::Demo&)> prepare,
               std::function<std::string(demo::Demo&)> opened, demo::Options options = {}) {
  return beside_ci({std::move(name), std::move(prepare), 900ms, options, std::move(opened)});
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
  using Mode = PageHost::Mode;
  // The room's apps panel: a guest sees a running app and its join button.
  list.push_back(room_shot("apps-panel-running", [](demo::Demo& d) {
                   app_running(d, quiz("u-001", apps_origin(Mode::hold)));
                   open_panel(d);
                 }, panel_shows("ap-join")));
  // The host's own draft, joined from the panel.
  list.push_back(room_shot("apps-panel-joined-host", [](demo::Demo& d) {
                   auto session = quiz("u-demo", apps_origin(Mode::hold));
                   session["draft"] = true;
                   app_running(d, std::move(session));
                   open_panel(d);
                   paths::click(d, "ap-join");
                 }, panel_shows("ap-stop")));
  // An app for adults: the panel has no join button while no account says the user's age (the
  // device holds only its local identity).
  list.push_back(room_shot("apps-panel-age", [](demo::Demo& d) {
                   auto session = quiz("u-001", apps_origin(Mode::hold));
                   session["min_age"] = 18;
                   app_running(d, std::move(session));
                   open_panel(d);
                 }, [](demo::Demo& d) {
                   std::string missing = panel_shows("ap-running")(d);
                   if (missing.empty() && d.window->bounds("ap-join")) missing = "the panel offers to join";
                   return missing;
                 }, demo::Options{.signed_in = false}));
  // The server closes the app when the room empties.
  list.push_back(room_shot("apps-panel-ended", [](demo::Demo& d) {
                   const std::string origin = apps_origin(Mode::hold);
                   auto session = quiz("u-001", origin);
                   session["app"] = "desenha";
                   session["ver"] = "v-desenha";
                   session["name"] = "Desenha e Adivinha";
                   session["url"] = origin + "/a/desenha/v-desenha/index.html";
                   const std::string room = app_running(d, std::move(session));
                   d.update([&](Store& s) {
                     s.handle_frame(boost::json::object{{"t", "app.stopped"}, {"channel", room}, {"reason", "empty"}});
                   });
                   d.advance(13s);
                   open_panel(d);
                 }, panel_shows("ap-ended")));
  // The room's stage: a running app not joined yet.
  list.push_back(room_shot("apps-stage-join", [](demo::Demo& d) { app_running(d, quiz("u-001", apps_origin(Mode::hold))); },
                           stage_shows("ah-join")));
  // Joined, while the apps server has not answered the page check.
  list.push_back(room_shot("apps-stage-opening", [](demo::Demo& d) {
                   app_running(d, quiz("u-001", apps_origin(Mode::hold)));
                   paths::click(d, "ah-join");
                 }, [](demo::Demo& d) {
                   std::string missing = stage_shows("ra-message")(d);
                   return missing.empty() ? paths::shows_text("Abrindo o app")(d) : missing;
                 }));
  // The page check got no answer: the retry.
  list.push_back(room_shot("apps-stage-failed", [](demo::Demo& d) {
                   const std::string room = app_running(d, quiz("u-001", apps_origin(Mode::drop)));
                   paths::click(d, "ah-join");
                   page_checked(d, room);
                 }, stage_shows("ah-retry")));
  // The page left its address: the web view program says so and the app is paused.
  list.push_back(room_shot("apps-stage-paused", [](demo::Demo& d) {
                   const std::string room = app_running(d, quiz("u-001", apps_origin(Mode::hold)));
                   paths::click(d, "ah-join");
                   d.update([&](Store& s) {
                     webview::apply_helper_event(s, webview::HelperEvent{std::string(webview::kRoomSlotPrefix) + room,
                                                                         webview::HelperEvent::Kind::Gone, {}});
                   });
                 }, stage_shows("ah-retry")));
  // The page answered, but this machine has no web view program (WebKitGTK not installed).
  list.push_back(room_shot("apps-stage-unavailable", [](demo::Demo& d) {
                   webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
                   const std::string room = app_running(d, quiz("u-001", apps_origin(Mode::ok)));
                   paths::click(d, "ah-join");
                   page_checked(d, room);
                 }, [](demo::Demo& d) {
                   std::string missing = stage_shows("ra-message")(d);
                   return missing.empty() ? paths::shows_text("WebKitGTK")(d) : missing;
                 }));
  // A session whose page is off the apps server.
  list.push_back(room_shot("apps-stage-address", [](demo::Demo& d) {
                   auto session = quiz("u-001", apps_origin(Mode::hold));
                   session["url"] = "https://elsewhere.example/quiz";
                   app_running(d, std::move(session));
                 }, stage_shows("ra-message")));
  // The host's draft, joined, while its page is checked.
  list.push_back(room_shot("apps-stage-draft", [](demo::Demo& d) {
                   auto session = quiz("u-demo", apps_origin(Mode::hold));
                   session["draft"] = true;
                   app_running(d, std::move(session));
                   paths::click(d, "ah-join");
                 }, stage_shows("ra-draft")));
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
