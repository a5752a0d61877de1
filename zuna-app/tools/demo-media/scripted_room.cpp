#include "zuna-app/tools/demo-media/scripted_room.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna::demo_media {

namespace {

fake::ScriptedMedia& media() {
  static fake::ScriptedMedia m;
  return m;
}

// The mark of the screen frames the driver makes.
constexpr uint64_t kOwnFrame = uint64_t{1} << 62;

struct Driver {
  gui::Task timer;
  std::string room;  // the room the media is connected to; empty when none
  int tick = 0;
  uint64_t frame_id = 0;  // the last screen frame pushed
};

Driver& driver() {
  static Driver d;
  return d;
}

void step(gui::App& app) {
  auto* handle = app.try_global<CoreHandle>();
  if (!handle) return;
  Driver& d = driver();
  const Store& s = *handle->core.read(app).store;
  const audio::MediaEngine& engine = s.engine();
  std::string room = s.voice_session ? s.voice_session->channel : std::string();
  if (room != d.room) {
    engine.shared()->announce([&](audio::MediaSnapshot& m) {
      m.connected = !room.empty();
      m.room = room.empty() ? std::nullopt : std::optional<std::string>(room);
      return true;
    });
    d.room = room;
  }
  if (room.empty()) return;
  std::vector<audio::PeerLevel> peers;
  int speakers = 0;
  for (const auto& [id, flags] : s.room_participants(room)) {
    if (id == s.my_id()) continue;
    bool talks = !flags.muted && speakers < 2;
    float level = talks ? 0.35f + 0.3f * std::sin(float(d.tick + 9 * speakers) * 0.35f) : 0.f;
    speakers += talks;
    peers.push_back({id, level, 0.f, talks, true});
    auto& video = engine.shared()->video;
    const auto shown = video.remote_frame(id, video::VideoSource::screen);
    // A shared screen's video: a picture whose colour drifts, a new frame each step; a stream
    // someone else feeds (a test's frame) is left alone.
    if (flags.screen && (!shown || (shown->id & kOwnFrame))) {
      const auto shade = [&](int phase) {
        return uint32_t(110 + 90 * std::sin(float(d.tick) * 0.05f + float(phase)));
      };
      const uint32_t rgb = (shade(0) << 16) | (shade(2) << 8) | shade(4);
      video.push_remote_frame(id, video::VideoSource::screen,
                              fake::synthetic_frame(960, 540, rgb, kOwnFrame | ++d.frame_id));
    }
  }
  bool muted = s.voice_session->muted;
  float mic = muted ? 0.f : 0.25f + 0.2f * std::sin(float(d.tick) * 0.5f);
  fake::set_levels(engine, std::move(peers), mic, !muted);
  ++d.tick;
}

}  // namespace

bool wanted() {
  const char* v = std::getenv("ZUNA_SCRIPTED_MEDIA");
  return v && std::string_view(v) == "1";
}

audio::EngineOptions engine_options() { return media().engine_options(system_clock()); }

void start(gui::App& app) {
  driver() = {};
  driver().timer = app.every(std::chrono::milliseconds(100), step);
}

void stop() { driver() = {}; }

}  // namespace zuna::demo_media
