// The voice room page's shots on the demo's room of six (tiles speaking, muted, deafened, two
// cameras, a screen share waiting to be watched, the radio and focus chips, the poll card), the
// featured share with its strip, the theater, the more and lock popovers, the participant menu,
// the room alone with its invite link, a ringing call and the viewer showing a frame.
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

struct RoomView {
  gui::Entity<Shell> shell;
  voice::VoiceRoomProps props;
  gui::AnyElement render(gui::Window& w, gui::Context<RoomView>& cx) {
    video::begin_frame(w);
    gui::AnyElement el = shell.update(cx.app(), [&](Shell& s, gui::Context<Shell>& scx) {
      return voice::VoiceRoomPage::render(s, props, w, scx);
    });
    video::end_frame(shell.read(cx.app()).core().read(cx.app()).store->engine());
    return el;
  }
};

voice::VoiceRoomProps room_props(demo::Demo& d) {
  std::string room = demo::voice_room(d);
  std::string name = "voz";
  if (auto found = d.store().find_channel(room)) name = found->second->name;
  return {room, name, d.store().english ? "VOICE ROOM · 6 PEOPLE" : "SALA DE VOZ · 6 PESSOAS", "", true, false, false};
}

void show_room(demo::Demo& d, voice::VoiceRoomProps props, gui::Size size = {1180, 820}) {
  auto view = d.app.new_entity<RoomView>(RoomView{d.shell, std::move(props)});
  d.window = d.t.open_window(size, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  d.window->draw();
  d.window->draw();  // the page size measured in the first frame lays out the second
}

void reset() {
  voice::reset_voice_ui();
  video::reset_tile_state();
}

void room_of_six(demo::Demo& d) {
  reset();
  demo::enter_room_of_six(d);
  show_room(d, room_props(d));
}

}  // namespace

void add_voice_room_shots(ShotList& list) {
  list.push_back({"voice-room", room_of_six, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-featured-share", [](demo::Demo& d) {
                    room_of_six(d);
                    voice::with_voice_ui([](voice::VoiceUiState& v) { v.watched_screens = {"u-005"}; });
                    d.window->draw();
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-theater", [](demo::Demo& d) {
                    reset();
                    voice::with_voice_ui([](voice::VoiceUiState& v) { v.theater_user = "u-005"; });
                    demo::enter_room_of_six(d);
                    show_room(d, room_props(d));
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-more", [](demo::Demo& d) {
                    room_of_six(d);
                    d.window->click("vr-more");
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-lock", [](demo::Demo& d) {
                    room_of_six(d);
                    d.window->click("vr-cam");
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-tile-menu", [](demo::Demo& d) {
                    room_of_six(d);
                    d.window->click("tv-more-u-002");
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-alone", [](demo::Demo& d) {
                    reset();
                    std::string room = demo::voice_room(d);
                    d.update([&](Store& s) {
                      s.frames.voice[room] = {{"u-demo", {}}};
                      s.voice_session = store::VoiceSession{.channel = room, .joined_at = d.app.now()};
                    });
                    show_room(d, room_props(d));
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-outside", [](demo::Demo& d) {
                    reset();
                    demo::enter_room_of_six(d);
                    d.update([](Store& s) { s.voice_session.reset(); });
                    show_room(d, room_props(d));
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-call-ringing", [](demo::Demo& d) {
                    reset();
                    d.update([&](Store& s) {
                      s.frames.voice["call:demo"] = {{"u-demo", {}}};
                      s.voice_session = store::VoiceSession{.channel = "call:demo", .joined_at = d.app.now()};
                      s.call = store::CallRecord{.peer = "u-001", .peer_name = s.user("u-001").name, .room = "call:demo",
                                                 .outgoing = true};
                    });
                    show_room(d, {"call:demo", d.store().user("u-001").name,
                                  d.store().english ? "Calling" : "Chamando", "", false, true, false},
                              {900, 600});
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-share-picker", [](demo::Demo& d) {
                    room_of_six(d);
                    d.update([](Store& s) { s.account.account_info = account::ContaInfo{}; });
                    d.window->draw();
                    d.window->click("vr-screen");
                    d.pump();
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-mic", [](demo::Demo& d) {
                    room_of_six(d);
                    d.window->click("vr-caret");
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-reactions", [](demo::Demo& d) {
                    room_of_six(d);
                    d.window->click("vr-more");
                    d.window->draw();
                    d.window->click("mm-react");
                    d.window->click("vr-re-1");
                    d.window->click("vr-mascot-3");
                  }, std::chrono::milliseconds(1200)});
  list.push_back({"voice-room-poll-composer", [](demo::Demo& d) {
                    room_of_six(d);
                    d.update([&](Store& s) { s.live.poll_hosts[demo::voice_room(d)] = true; s.live.live_polls.clear(); });
                    voice::with_voice_ui([](voice::VoiceUiState& v) { v.more_menu_open = true; });
                    d.window->draw();
                    d.window->click("mm-poll");
                    d.window->draw();
                    d.window->click("poll-more");
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-apps", [](demo::Demo& d) {
                    room_of_six(d);
                    d.update([&](Store& s) { s.apps.room_apps[demo::voice_room(d)]; });
                    voice::with_voice_ui([](voice::VoiceUiState& v) { v.more_menu_open = true; });
                    d.window->draw();
                    d.window->click("mm-apps");
                    d.window->draw();
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-radio", [](demo::Demo& d) {
                    room_of_six(d);
                    voice::with_voice_ui([](voice::VoiceUiState& v) {
                      v.side_panel_open = true;
                      v.side_panel_tab = voice::SidePanelTab::radio;
                    });
                    d.window->draw();
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"voice-room-own-share", [](demo::Demo& d) {
                    room_of_six(d);
                    d.update([](Store& s) { s.voice_session->screen = true; });
                    d.window->draw();
                  }, std::chrono::milliseconds(1500)});
  list.push_back({"viewer-showing", [](demo::Demo& d) {
                    reset();
                    demo::enter_room_of_six(d);
                    auto props = room_props(d);
                    voice::with_voice_ui([](voice::VoiceUiState& v) { v.watched_screens = {"u-005"}; });
                    show_room(d, props);
                    d.window->move_to("screen-u-005");
                  }, std::chrono::milliseconds(1500)});
}

}  // namespace zuna::shots
