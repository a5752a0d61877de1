#include "tools/fake-media/src/fake_media.hpp"

#include <thread>

namespace zuna::fake {

using namespace std::chrono_literals;

video::EncodedFrame synthetic_frame(uint16_t width, uint16_t height, uint32_t rgb, uint64_t id) {
  video::EncodedFrame f;
  f.keyframe = true;
  f.payload = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
               uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  for (int b = 0; b < 8; ++b) f.payload.push_back(uint8_t(id >> (8 * b)));
  return f;
}

video::DecoderLoop synthetic_decoder_loop() {
  return [](video::DecoderThread t) {
    while (true) {
      auto [frame, end] = t.frames.recv_for(50ms);
      if (!frame) {
        if (end == video::RecvEnd::closed) return;
        continue;
      }
      const auto& p = frame->payload;
      if (p.size() < 15) continue;  // not ours: nothing to show
      auto img = std::make_shared<video::BgraImage>();
      img->width = uint32_t(p[0] | (p[1] << 8));
      img->height = uint32_t(p[2] | (p[3] << 8));
      for (int b = 0; b < 8; ++b) img->id |= uint64_t(p[size_t(7 + b)]) << (8 * b);
      img->pixels.resize(size_t(img->width) * img->height * 4);
      for (size_t i = 0; i < img->pixels.size(); i += 4) {
        img->pixels[i] = p[6];
        img->pixels[i + 1] = p[5];
        img->pixels[i + 2] = p[4];
        img->pixels[i + 3] = 255;
      }
      std::lock_guard l(t.output->mu);
      t.output->image = std::move(img);
    }
  };
}

namespace {
video::VideoEngine scripted_video() {
  video::VideoEngineOptions o;
  o.decoder_loop = synthetic_decoder_loop();
  return video::VideoEngine::create(std::move(o));
}
}  // namespace

ScriptedMedia::ScriptedMedia() : video(scripted_video()) {}

audio::EngineOptions ScriptedMedia::engine_options(std::shared_ptr<Clock> clock) const {
  audio::EngineOptions o;
  o.clock = std::move(clock);
  o.host = host;
  o.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
  o.make_video = [v = video] { return v; };
  return o;
}

void set_levels(const audio::MediaEngine& engine, std::vector<audio::PeerLevel> peers,
                float mic_level, bool speaking) {
  engine.shared()->announce([&](audio::MediaSnapshot& s) {
    s.peers = std::move(peers);
    s.mic_level = mic_level;
    s.speaking = speaking;
    return true;
  });
}

bool show_remote_frame(const video::VideoEngine& engine, const std::string& user,
                       video::VideoSource source, uint16_t width, uint16_t height, uint32_t rgb,
                       uint64_t id) {
  engine.push_remote_frame(user, source, synthetic_frame(width, height, rgb, id));
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto f = engine.remote_frame(user, source); f && f->id == id) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

}  // namespace zuna::fake
