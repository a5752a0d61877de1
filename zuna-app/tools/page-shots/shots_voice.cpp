// The voice views' shots: the dock on the real shell (in a room, in a call, the update
// confirmation), then the live poll card and the screen-share viewer (waiting, timed out), each
// drawn alone in a window of its own over the demo store, at the size the view takes in the app.
#include <boost/json.hpp>

#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

struct CardView {
  gui::Entity<Core> core;
  std::function<gui::AnyElement(gui::Window&, gui::App&, const gui::Entity<Core>&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<CardView>& cx) {
    return gui::div().size_full().flex().items_center().justify_center().bg(gui::rgb(0x0E0E0F))
        .child(body(w, cx.app(), core));
  }
};

const std::string& room_of(demo::Demo& d) {
  static std::string room;
  room.clear();
  for (const auto& c : d.store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice && room.empty()) room = ch.id;
  return room;
}

void enter_room(demo::Demo& d) {
  std::string room = room_of(d);
  d.update([room](Store& s) {
    s.voice_session = store::VoiceSession{.channel = room.empty() ? "c-demo/voz" : room};
    s.place = place::Home{};
  });
}

// Into the voice room from its row in the community's room list, then to the Messages page,
// where the dock sits under the conversations.
void dock_in_room(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + room.substr(0, room.find('/')));
  paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
  paths::click(d, "rail-dms", std::chrono::milliseconds(800));
}

void show_card(demo::Demo& d, gui::Size size,
               std::function<gui::AnyElement(gui::Window&, gui::App&, const gui::Entity<Core>&)> body) {
  auto view = d.app.new_entity<CardView>(CardView{d.core, std::move(body)});
  d.window = d.t.open_window(size, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
}

store::LivePoll demo_poll(bool open, std::optional<uint8_t> mine) {
  store::LivePoll p;
  p.id = "p-demo";
  p.question = "Qual trilha para a sessão de foco?";
  p.options = {"Garoa", "Órbita", "Bossa"};
  p.counts = {5, 3, 1};
  p.total = 9;
  p.open = open;
  p.mine = mine;
  return p;
}

void viewer(demo::Demo& d, bool frame) {
  voice::reset_voice_ui();
  video::reset_tile_state();
  enter_room(d);
  show_card(d, {720, 440}, [](gui::Window& w, gui::App& app, const gui::Entity<Core>& core) {
    video::begin_frame(w);
    auto el = voice::screen_share_viewer(w, app, core, "u-ana", 640, 360);
    video::end_frame(core.read(app).store->engine());
    return gui::AnyElement(std::move(el));
  });
  (void)frame;
}

}  // namespace

void add_voice_shots(ShotList& list) {
  list.push_back(beside_ci({"dock-room", dock_in_room, std::chrono::milliseconds(900), {},
                            paths::shows_all({"voice-dock", "dock-status"})}));
  // The friend's call (the session's gateway steps) answered from its card, then a community's page.
  list.push_back(beside_ci({"dock-call", [](demo::Demo& d) {
                              d.play_gateway_steps();
                              d.advance(std::chrono::milliseconds(600));
                              paths::click(d, "call-accept", std::chrono::milliseconds(800));
                              paths::click(d, "guild-c-0000000001", std::chrono::milliseconds(800));
                            }, std::chrono::milliseconds(900), {}, paths::shows("voice-dock")}));
  // An update ready while in the room (the updater's state): the dock's pill asks first.
  list.push_back(beside_ci({"dock-update-confirm", [](demo::Demo& d) {
                              dock_in_room(d);
                              d.update([](Store& s) { s.ready_version = "1.4.0"; });
                              paths::click(d, "dock-update");
                            }, std::chrono::milliseconds(900), {}, paths::shows("update-confirm")}));
  list.push_back({"poll-card-open", [](demo::Demo& d) {
                    show_card(d, {420, 360}, [](gui::Window&, gui::App& app, const gui::Entity<Core>& core) {
                      voice::PollCardInputs in;
                      in.english = core.read(app).store->english;
                      in.may_end = true;
                      return gui::AnyElement(gui::div().w(360).child(
                          voice::live_poll_card(demo_poll(true, std::nullopt), in, core)));
                    });
                  }});
  list.push_back({"poll-card-result", [](demo::Demo& d) {
                    show_card(d, {420, 360}, [](gui::Window&, gui::App& app, const gui::Entity<Core>& core) {
                      voice::PollCardInputs in;
                      in.english = core.read(app).store->english;
                      return gui::AnyElement(gui::div().w(360).child(
                          voice::live_poll_card(demo_poll(false, 1), in, core)));
                    });
                  }});
  list.push_back({"viewer-waiting", [](demo::Demo& d) { viewer(d, false); }});
  list.push_back({"viewer-timed-out", [](demo::Demo& d) { viewer(d, false); }, std::chrono::milliseconds(6500)});
}

}  // namespace zuna::shots
