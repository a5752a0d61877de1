#include "zuna-app/tools/page-shots/demo_voice.hpp"

#include <boost/json.hpp>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-core/src/store/aovivo.hpp"

namespace zuna::demo {

std::string voice_room(Demo& d) {
  for (const auto& c : d.store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice) return ch.id;
  return "c-0000000001/voz";
}

void room_of_six_frames(Demo& d) {
  std::string room = voice_room(d);
  d.update([&](Store& s) {
    records::VoiceFlags me{}, cam{.video = true}, muted{.muted = true}, deaf{.muted = true, .deafened = true},
        share{.screen = true};
    me.at = 1, cam.at = 2, muted.at = 3, deaf.at = 4, share.at = 6;
    records::VoiceFlags cam2{.video = true};
    cam2.at = 5;
    s.frames.voice[room] = {{"u-demo", me},  {"u-001", cam},  {"u-002", muted},
                            {"u-003", deaf}, {"u-004", cam2}, {"u-005", share}};
    s.frames.speaking["u-demo"] = true;
    s.frames.speaking["u-001"] = true;
    int64_t now = s.server_now_ms();
    s.frames.rooms[room] = boost::json::parse(
        R"({"radio":{"track":"garoa","playing":true,"startedAt":)" + std::to_string(now - 60000) +
        R"(,"ambient":{"chuva":0.6}},"focus":{"startedAt":)" + std::to_string(now - 7 * 60000 - 12000) +
        R"(,"minutes":25}})");
    store::LivePoll poll;
    poll.id = "p-demo";
    poll.room = room;
    poll.by = "u-001";
    poll.question = "Qual trilha para a sessão de foco?";
    poll.options = {"Garoa", "Órbita", "Bossa"};
    poll.counts = {3, 1, 0};
    poll.total = 4;
    poll.open = true;
    s.live.live_polls[room] = {poll};
    s.ready_version = "1.4.0";
  });
}

void room_of_six_media(Demo& d, bool screen) {
  std::string room = voice_room(d);
  const auto& engine = d.store().engine();
  fake::set_levels(engine,
                   {{"u-001", 0.7f, 0.f, true, true},
                    {"u-002", 0.f, 0.f, false, true},
                    {"u-003", 0.f, 0.f, false, true},
                    {"u-004", 0.1f, 0.f, false, true},
                    {"u-005", 0.f, 0.08f, false, true}},
                   0.5f, true);
  engine.shared()->announce([&](audio::MediaSnapshot& m) {
    m.connected = true;
    m.room = room;
    return true;
  });
  d.core.update(d.app, [](Core& k, gui::Context<Core>& cx) {
    k.media = k.store->engine().snapshot();
    cx.notify();
  });
  const auto& video = engine.shared()->video;
  fake::show_remote_frame(video, "u-001", video::VideoSource::camera, 320, 200, 0x2f6f8f, 1);
  fake::show_remote_frame(video, "u-004", video::VideoSource::camera, 320, 200, 0x8f5a2f, 1);
  if (screen) fake::show_remote_frame(video, "u-005", video::VideoSource::screen, 640, 360, 0x30406a, 1);
  d.pump();
}

void enter_room_of_six(Demo& d) {
  room_of_six_frames(d);
  std::string room = voice_room(d);
  d.update([&](Store& s) {
    s.voice_session = store::VoiceSession{.channel = room, .joined_at = d.app.now() - std::chrono::seconds(754)};
    if (auto found = s.find_channel(room)) s.place = place::Channel{found->first->id, room};
  });
  room_of_six_media(d);
}

}  // namespace zuna::demo
