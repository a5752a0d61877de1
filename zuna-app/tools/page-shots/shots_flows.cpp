// The voice, call and update flows as the user walks them from the demo start: into a voice
// room from the room list, the voice dock under the room list, the update pill's in-call
// confirmation, and a friend's call answered from its card. What the server says (the call
// ringing, an update ready) arrives as the session's frames or the updater's state would.
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

std::string community_of(const std::string& room) { return room.substr(0, room.find('/')); }

// The rail's tile of the voice room's community, then the room's row in the room list.
void join_from_room_list(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + community_of(room));
  paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
}

std::string in_voice(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  return d.store().voice_room() == room ? std::string() : "not in " + room;
}

std::string in_room(demo::Demo& d) {
  std::string missing = in_voice(d);
  return missing.empty() ? paths::shows("voice-room-" + demo::voice_room(d))(d) : missing;
}

}  // namespace

void add_flow_shots(ShotList& list) {
  list.push_back({"flow-voice-join", join_from_room_list, std::chrono::milliseconds(900), {}, in_room});
  // In the room, then on the Messages page: the dock's "Voz conectada" card (hidden while the
  // room itself is on screen) under the conversations column.
  list.push_back({"flow-voice-dock", [](demo::Demo& d) {
                    join_from_room_list(d);
                    paths::click(d, "rail-dms", std::chrono::milliseconds(800));
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = in_voice(d);
                    return missing.empty() ? paths::shows_all({"page-dms", "voice-dock", "dock-title"})(d) : missing;
                  }});
  // An update ready while in the room (the updater's answer, its notice closed): the dock's pill
  // asks before restarting.
  list.push_back({"flow-update-in-call", [](demo::Demo& d) {
                    join_from_room_list(d);
                    demo::update_ready(d);
                    paths::click(d, "dock-update");
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = in_voice(d);
                    return missing.empty() ? paths::shows_all({"update-confirm", "update-now"})(d) : missing;
                  }});
  // The friend's call rings (the session's gateway steps) and is answered from its card.
  list.push_back({"flow-call-answer", [](demo::Demo& d) {
                    d.play_gateway_steps();
                    d.advance(std::chrono::milliseconds(600));
                    paths::click(d, "call-accept", std::chrono::milliseconds(800));
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    if (!d.store().call) return std::string("no call after answering");
                    return paths::shows("voice-room-" + d.store().call->room)(d);
                  }});
  // The Voice menu's "Chat da sala" from the layer's menu bar, in the room.
  list.push_back({"flow-room-chat-menu", [](demo::Demo& d) {
                    join_from_room_list(d);
                    paths::press(d, "alt");
                    paths::press(d, "right");
                    paths::press(d, "right");
                    paths::press(d, "up");
                    paths::press(d, "enter");
                  }, std::chrono::milliseconds(900), {}, paths::shows("vr-chat-panel")});
}

}  // namespace zuna::shots
