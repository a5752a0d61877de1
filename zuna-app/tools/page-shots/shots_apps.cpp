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

// The apps server's directory and own-apps lists.
constexpr std::string_view kDirectory = R"({"apps":[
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
constexpr std::string_view kMine = R"({"apps":[
    {"id":"ondas","nome":"Previsão de Ondas","versoes":[{"id":"v-ondas","estado":"rascunho"}]},
    {"id":"feiras","nome":"Mapa das Feiras","versoes":[{"id":"v-feiras","estado":"rejeitada","motivo_codigo":"marca",
     "motivo":"O logo da prefeitura aparece na tela inicial."}]},
    {"id":"sementes","nome":"Troca de Sementes","versao_publicada_id":"pub-sementes","versoes":[{"id":"v-sementes",
     "estado":"revisao_ia","revisao":{"flags":[{"codigo":"dados","trecho":"Qual o seu CPF?","nota":"Pede um documento."},
     {"codigo":"links","trecho":"wa.me/..."}]}}]},
    {"id":"sorteio","nome":"Sorteio da Sala","versao_publicada_id":"pub-sorteio","versoes":[{"id":"v-sorteio",
     "estado":"publicada"}]},
    {"id":"novo","nome":"Projeto sem versão"}]})";

// The apps server's answers to the directory and own-apps lists the store asks for.
void lists_answered(demo::Demo& d, std::string_view mine = kMine) {
  d.update([&](Store& s) {
    using R = apps::AppsRequest;
    s.on_apps_reply(apps::AppsResult{R{R::Directory}, boost::json::parse(kDirectory), 200});
    s.on_apps_reply(apps::AppsResult{R{R::Mine}, boost::json::parse(mine), 200});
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

// The environment of a machine whose web view program cannot start: no display to open, so
// the program's own start of it fails (as when it is missing) and the views say why.
const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY="};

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

// The signed-in session, the rail's Apps tile, then the tab's row in the modal's side menu; the
// demo's closed port refuses the lists the modal asks for, then the apps server's answers come
// through the same handler (`mine` for the own apps, `sites` for the bring tab when named).
void modal_at(demo::Demo& d, uint8_t tab, std::string_view mine = kMine, std::string_view sites = {}) {
  static constexpr const char* kTabs[] = {"layout-grid", "package", "download", "star"};
  paths::token_answer(d);
  paths::click(d, "rail-apps");
  if (tab != 0 && tab < std::size(kTabs)) paths::click(d, std::string("ah-") + kTabs[tab]);
  paths::wait_real(d, [&] { return d.store().apps.in_flight.empty(); });
  lists_answered(d, mine);
  if (!sites.empty())
    d.update([&](Store& s) {
      s.on_apps_reply(apps::AppsResult{apps::AppsRequest{apps::AppsRequest::Sites}, boost::json::parse(sites), 200});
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

// The apps modal on `tab` with every one of `ids` in it, the text `text` drawn when named, and
// none of `absent`.
std::function<std::string(demo::Demo&)> tab_showing(uint8_t tab, std::vector<std::string> ids, std::string text = {},
                                                    std::vector<std::string> absent = {}) {
  return [=](demo::Demo& d) {
    std::string missing = apps_tab(tab)(d);
    if (missing.empty()) missing = paths::shows_all(ids)(d);
    if (missing.empty() && !text.empty()) missing = paths::shows_text(text)(d);
    for (const auto& id : absent)
      if (missing.empty() && d.window->bounds(id)) missing = "\"" + id + "\" is in the frame";
    return missing;
  };
}

void type_search(demo::Demo& d, const std::string& text) {
  paths::click(d, "ah-search", std::chrono::milliseconds(100));
  paths::type(d, text, std::chrono::milliseconds(100));
}

// The bring tab's sites: runnable on the pages domain, runnable elsewhere, and one that opens
// in the browser.
constexpr std::string_view kSites = R"({"sites":[
  {"build_id":"b-memoria","titulo":"Jogo da Memória do Sertão","url":"https://memoria.p.tavrofanu.com.br/","rodavel":true},
  {"build_id":"b-quiz","titulo":"Quiz de Forró","url":"https://quizforro.p.tavrofanu.com.br/jogo","rodavel":true},
  {"build_id":"b-portfolio","titulo":"Portfólio da Bia","url":"https://bia.p.tavrofanu.com.br/","rodavel":false}]})";

// The own apps with the owner's cover picture on the first one.
std::string mine_with_cover() {
  boost::json::value v = boost::json::parse(kMine);
  v.at("apps").as_array().front().as_object()["do_dono"] = boost::json::array{"capa"};
  return boost::json::serialize(v);
}

// The apps modal's directory search: the field, the query typed, and the demo's refusal of the
// search it sends let through before the server's answer `found` (a list of the directory's
// apps by id).
void search_answered(demo::Demo& d, const std::string& query, std::vector<std::string> found) {
  type_search(d, query);
  paths::wait_real(d, [&] { return !d.store().apps.in_flight.contains("search"); });
  boost::json::array apps;
  const boost::json::value directory = boost::json::parse(kDirectory);
  for (const auto& a : directory.at("apps").as_array())
    for (const auto& id : found)
      if (a.at("id").as_string() == id) apps.push_back(a);
  d.update([&](Store& s) {
    s.on_apps_reply(apps::AppsResult{apps::AppsRequest{apps::AppsRequest::Directory, 0, query},
                                     boost::json::value(boost::json::object{{"apps", std::move(apps)}}), 200});
  });
}

}  // namespace

void add_apps_shots(ShotList& list) {
  list.push_back(beside_ci({"apps-bring", [](demo::Demo& d) { modal_at(d, 2, kMine, kSites); }, std::chrono::milliseconds(800), {},
                            tab_showing(2, {"br-b-memoria", "br-b-quiz"})}));
  // A site brought: its form, and in place of its preview the note that this machine cannot
  // show it.
  Shot submit{"apps-submit", [](demo::Demo& d) {
                modal_at(d, 2, kMine, kSites);
                paths::click(d, "br-b-memoria");
              }, std::chrono::milliseconds(800), {}, tab_showing(2, {"br-back", "pv-notice"}, "WebKitGTK")};
  submit.env = kNoDisplay;
  list.push_back(beside_ci(std::move(submit)));
  list.push_back(beside_ci({"apps-images", [](demo::Demo& d) {
                    modal_at(d, 1, mine_with_cover());
                    paths::click(d, "mm-ondas");
                  }, std::chrono::milliseconds(800), {}, tab_showing(1, {"mimg-ondas", "mu-ondas-icone", "mr-ondas-capa"})}));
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
  // The page answered, but this machine cannot run the web view program (no X11 display, or
  // WebKitGTK not installed).
  Shot unavailable = room_shot("apps-stage-unavailable", [](demo::Demo& d) {
                   const std::string room = app_running(d, quiz("u-001", apps_origin(Mode::ok)));
                   paths::click(d, "ah-join");
                   page_checked(d, room);
                 }, [](demo::Demo& d) {
                   std::string missing = stage_shows("ra-message")(d);
                   return missing.empty() ? paths::shows_text("WebKitGTK")(d) : missing;
                 });
  unavailable.env = kNoDisplay;
  list.push_back(std::move(unavailable));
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
  list.push_back(beside_ci({"apps-modal-directory", [](demo::Demo& d) { modal_at(d, 0); }, std::chrono::milliseconds(1200), {},
                            tab_showing(0, {"dc-quiz-forro", "dc-truco"})}));
  // A search with own matches ("Mapa das Feiras") and the directory's answer.
  list.push_back(beside_ci({"apps-modal-search", [](demo::Demo& d) {
                    modal_at(d, 0);
                    search_answered(d, "feira", {"quiz-forro"});
                  }, std::chrono::milliseconds(1200), {}, tab_showing(0, {"dc-quiz-forro"}, "Mapa das Feiras", {"dc-truco"})}));
  list.push_back(beside_ci({"apps-modal-search-empty", [](demo::Demo& d) {
                    modal_at(d, 0);
                    search_answered(d, "xadrez", {});
                  }, std::chrono::milliseconds(1200), {}, tab_showing(0, {"ds-notice"}, "Nada encontrado", {"dc-quiz-forro"})}));
  list.push_back(beside_ci({"apps-modal-mine", [](demo::Demo& d) { modal_at(d, 1); }, std::chrono::milliseconds(1200), {},
                            tab_showing(1, {"mi-ondas", "mi-sementes"})}));
  list.push_back(beside_ci({"apps-modal-mine-empty", [](demo::Demo& d) {
                    modal_at(d, 1, R"({"apps":[]})");
                  }, std::chrono::milliseconds(1200), {}, tab_showing(1, {"mine-notice"}, "Você ainda não tem apps")}));
}

}  // namespace zuna::shots
