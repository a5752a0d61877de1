// The voice room page's shots, each reached on the real shell: the demo's room of six (tiles
// speaking, muted, deafened, two cameras, a screen share waiting to be watched, the radio and
// focus chips, the poll card), the featured share with its strip, the theater, the more and lock
// popovers, the participant menu, the room left, the room alone with its invite link, a ringing
// call, the own share, the microphone held elsewhere, the side panel's radio, soundboard and
// focus tabs and the viewer showing a frame.
#include <thread>

#include <boost/json.hpp>

#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/picker.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

void reset() {
  voice::reset_voice_ui();
  video::reset_tile_state();
}

bool share_picker_loading() {
  return voice::with_voice_ui([](voice::VoiceUiState& v) { return v.share_picker && v.share_picker->loading; });
}

// A picture for a card: a diagonal gradient in the given tint.
voice::ScreenThumbnail thumbnail(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  voice::ScreenThumbnail t{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      float f = 0.35f + 0.65f * float(x + y) / float(w + h);
      uint8_t* p = &t.pixels[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(b * f), p[1] = uint8_t(g * f), p[2] = uint8_t(r * f), p[3] = 255;
    }
  return t;
}

std::vector<voice::ScreenSource> demo_screens() {
  return {{.id = "portal", .title = "", .thumbnail = thumbnail(320, 180, 40, 90, 200)},
          {.id = "w1", .title = "roteiro.md", .app_name = "Editor", .thumbnail = thumbnail(320, 200, 219, 255, 90),
           .window = true},
          {.id = "w2", .title = "Navegador", .app_name = "Navegador", .window = true}};
}

// The user's way into the room of six on the real shell: its people are there (the server's
// frames), the room's row in the community's room list is clicked, the media engine connects.
void join_room_of_six(demo::Demo& d) {
  reset();
  demo::room_of_six_frames(d);
  const std::string room = demo::voice_room(d);
  paths::click(d, "guild-" + room.substr(0, room.find('/')));
  paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
  demo::room_of_six_media(d);
  d.advance(std::chrono::milliseconds(300));
}

// The first voice room nobody is in.
std::string empty_room(demo::Demo& d) {
  const Store& s = d.store();
  for (const auto& c : s.communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice && (!s.frames.voice.contains(ch.id) || s.frames.voice.at(ch.id).empty())) return ch.id;
  return {};
}

// Pumps while `done` is false, for up to two seconds of real time: work on the background
// pool (a listing, a capture starting) answers on its own clock.
void wait_for(demo::Demo& d, const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d.pump();
  }
}

std::string in_room(demo::Demo& d) {
  const std::string room = demo::voice_room(d);
  if (d.store().voice_room() != room) return "not in " + room;
  return paths::shows("voice-room-" + room)(d);
}

// The screen share watched, then its stage's full-screen button.
void into_theater(demo::Demo& d) {
  join_room_of_six(d);
  paths::click(d, "si-u-005");
  paths::hover(d, "screen-u-005");
  paths::click(d, "st-full-u-005");
  d.window->leave();  // the button's tooltip goes with the pointer
}

}  // namespace

void add_voice_room_shots(ShotList& list) {
  list.push_back({"voice-room", join_room_of_six, std::chrono::milliseconds(1500), {}, in_room});
  list.push_back({"voice-room-featured-share", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "si-u-005");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("screen-u-005")});
  list.push_back({"voice-room-theater", into_theater, std::chrono::milliseconds(1500), {}, paths::shows("theater")});
  // Escape leaves the theater for the room.
  list.push_back({"voice-room-theater-escape", [](demo::Demo& d) {
                    into_theater(d);
                    paths::press(d, "escape");
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    if (d.window->bounds("theater")) return std::string("the theater still shows");
                    return in_room(d);
                  }});
  list.push_back({"voice-room-more", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-more");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("mm-react")});
  // A device with only its local identity (no account has said the camera is open to it) in
  // the public room: the camera's locked button opens the protected-mode popover.
  list.push_back({"voice-room-lock", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-cam");
                  }, std::chrono::milliseconds(1500), demo::Options{.signed_in = false}, paths::shows("vr-lockpop")});
  list.push_back(beside_ci({"voice-tile-menu", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::hover(d, "tv-more-u-002", std::chrono::milliseconds(100));
                    paths::click(d, "tv-more-u-002");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("pm-u-002")}));
  // A voice room nobody is in, joined from its row: the page offers the invite link.
  list.push_back({"voice-room-alone", [](demo::Demo& d) {
                    reset();
                    const std::string room = empty_room(d);
                    paths::enter(d, room.substr(0, room.find('/')));
                    paths::reveal(d, "channels", "ch-" + room);
                    paths::click(d, "ch-" + room, std::chrono::milliseconds(800));
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    const auto room = d.store().voice_room();
                    if (!room) return std::string("in no voice room");
                    return paths::shows_all({"voice-room-" + *room, "vr-empty"})(d);
                  }});
  // The room of six left with the bar's red button: its page stays, with the people still in.
  list.push_back({"voice-room-outside", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-leave", std::chrono::milliseconds(600));
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    if (d.store().voice_session) return std::string("still in a voice room");
                    return paths::shows_all({"voice-room-" + demo::voice_room(d), "st-join"})(d);
                  }});
  // A friend called from the conversation's header: the call page rings until they answer.
  list.push_back({"voice-call-ringing", [](demo::Demo& d) {
                    reset();
                    paths::click(d, "rail-dms", std::chrono::milliseconds(600));
                    paths::click(d, "dm-u-001", std::chrono::milliseconds(600));
                    paths::click(d, "dm-call", std::chrono::milliseconds(800));
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    const auto& call = d.store().call;
                    if (!call || call->peer != "u-001" || !call->outgoing) return std::string("no call to u-001");
                    return paths::shows("voice-room-" + call->room)(d);
                  }});
  list.push_back({"voice-share-picker", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-screen");
                    // The listing runs on the background pool; then a richer list with thumbnails.
                    for (int i = 0; i < 2000 && share_picker_loading(); ++i) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      d.pump();
                    }
                    voice::apply_screen_listing(demo_screens());
                    d.window->draw();
                  }, std::chrono::milliseconds(1500), {}, paths::shows_all({"pick-panel", "pick-portal", "pick-w1"})});
  list.push_back(beside_ci({"voice-room-mic", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-caret");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("vr-micpop")}));
  list.push_back({"voice-room-reactions", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-react");
                    paths::click(d, "vr-re-1");
                    paths::click(d, "vr-mascot-3", std::chrono::milliseconds(100));
                  }, std::chrono::milliseconds(1200), {}, [](demo::Demo& d) {
                    // The emoji and the mascot both reached the room.
                    if (d.sent_of("vreact") == 0 || d.sent_of("vfx") == 0) return std::string("no reaction sent");
                    return paths::shows("vr-mascot-3")(d);
                  }});
  // The room's host may start a poll (the server lists the room's polls, none open, to its
  // host): the more menu's poll row.
  list.push_back(beside_ci({"voice-room-poll-composer", [](demo::Demo& d) {
                    join_room_of_six(d);
                    const boost::json::value polls = boost::json::object{
                        {"t", "polls"}, {"room", demo::voice_room(d)}, {"host", true}, {"polls", boost::json::array{}}};
                    d.update([&](Store& s) { s.handle_frame(polls); });
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-poll");
                    paths::click(d, "poll-more");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("poll-more")}));
  // An app opened in the room by one of its people (the server's frames), then the more menu's
  // apps row: the panel with the app running.
  list.push_back(beside_ci({"voice-room-apps", [](demo::Demo& d) {
                    join_room_of_six(d);
                    const std::string room = demo::voice_room(d);
                    const boost::json::value frames[] = {
                        boost::json::object{{"t", "app.started"}, {"channel", room},
                                            {"session", boost::json::object{{"id", "sess-demo"}, {"app", "app-1"}, {"ver", "v-1"},
                                                                            {"url", "http://127.0.0.1:9/a/app-1/v-1/index.html"},
                                                                            {"name", "Contador da sala"}, {"by", "u-001"},
                                                                            {"max", 20}, {"draft", false}, {"min_age", 0}}}},
                        boost::json::object{{"t", "app.participants"}, {"channel", room}, {"list", boost::json::array{"u-001"}}},
                    };
                    d.update([&](Store& s) {
                      for (const auto& f : frames) s.handle_frame(f);
                    });
                    // Its notice ("abriu um app na sala") closed, as it would cover the panel.
                    for (const auto& n : d.store().notices.queue())
                      if (n.app_channel == room) {
                        paths::click(d, "toast-x-" + std::to_string(n.id), std::chrono::milliseconds(300));
                        break;
                      }
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-apps");
                  }, std::chrono::milliseconds(1500), {}, paths::shows_all({"ap-panel", "ap-running"})}));
  // The side panel's radio tab, from the More menu.
  list.push_back(beside_ci({"voice-room-radio", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-radio");
                  }, std::chrono::milliseconds(1500), {}, paths::shows_all({"vr-panel", "tk-garoa"})}));
  // The side panel's soundboard and focus tabs, opened from the More menu.
  list.push_back({"voice-room-soundboard", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-board");
                    paths::hover(d, "bb-agogo");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("bb-agogo")});
  list.push_back({"voice-room-focus", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-more");
                    paths::click(d, "mm-focus");
                  }, std::chrono::milliseconds(1500), {}, paths::shows_all({"vr-panel", "focus-left"})});
  // The user's own share: the bar's share button, the picker's screen, then the scripted sender's
  // first frame on the own tile.
  list.push_back(beside_ci({"voice-room-own-share", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "vr-screen");
                    wait_for(d, [] { return !share_picker_loading(); });
                    paths::click(d, "pick-portal");
                    const auto& video = d.store().engine().shared()->video;
                    wait_for(d, [&] {
                      return d.store().voice_session && d.store().voice_session->screen &&
                             video.local_frame(video::VideoSource::screen);
                    });
                    d.advance(std::chrono::milliseconds(300));
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    if (!d.store().voice_session || !d.store().voice_session->screen) return std::string("not sharing");
                    return in_room(d);
                  }}));
  // Another program records from the microphone (the scripted engine says so as its device
  // thread would): the room's notice.
  list.push_back(beside_ci({"voice-room-mic-elsewhere", [](demo::Demo& d) {
                    join_room_of_six(d);
                    audio::set_mic_elsewhere(*d.store().engine().shared(), "Gravador");
                    d.advance(std::chrono::milliseconds(100));
                  }, std::chrono::milliseconds(1500), {}, paths::shows("vr-mic-elsewhere")}));
  list.push_back({"viewer-showing", [](demo::Demo& d) {
                    join_room_of_six(d);
                    paths::click(d, "si-u-005");
                    paths::hover(d, "screen-u-005");
                  }, std::chrono::milliseconds(1500), {}, paths::shows("st-full-u-005")});
}

}  // namespace zuna::shots
