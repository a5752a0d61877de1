// The voice views' shots on the real shell: the dock (in a room, in a call, the update
// confirmation), the live poll card in the room of six (open for its host, closed with the
// user's vote) and the screen-share viewer before the share's first frame (waiting, timed out).
#include <boost/json.hpp>

#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

// Into the voice room from its row in the community's room list, then to the Messages page,
// where the dock sits under the conversations.
void dock_in_room(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + room.substr(0, room.find('/')));
  paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
  paths::click(d, "rail-dms", std::chrono::milliseconds(800));
}

// The poll of the room of six as the server sends it.
boost::json::object poll_json(const std::string& room, bool open) {
  boost::json::object p{{"id", "p-demo"}, {"room", room}, {"by", "u-001"},
                        {"question", "Qual trilha para a sessão de foco?"},
                        {"options", boost::json::array{"Garoa", "Órbita", "Bossa"}},
                        {"counts", boost::json::array{5, 3, 1}}, {"total", 9}, {"open", open}};
  if (!open) p["closedAt"] = 1'766'100'060'000;
  return p;
}

// In the voice room, with the dock under the Messages page's conversations.
std::string dock_in_voice(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  if (d.store().voice_room() != room) return "not in " + room;
  return paths::shows_all({"page-dms", "voice-dock", "dock-title", "dock-status"})(d);
}

// The room's polls as the server lists them on joining; `host` lets the user end them.
void room_polls(demo::Demo& d, bool host, bool open) {
  const std::string room = demo::voice_room(d);
  d.update([&](Store& s) {
    s.handle_frame(boost::json::value{
        {"t", "polls"}, {"room", room}, {"host", host}, {"polls", boost::json::array{poll_json(room, open)}}});
  });
}

// Into the room of six from its row; the media engine connects with the cameras' frames, and
// the screen share's first frame when `screen`.
void join_room(demo::Demo& d, bool screen) {
  voice::reset_voice_ui();
  video::reset_tile_state();
  demo::room_of_six_frames(d);
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + room.substr(0, room.find('/')));
  paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
  demo::room_of_six_media(d, screen);
  d.advance(std::chrono::milliseconds(300));
}

}  // namespace

void add_voice_shots(ShotList& list) {
  list.push_back(beside_ci({"dock-room", dock_in_room, std::chrono::milliseconds(900), {},
                            dock_in_voice}));
  // The friend's call (the session's gateway steps) answered from its card, then a community's page.
  list.push_back(beside_ci({"dock-call", [](demo::Demo& d) {
                              d.play_gateway_steps();
                              d.advance(std::chrono::milliseconds(600));
                              paths::click(d, "call-accept", std::chrono::milliseconds(800));
                              paths::click(d, "guild-c-0000000001", std::chrono::milliseconds(800));
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              const auto& call = d.store().call;
                              if (!call || !call->answered) return std::string("no answered call");
                              return paths::shows_all({"voice-dock", "dock-title"})(d);
                            }}));
  // An update ready while in the room (the updater's answer, its notice closed): the dock's
  // pill asks first.
  list.push_back(beside_ci({"dock-update-confirm", [](demo::Demo& d) {
                              dock_in_room(d);
                              demo::update_ready(d);
                              paths::click(d, "dock-update");
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              if (d.store().voice_room() != demo::voice_room(d)) return std::string("not in the room");
                              return paths::shows_all({"update-confirm", "update-now", "update-later"})(d);
                            }}));
  // The room's host in the room of six, with the poll the server lists for the room: open,
  // with its "Encerrar".
  list.push_back({"poll-card-open", [](demo::Demo& d) {
                    join_room(d, true);
                    room_polls(d, true, true);
                  }, std::chrono::milliseconds(900), {}, paths::shows_all({"poll-card", "poll-end"})});
  // An option voted from the card (the server confirms the vote), then the poll closed by its
  // host: the results with the own pick.
  list.push_back(beside_ci({"poll-card-result", [](demo::Demo& d) {
                    join_room(d, true);
                    room_polls(d, false, true);
                    paths::click(d, "poll-o-p-demo-1");
                    const std::string room = demo::voice_room(d);
                    d.update([&](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"poll:voted","id":"p-demo","option":1})"));
                      s.handle_frame(boost::json::value{{"t", "poll"}, {"poll", poll_json(room, false)}});
                    });
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    const auto* poll = d.store().room_poll(demo::voice_room(d));
                    if (!poll || poll->open || poll->mine != std::optional<uint8_t>(1)) return std::string("no closed poll voted 1");
                    // The confirmation alone would set the pick: the click must have sent the vote.
                    bool voted = false;
                    for (const auto& f : d.sent())
                      voted = voted || (f.find(R"("t":"poll:vote")") != std::string::npos && f.find(R"("option":1)") != std::string::npos);
                    if (!voted) return std::string("the option's click sent no vote");
                    return paths::shows("poll-p-p-demo-1")(d);
                  }}));
  // The share watched from its notice before its first frame: the stage waits, then says so.
  list.push_back({"viewer-waiting", [](demo::Demo& d) {
                    join_room(d, false);
                    paths::click(d, "si-u-005");
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    if (d.window->bounds("st-wait-u-005")) return std::string("the wait is over");
                    return paths::shows("screen-u-005")(d);
                  }});
  list.push_back(beside_ci({"viewer-timed-out", [](demo::Demo& d) {
                    join_room(d, false);
                    paths::click(d, "si-u-005");
                  }, std::chrono::milliseconds(6500), {}, paths::shows("st-wait-u-005")}));
}

}  // namespace zuna::shots
