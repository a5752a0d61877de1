/*
 * Fills a Demo with a busy voice room by way of two inputs: server frames handled by the store,
 * then levels, connection state and pictures handed to the media engine. Both halves look the room
 * up with the same scan and use the same five user ids, so what the frames say of a person matches
 * what the media shows. The frames go first, the user's own join comes next, and the media comes
 * last.
 */
#include "zuna-app/tools/page-shots/demo_voice.hpp"

#include <boost/json.hpp>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-core/src/store/frames_state.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna::demo {

namespace {

// Turns stored flags back into the shape a frame carries. The mute flag and the join time are
// written in every case, the other three only when set, so a missing key stands for false.
boost::json::object flags_json(const records::VoiceFlags& f) {
  boost::json::object o{{"muted", f.muted}, {"at", f.at}};
  if (f.deafened) o["deafened"] = true;
  if (f.video) o["video"] = true;
  if (f.screen) o["screen"] = true;
  return o;
}

}  // namespace

std::string voice_room(Demo& d) {
  for (const auto& c : d.store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice) return ch.id;
  // Reached when no community in the store has a voice channel.
  return "c-0000000001/voz";
}

void update_ready(Demo& d, const std::string& version, bool close_notice) {
  atualizar::apply_update_state(d.app, update::Ready{version}, false);
  d.pump();
  if (!close_notice) return;
  // The click advances the app and can change the queue, so the loop ends right after it.
  for (const auto& n : d.store().notices.queue())
    if (n.update_ready) {
      shots::paths::click(d, "toast-x-" + std::to_string(n.id), std::chrono::milliseconds(300));
      break;
    }
}

void room_of_six_frames(Demo& d) {
  const std::string room = voice_room(d);
  const std::string community(store::community_of(room));
  const int64_t now = d.store().server_now_ms();
  // The five came in over the last minutes; the user, joining now, comes after them. The
  // community's other rooms keep the people they have.
  boost::json::object rooms;
  for (const auto& [id, people] : d.store().frames.voice) {
    // The frame names one community, so rooms of others stay out; the target room is skipped
    // because its people are written below.
    if (id == room || store::community_of(id) != community) continue;
    boost::json::object users;
    for (const auto& [user, f] : people) users[user] = flags_json(f);
    rooms[id] = std::move(users);
  }
  // Stamps the join time over the given flags: 9 minutes ago gives now - 540000 ms, so u-001 came
  // first and u-005, at 5 minutes, last.
  auto joined = [&](int minutes_ago, boost::json::object f) {
    f["at"] = now - minutes_ago * 60'000;
    return f;
  };
  rooms[room] = boost::json::object{
      {"u-001", joined(9, {{"video", true}})},
      {"u-002", joined(8, {{"muted", true}})},
      {"u-003", joined(7, {{"muted", true}, {"deafened", true}})},
      {"u-004", joined(6, {{"video", true}})},
      {"u-005", joined(5, {{"screen", true}})},
  };
  // Times count back from the server's now: the radio began 60 s ago, and the focus session 432000
  // ms ago, which is 7:12 into its 25 minutes with 17:48 left. The poll's counts 3 + 1 + 0 add up
  // to its total of 4.
  const boost::json::value frames[] = {
      boost::json::object{{"t", "voice:rooms"}, {"community", community}, {"voice", std::move(rooms)}},
      boost::json::object{{"t", "speaking"}, {"user", "u-001"}, {"on", true}},
      boost::json::parse(R"({"t":"room","by":"u-001","channel":")" + room + R"(","room":{"radio":{"track":"garoa","playing":true,"startedAt":)" +
                         std::to_string(now - 60000) + R"(,"ambient":{"chuva":0.6}},"focus":{"startedAt":)" +
                         std::to_string(now - 7 * 60000 - 12000) + R"(,"minutes":25}}})"),
      boost::json::parse(R"({"t":"polls","room":")" + room + R"(","host":false,"polls":[{"id":"p-demo","room":")" + room +
                         R"(","by":"u-001","question":"Qual trilha para a sessão de foco?","options":["Garoa","Órbita","Bossa"],)"
                         R"("counts":[3,1,0],"total":4,"open":true,"closedAt":null}]})"),
  };
  d.update([&](Store& s) {
    for (const auto& f : frames) s.handle_frame(f);
  });
  // Runs after the update has ended, since it pumps the UI thread and clicks in the window.
  update_ready(d);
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
  // The own voice opens the microphone's gate, as the capture loop says so.
  engine.shared()->emit(audio::MediaEvent{audio::MediaEvent::LocalSpeaking{true}});
  const auto& video = engine.shared()->video;
  // Pictures go to the users whose flags announce them: u-001 and u-004 by camera, u-005 by
  // screen. Without `screen`, u-005 gets no picture here, though the flag set by the frames stays.
  fake::show_remote_frame(video, "u-001", video::VideoSource::camera, 320, 200, 0x2f6f8f, 1);
  fake::show_remote_frame(video, "u-004", video::VideoSource::camera, 320, 200, 0x8f5a2f, 1);
  if (screen) fake::show_remote_frame(video, "u-005", video::VideoSource::screen, 640, 360, 0x30406a, 1);
  d.pump();
}

void enter_room_of_six(Demo& d) {
  room_of_six_frames(d);
  std::string room = voice_room(d);
  d.update([&](Store& s) {
    // 754 s puts the session's start 12 min 34 s back on the app's clock. The join time in the
    // frame below is separate: it is the server's now, later than those of the other five.
    s.voice_session = store::VoiceSession{.channel = room, .joined_at = d.app.now() - std::chrono::seconds(754)};
    // The place changes only when the store knows the channel; otherwise the view stays where it
    // was.
    if (auto found = s.find_channel(room)) s.place = place::Channel{found->first->id, room};
    // The server's answer to the join.
    s.handle_frame(boost::json::object{{"t", "voice"}, {"user", s.my_id()}, {"channel", room},
                                       {"state", boost::json::object{{"muted", false}, {"at", s.server_now_ms()}}}});
  });
  room_of_six_media(d);
}

}  // namespace zuna::demo
