// The shell's own shots: each route, the gates, the title bar states, the rail and the
// onboarding's steps.
#include <boost/json.hpp>

#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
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
                    std::string missing = paths::shows_all({"guild-" + cs[1].id, "guild-" + cs[2].id, "page-home"})(d);
                    // The unread frame's counts: 12,000 direct messages and 7 mentions.
                    if (missing.empty() && !(d.shows_text("9K+") && d.shows_text("7")))
                      missing = "the unread badges (\"9K+\", \"7\") are not shown";
                    return missing;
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
                    // The server's counts: the same online figures, and the head count of the
                    // community's voice rooms.
                    const auto& st = d.store();
                    boost::json::object communities, voice;
                    for (const auto& [c, n] : st.frames.community_online) communities[c] = n;
                    for (const auto& [c, n] : st.community_voice_counts) voice[c] = n;
                    voice[id] = most;
                    const boost::json::value counts = boost::json::object{
                        {"t", "counts"}, {"online", st.frames.online}, {"communities", communities}, {"voice", voice}};
                    d.update([&](Store& s) { s.handle_frame(counts); });
                    paths::hover(d, "guild-" + id);
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    uint64_t most = 0;
                    for (const auto& [c, n] : d.store().community_voice_counts) most = std::max(most, n);
                    const std::string count = std::to_string(most) + " pessoas em voz";
                    std::string missing = paths::shows("rail-voice-tip")(d);
                    if (missing.empty() && (most < 2 || !d.shows_text(count))) missing = "the card does not read \"" + count + "\"";
                    return missing;
                  }});
  list.push_back({"tooltip-search", [](demo::Demo& d) { paths::hover(d, "tb-search"); }, std::chrono::milliseconds(1500),
                  {}, shows_tooltip()});
  list.push_back({"tooltip-rail-me", [](demo::Demo& d) { paths::hover(d, "rail-me"); }, std::chrono::milliseconds(1500),
                  {}, shows_tooltip()});
  // The voice overlay, a window of its own on the X11 desktop (so the shot runs on X11): the
  // room of six joined from the room list while the main window is not in front; its rows
  // are the room's people, the own row first among the speakers.
  Shot overlay{"voice-overlay", [](demo::Demo& d) {
                 demo::room_of_six_frames(d);
                 const std::string room = demo::voice_room(d);
                 paths::click(d, "guild-" + std::string(store::community_of(room)));
                 paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
                 demo::room_of_six_media(d);
               }, std::chrono::milliseconds(1200), {}, [](demo::Demo& d) {
                 const auto* st = overlay::state(d.app);
                 if (!st || !st->window) return std::string("no overlay window");
                 if (!st->mapped) return std::string("the overlay window is hidden");
                 gui::TestWindow w(*st->window);
                 w.draw();
                 for (const char* id : {"overlay", "ov-row-u-001", "ov-mute-u-002", "ov-deaf-u-003"})
                   if (!w.bounds(id)) return "no \"" + std::string(id) + "\" in the overlay";
                 return std::string();
               }};
  overlay.x11 = true;
  overlay.picture_of = [](demo::Demo& d) -> gui::Window* {
    const auto* st = overlay::state(d.app);
    return st ? st->window : nullptr;
  };
  list.push_back(beside_ci(std::move(overlay)));
  // A channel's row in the community's settings held and dragged to reorder it: the chip
  // follows the pointer.
  list.push_back(beside_ci({"channel-drag-chip", [](demo::Demo& d) {
                              paths::community_menu(d, "c-0000000001", "bn-manage");
                              paths::click(d, "cs-" + std::string(comunidade::tab_icon(comunidade::kChannels)),
                                           std::chrono::milliseconds(600));
                              const auto row = d.window->bounds("cs-row-c-0000000001/vagas");
                              if (!row) return;
                              const gui::Point at = row->center();
                              d.window->mouse_down(at);
                              for (int i = 1; i <= 4; ++i) {
                                d.window->window().dispatch_mouse_move(
                                    {{at.x + 12.f * i, at.y + 20.f * i}, gui::MouseButton::Left, {}});
                                d.advance(std::chrono::milliseconds(40));
                              }
                            }, std::chrono::milliseconds(600), {}, [](demo::Demo& d) {
                              if (!d.window->window().dragging()) return std::string("no drag under way");
                              return paths::shows("drag-chip")(d);
                            }}));
  list.push_back(beside_ci({"onboarding-name", [](demo::Demo& d) { type_name(d, "Luana"); },
                            std::chrono::milliseconds(1500), kNoIdentity, [](demo::Demo& d) {
                              std::string missing = paths::shows("ob-step-1")(d);
                              if (missing.empty() && !d.shows_text("Luana")) missing = "the typed name is not shown";
                              return missing;
                            }}));
  list.push_back(beside_ci({"onboarding-voice",
                  [](demo::Demo& d) {
                    type_name(d, "Luana");
                    paths::click(d, "ob-next", std::chrono::milliseconds(1500));
                    // A voice heard at 60 %: the scripted engine's level, which the media poll copies.
                    fake::set_levels(d.store().engine(), {}, 0.6f, true);
                    d.advance(std::chrono::milliseconds(300));
                  },
                  std::chrono::milliseconds(0), kNoIdentity, [](demo::Demo& d) {
                    std::string missing = paths::shows("ob-step-2")(d);
                    if (missing.empty() && !shell::heard_flag()) missing = "no voice was heard";
                    return missing;
                  }}));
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
