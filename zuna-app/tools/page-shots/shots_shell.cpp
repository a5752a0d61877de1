// The shell's own shots: each route, the gates, the title bar states, the rail and the
// onboarding's steps.
#include <boost/json/parse.hpp>

#include "zuna-app/src/comunidade/drag_chip.hpp"
#include "zuna-app/src/overlay/overlay_view.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

// The name typed into the first step's field.
void type_name(demo::Demo& d, std::string text) {
  paths::click(d, "ob-name", std::chrono::milliseconds(100));
  paths::type(d, text);
}

const demo::Options kNoIdentity{.identity = false};

std::string first_community(demo::Demo& d) {
  return d.store().communities.empty() ? std::string() : d.store().communities.front().id;
}

std::function<std::string(demo::Demo&)> shows_tooltip() {
  return [](demo::Demo& d) { return d.window->window().tooltip_visible() ? std::string() : "no tooltip shown"; };
}

}  // namespace

void add_shell_shots(ShotList& list) {
  // The rail's Home, Explore and Ranking tiles are the pages' own shots (shots_pages.cpp).
  list.push_back({"community", [](demo::Demo& d) { paths::click(d, "guild-" + first_community(d)); },
                  std::chrono::milliseconds(900), {},
                  [](demo::Demo& d) { return paths::shows("page-c:" + first_community(d))(d); }});
  list.push_back({"messages", [](demo::Demo& d) { paths::click(d, "rail-dms"); }, std::chrono::milliseconds(900), {},
                  paths::shows("page-dms")});
  // The rail's "+" opens the create-or-join dialog at its first step.
  list.push_back({"rail-add", [](demo::Demo& d) { paths::click(d, "rail-add"); }, std::chrono::milliseconds(900), {},
                  paths::shows("create-form")});
  // The application menu as the layer's bar: Alt, then the Voice menu dropped down.
  list.push_back({"menu-bar", [](demo::Demo& d) {
                    paths::press(d, "alt");
                    paths::press(d, "right");
                    paths::press(d, "right");
                    paths::press(d, "down");
                  }, std::chrono::milliseconds(300), {}, paths::shows_all({"menu-bar", "menu-bar-menu"})});
  // The gateway went away (the store's own close handler) and stayed away past the banner's
  // wait.
  list.push_back({"reconnecting", [](demo::Demo& d) {
                    d.update([](Store& s) { s.on_gateway_closed(); });
                    d.advance(std::chrono::milliseconds(2600));
                  }, std::chrono::milliseconds(900), {}, paths::shows("offline-retry")});
  // The server's account frame asks for the age check past its deadline: the prompt opens on
  // its own, and "Depois" leaves the banner.
  list.push_back(beside_ci({"verify-banner", [](demo::Demo& d) {
                              d.update([](Store& s) {
                                s.handle_frame(boost::json::parse(R"({"t":"account","verify":{"state":"requested","overdue":true}})"));
                              });
                              d.advance(std::chrono::milliseconds(600));
                              paths::click(d, "vd-later");
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              std::string missing = paths::shows("verify-banner")(d);
                              if (missing.empty() && d.window->bounds("verify-dialog-card")) missing = "the prompt is still open";
                              return missing;
                            }}));
  // Unread badges on Messages and the communities, a voice room with people, the current room:
  // the second community's voice room joined from its room list, then Home, and the server's
  // counts (thousands unread in a conversation, mentions in the third community, three people
  // in the second one's rooms).
  list.push_back({"rail-badges", [](demo::Demo& d) {
                    const auto& cs = d.store().communities;
                    if (cs.size() < 4) return;
                    const std::string second = cs[1].id, third = cs[2].id;
                    std::string room;
                    for (const auto& cat : cs[1].categories)
                      for (const auto& ch : cat.channels)
                        if (ch.voice && room.empty()) room = ch.id;
                    paths::enter(d, second, room);
                    d.advance(std::chrono::milliseconds(600));
                    paths::click(d, "rail-home", std::chrono::milliseconds(600));
                    d.window->leave();
                    boost::json::object counts;
                    counts["dm:u-demo|u-x"] = boost::json::array{12000, 0, 0};
                    counts[third + "/geral"] = boost::json::array{7, 7, 0};
                    boost::json::object frame{{"t", "unread"}, {"counts", counts}};
                    boost::json::object voice{{"t", "voice"}, {"user", "u-010"}, {"channel", room},
                                              {"state", boost::json::object{{"muted", false}}},
                                              {"voice", boost::json::object{{second, 3}}}};
                    d.update([&](Store& s) {
                      s.handle_frame(frame);
                      s.handle_frame(voice);
                    });
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    const auto& cs = d.store().communities;
                    if (cs.size() < 4) return std::string("fewer than four communities");
                    if (!d.store().voice_session || store::community_of(d.store().voice_session->channel) != cs[1].id)
                      return std::string("not in a voice room of ") + cs[1].id;
                    return paths::shows_all({"guild-" + cs[1].id, "guild-" + cs[2].id, "page-home"})(d);
                  }});
  // The voice card of the community whose living room holds six people.
  list.push_back({"rail-voice-card", [](demo::Demo& d) {
                    std::string id;
                    uint64_t most = 0;
                    for (const auto& c : d.store().communities) {
                      uint64_t n = 0;
                      for (const auto& [room, people] : d.store().frames.voice)
                        if (store::community_of(room) == c.id) n += people.size();
                      if (n > most) most = n, id = c.id;
                    }
                    d.update([&](Store& s) { s.community_voice_counts[id] = most; });
                    paths::hover(d, "guild-" + id);
                  }, std::chrono::milliseconds(1500), {}, paths::shows("rail-voice-tip")});
  list.push_back({"tooltip-search", [](demo::Demo& d) { paths::hover(d, "tb-search"); }, std::chrono::milliseconds(1500),
                  {}, shows_tooltip()});
  list.push_back({"tooltip-rail-me", [](demo::Demo& d) { paths::hover(d, "rail-me"); }, std::chrono::milliseconds(1500),
                  {}, shows_tooltip()});
  // The small views drawn in a corner of the main window's frame: the overlay window's content
  // (three speakers, one muted, one deafened, and two left out) and the channel drag chip.
  list.push_back({"voice-overlay", [](demo::Demo& d) {
                    auto view = d.app.new_entity<overlay::OverlayView>();
                    view.update(d.app, [&](overlay::OverlayView& v, gui::Context<overlay::OverlayView>&) {
                      int i = 0;
                      for (const auto& [id, u] : d.store().frames.presence) {
                        if (i == 3) break;
                        v.speakers.push_back({u, i == 0, i == 1, i == 2});
                        ++i;
                      }
                      v.hidden = 2;
                      v.corner = overlay::corner_of("tr");
                    });
                    auto chip = d.app.new_entity<comunidade::DragCh>(comunidade::DragCh{"c-0000000001/vagas", "vagas", false});
                    auto voice = d.app.new_entity<comunidade::DragCh>(comunidade::DragCh{"c-0000000001/sala-de-estar", "Sala de voz", true});
                    // Through the overlay layer's entry, which the tool restores after each shot.
                    shell::routes().overlays = [view, chip, voice](Shell&, gui::Window&, shell::Cx&) {
                      std::vector<gui::AnyElement> out;
                      out.push_back(gui::div().absolute().top(gui::px(60)).right(gui::px(20)).w(gui::px(300)).h(gui::px(140)).child(gui::view(view)));
                      out.push_back(gui::div().absolute().top(gui::px(200)).left(gui::px(300)).child(gui::view(chip)));
                      out.push_back(gui::div().absolute().top(gui::px(250)).left(gui::px(330)).child(gui::view(voice)));
                      return out;
                    };
                  }});
  list.push_back(beside_ci({"onboarding-name", [](demo::Demo& d) { type_name(d, "Luana"); },
                            std::chrono::milliseconds(1500), kNoIdentity, paths::shows("ob-step-1")}));
  list.push_back(beside_ci({"onboarding-voice",
                  [](demo::Demo& d) {
                    type_name(d, "Luana");
                    paths::click(d, "ob-next", std::chrono::milliseconds(1500));
                    // A voice heard at 60 % (the engine's level, as the media poll copies it).
                    shell::heard_flag() = true;
                    d.core.update(d.app, [](Core& k, gui::Context<Core>& c) {
                      k.media.mic_level = 0.6f;
                      k.media.speaking = true;
                      c.notify();
                    });
                    d.window->draw();
                  },
                  std::chrono::milliseconds(0), kNoIdentity, paths::shows("ob-step-2")}));
  // No identity here, and the start's scan of the earlier app's data found one: its name comes
  // back as the scan's answer, handled as the program handles it.
  list.push_back(beside_ci({"onboarding-import",
                            [](demo::Demo& d) {
                              d.update([](Store& s) { s.handle_event(StoreEvent::ImportScanned{"Carla Souza"}); });
                            },
                            std::chrono::milliseconds(1500), kNoIdentity, paths::shows("ob-electron")}));
  list.push_back(beside_ci({"onboarding-liftoff",
                  [](demo::Demo& d) {
                    type_name(d, "Luana");
                    paths::click(d, "ob-next", std::chrono::milliseconds(1200));
                    paths::click(d, "ob-go", std::chrono::milliseconds(0));
                  },
                  std::chrono::milliseconds(600), kNoIdentity, [](demo::Demo& d) {
                    return d.shell_state().root.onboarding.liftoff ? std::string() : std::string("no liftoff after the last step");
                  }}));
}

}  // namespace zuna::shots
