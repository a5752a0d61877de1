// The overlay layer's shots: each modal kind's frame, the switcher, every dialog and card, the
// toasts, the drop zone and the what's-new card.
#include <filesystem>

#include <boost/json/parse.hpp>

#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/invite_title.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

constexpr const char* kOwned = "c-0000000001";

// Explore from the rail, with the directory the server answers its listing with.
void explore_listed(demo::Demo& d) {
  paths::click(d, "rail-explore");
  d.update([](Store& s) { s.handle_frame(demo::session().at("explore")); });
  d.advance(std::chrono::milliseconds(300));
}

// The first card of the own projects list, or none.
std::string first_project_card(demo::Demo& d) {
  const auto it = d.store().project_lists.find("mine");
  if (it == d.store().project_lists.end() || it->second.empty()) return {};
  return "pj-card-" + it->second.front().id;
}

}  // namespace

void add_overlay_shots(ShotList& list) {
  // Each modal kind's frame, opened the user's way: a key, a rail tile, a header menu's row, a
  // card or a section of another view.
  list.push_back(beside_ci({"modal-settings", [](demo::Demo& d) { paths::press(d, "ctrl-,"); },
                            std::chrono::milliseconds(900), {}, paths::modal("settings", "st-content")}));
  list.push_back(beside_ci({"modal-manage", [](demo::Demo& d) { paths::community_menu(d, kOwned, "bn-manage"); },
                            std::chrono::milliseconds(900), {}, paths::modal("manage", "cs-tabs")}));
  list.push_back(beside_ci({"modal-profile", [](demo::Demo& d) { paths::click(d, "rail-me"); },
                            std::chrono::milliseconds(900), {}, paths::modal("profile", "profile-scroll")}));
  list.push_back(beside_ci({"modal-apps", [](demo::Demo& d) { paths::click(d, "rail-apps"); },
                            std::chrono::milliseconds(900), {}, paths::modal("apps")}));
  // A card of the directory Explore lists (the server's answer, played here) not yet joined.
  list.push_back(beside_ci({"modal-preview", [](demo::Demo& d) {
                              explore_listed(d);
                              paths::reveal(d, "explore", "x-card-pixel-arte");
                              paths::click(d, "x-card-pixel-arte");
                            }, std::chrono::milliseconds(900), {}, paths::modal("preview")}));
  // The preview's posts.
  list.push_back(beside_ci({"modal-mural", [](demo::Demo& d) {
                              explore_listed(d);
                              paths::reveal(d, "explore", "x-card-pixel-arte");
                              paths::click(d, "x-card-pixel-arte");
                              paths::click(d, "xpv-feed");
                            }, std::chrono::milliseconds(900), {}, paths::modal("mural")}));
  // The community's events block: a new event.
  list.push_back(beside_ci({"modal-event", [](demo::Demo& d) {
                              paths::enter(d, kOwned, std::string(kOwned) + "/geral");
                              if (!paths::click(d, "ev-add")) paths::click(d, "ev-schedule");
                            }, std::chrono::milliseconds(900), {}, paths::modal("event")}));
  // The community's projects row, then a project of its list.
  list.push_back(beside_ci({"modal-projects", [](demo::Demo& d) {
                              paths::enter(d, kOwned, std::string(kOwned) + "/geral");
                              paths::click(d, "ch-projects");
                            }, std::chrono::milliseconds(900), {}, paths::modal("projects")}));
  // The own profile's projects, all of them, then the first card.
  list.push_back(beside_ci({"modal-project", [](demo::Demo& d) {
                              paths::click(d, "rail-me", std::chrono::milliseconds(600));
                              paths::reveal(d, "profile-scroll", "pf-pj-all");
                              paths::click(d, "pf-pj-all", std::chrono::milliseconds(600));
                              paths::click(d, first_project_card(d));
                            }, std::chrono::milliseconds(900), {}, paths::modal("project")}));
  list.push_back(beside_ci({"modal-ads", [](demo::Demo& d) { paths::click(d, "rail-ads"); },
                            std::chrono::milliseconds(900), {}, paths::modal("ads")}));
  // The settings' Profile page's creator dashboard button (creator mode on, as the server's
  // marketplace state reports it).
  list.push_back(beside_ci({"modal-creator", [](demo::Demo& d) {
                              paths::market_state(d, R"({"on":true,"creator":{"on":true}})");
                              paths::press(d, "ctrl-,");
                              paths::reveal(d, "st-body", "pg-dash");
                              paths::click(d, "pg-dash");
                            }, std::chrono::milliseconds(900), {}, paths::modal("creator")}));
  // The own profile's pet section, and its rescue of an egg.
  list.push_back(beside_ci({"modal-pet", [](demo::Demo& d) {
                              paths::click(d, "rail-me", std::chrono::milliseconds(600));
                              paths::reveal(d, "profile-scroll", "pet-open");
                              paths::click(d, "pet-open");
                            }, std::chrono::milliseconds(900), {}, paths::modal("pet")}));
  // An egg the server offers for rescue (its pet home frame, played after the profile's own
  // request is answered).
  list.push_back(beside_ci({"modal-pet-rescue", [](demo::Demo& d) {
                              paths::click(d, "rail-me", std::chrono::milliseconds(600));
                              d.update([](Store& s) {
                                s.handle_frame(boost::json::parse(
                                    R"({"t":"pet:state","owner":"u-demo","self":true,"rescue":true,"food":3,"foodMax":5})"));
                              });
                              paths::reveal(d, "profile-scroll", "pet-rescue-open");
                              paths::click(d, "pet-rescue-open");
                            }, std::chrono::milliseconds(900), {}, paths::modal("pet-rescue")}));
  // The create-or-join dialog from the rail's "+" and from Explore's invite button.
  list.push_back({"modal-create", [](demo::Demo& d) { paths::click(d, "rail-add"); }, std::chrono::milliseconds(900),
                  {}, paths::shows("create-form")});
  list.push_back({"modal-create-join", [](demo::Demo& d) {
                    paths::click(d, "rail-explore");
                    paths::reveal(d, "explore", "x-invite");
                    paths::click(d, "x-invite");
                  }, std::chrono::milliseconds(900), {}, paths::shows("code-box")});
  // The switcher from the title bar's search button, and from its key with a query typed.
  list.push_back({"switcher-empty", [](demo::Demo& d) { paths::click(d, "tb-search"); }, std::chrono::milliseconds(900),
                  {}, paths::shows("switcher-panel")});
  list.push_back({"switcher-typed", [](demo::Demo& d) {
                    paths::press(d, "ctrl-k");
                    paths::type(d, "sala");
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    // The query narrows the list: a voice room named "Sala…" stays, "vagas" goes.
                    std::string missing = paths::shows_all({"switcher-panel", "sw-c-0000000001/sala-de-estar"})(d);
                    if (missing.empty() && d.window->bounds("sw-c-0000000001/vagas")) missing = "the query left \"vagas\" listed";
                    return missing;
                  }});
  // The invite link a member posted in the owned community's chat, opened from its card; the
  // title is the one the invite's page carries (the lookup's answer, played here: the shots
  // make no HTTP request).
  auto open_invite = [](demo::Demo& d) {
    paths::enter(d, kOwned, std::string(kOwned) + "/geral");
    paths::reveal(d, "messages", "inv-m-geral-inv");
    paths::click(d, "inv-m-geral-inv");
    std::optional<std::string> title;
    if (auto page = demo::http_body("GET", "/c/RustNordeste")) title = store::invite_title_of(*page);
    d.update([&](Store& s) { s.handle_event(StoreEvent::InviteLookup{"RustNordeste", title}); });
  };
  list.push_back(beside_ci({"invite-dialog", open_invite, std::chrono::milliseconds(900), {},
                            paths::shows("invite-dialog-card")}));
  // Joining it: the session answers that the invite expired, a failure toast.
  list.push_back(beside_ci({"toast-join-failed", [open_invite](demo::Demo& d) {
                              open_invite(d);
                              paths::click(d, "inv-yes");
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              std::string missing = paths::toast("Não deu para entrar")(d);
                              if (missing.empty() && !d.shows_text("Este convite não vale mais."))
                                missing = "the toast does not say the invite is no longer valid";
                              return missing;
                            }}));
  // The server's account frame asks for the age check with a deadline: the prompt opens on its
  // own.
  list.push_back(beside_ci({"verify-dialog", [](demo::Demo& d) {
                              d.update([](Store& s) {
                                s.handle_frame(boost::json::parse(
                                    R"({"t":"account","verify":{"state":"requested","grace_until":1766400000000}})"));
                              });
                            }, std::chrono::milliseconds(900), {}, paths::shows("verify-dialog-card")}));
  // A friend opens an app in the voice room the user joined from the room list (the server's
  // frames), and its stage's flag reports it.
  list.push_back(beside_ci({"report-app", [](demo::Demo& d) {
                              const std::string room = demo::voice_room(d);
                              paths::click(d, "guild-" + room.substr(0, room.find('/')));
                              paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
                              d.update([&](Store& s) {
                                s.handle_frame(boost::json::parse(
                                    R"({"t":"app.started","channel":")" + room +
                                    R"(","session":{"id":"sess-quiz","app":"app-quiz","ver":"v-quiz","url":"http://127.0.0.1:9/a/app-quiz/v-quiz/index.html","name":"Quiz da Sala","by":"u-001","max":20,"draft":false,"min_age":0}})"));
                                s.handle_frame(boost::json::parse(R"({"t":"app.participants","channel":")" + room +
                                                                  R"(","list":["u-001","u-002"]})"));
                              });
                              d.advance(std::chrono::milliseconds(400));
                              paths::click(d, "ah-menu");
                              d.window->leave();  // the flag's tooltip goes with the pointer
                            }, std::chrono::milliseconds(900), {}, paths::shows("rr-card")}));
  // The session's friend calls a few seconds after the welcome.
  list.push_back({"incoming-call", [](demo::Demo& d) { d.play_gateway_steps(); }, std::chrono::milliseconds(900), {},
                  paths::shows("incoming")});
  // The room of six joined from the room list (its people are the server's frames, the media
  // engine connects), the screen share watched and sent to picture in picture, then Home.
  list.push_back({"pip", [](demo::Demo& d) {
                    demo::room_of_six_frames(d);
                    const std::string room = demo::voice_room(d);
                    paths::click(d, "guild-" + room.substr(0, room.find('/')));
                    paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
                    demo::room_of_six_media(d);
                    d.advance(std::chrono::milliseconds(300));
                    paths::click(d, "si-u-005");
                    paths::hover(d, "screen-u-005");
                    paths::click(d, "st-pip-u-005");
                    paths::click(d, "rail-home", std::chrono::milliseconds(600));
                    d.window->leave();  // the tile's tooltip goes with the pointer
                  }, std::chrono::milliseconds(900), {}, paths::shows("pip")});
  // An upgrade from 0.3.5: the demo's data folder holds what the earlier version left (a
  // settings file and the last seen version), read as the program reads it at its start (the
  // tool forgets the answer after the shot).
  list.push_back(beside_ci({"whats-new", [](demo::Demo& d) { d.window->draw(); }, std::chrono::milliseconds(900),
                            demo::Options{.seen_version = "0.3.5"}, paths::shows("wn-card")}));
  // A moderation notice the user appeals: the server's answer is a plain toast.
  list.push_back(beside_ci({"toast-plain", [](demo::Demo& d) {
                              d.update([](Store& s) {
                                const int64_t until = s.clock().wall_ms() + 3 * 86'400'000;
                                s.handle_frame(boost::json::parse(
                                    R"({"t":"notice","id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},"created_at":0,"appeal_until":)" +
                                    std::to_string(until) + "}"));
                              });
                              paths::click(d, "nt-appeal");
                              paths::click(d, "nt-box", std::chrono::milliseconds(100));
                              paths::type(d, "Era um convite para o meetup, não spam.");
                              paths::click(d, "nt-send");
                              d.update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"appeal:ok"})")); });
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              if (d.sent_of("appeal") == 0) return std::string("the appeal was not sent");
                              std::string missing = paths::toast("Pedido de revisão enviado")(d);
                              return missing.empty() ? paths::shows_text("A equipe responde em até 7 dias.")(d) : missing;
                            }}));
  // The Help menu's "Procurar atualizações…" from the menu bar, and the updater's answer that
  // the check failed (the demo has no updater; its answer is handled as the program does).
  list.push_back(beside_ci({"toast-error", [](demo::Demo& d) {
                              paths::press(d, "alt");
                              paths::click(d, "menu-bar-5");
                              paths::click(d, "menu-bar-item-3");
                              atualizar::apply_update_state(d.app, update::Failed{"rede caiu"}, true);
                              d.pump();
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              std::string missing = paths::toast("Atualizações")(d);
                              const auto& q = d.store().notices.queue();
                              if (missing.empty() && !q.front().error) missing = "the toast is not an error notice";
                              return missing.empty() ? paths::shows_text("Não deu para procurar agora.")(d) : missing;
                            }}));
  // The updater's answer that a new version is ready: the program raises its notice.
  list.push_back({"toast-update", [](demo::Demo& d) { demo::update_ready(d, "1.4.0", false); },
                  std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = paths::toast("Versão 1.4.0 pronta")(d);
                    if (missing.empty() && !d.store().notices.queue().front().update_ready)
                      missing = "the toast is not the update-ready notice";
                    return missing;
                  }});
  // Two files dragged over the window: the channel open at the start takes them; Home does not.
  for (bool accepting : {true, false}) {
    list.push_back(beside_ci({accepting ? "drop-accepting" : "drop-refused", [accepting](demo::Demo& d) {
                                if (!accepting) paths::click(d, "rail-home", std::chrono::milliseconds(600));
                                paths::drag_files(d, {"/tmp/a.png", "/tmp/b.png"});
                              }, std::chrono::milliseconds(900), {}, [accepting](demo::Demo& d) {
                                std::string missing = paths::shows("drop-catch")(d);
                                if (missing.empty()) {
                                  missing = paths::shows_text(accepting ? "Solte para anexar 2 arquivos"
                                                                        : "Aqui não dá para enviar arquivos")(d);
                                }
                                return missing;
                              }}));
  }
}

}  // namespace zuna::shots
