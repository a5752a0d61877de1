/*
 * Drives the video and audio engines with made-up pictures, so that no camera, screen or codec is
 * needed. A remote picture travels as a 15-byte payload that the decoder loop paints in one
 * colour. A local one goes through the sink a running capture left in the shared LocalSinks, and
 * the encoder thread turns it into the preview. Both show functions push a frame and then poll for
 * up to five seconds, since the picture appears on another thread. A local frame needs its source
 * started first.
 */
#include "tools/fake-media/src/fake_media.hpp"

#include <algorithm>
#include <thread>

#include "zuna-video/src/cover_pictures.hpp"

namespace zuna::fake {

using namespace std::chrono_literals;

// The payload is width and height in two bytes each, low byte first, then red, green, blue and
// eight bytes of id. A width of 640 is stored as 128, 2. synthetic_decoder_loop reads the same
// layout, so the two must change together.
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
      // The wait ends without a frame on a timeout too; the loop goes on then and returns just
      // when the channel is closed.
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
      // Widened to size_t before multiplying, so the product isn't computed in 32 bits.
      img->pixels.resize(size_t(img->width) * img->height * 4);
      // Pixels are stored blue first while the payload has red first, hence p[6] down to p[4].
      // Colour 0xFF8000 gives 0, 128, 255 and an opaque 255.
      for (size_t i = 0; i < img->pixels.size(); i += 4) {
        img->pixels[i] = p[6];
        img->pixels[i + 1] = p[5];
        img->pixels[i + 2] = p[4];
        img->pixels[i + 3] = 255;
      }
      // As the real decoder loop does: the copy the UI draws is made before the picture shows.
      video::SharedImage shared = std::move(img);
      video::prepare_cover(t.key.user, t.key.source, shared);
      std::lock_guard l(t.output->mu);
      t.output->image = std::move(shared);
    }
  };
}

namespace {

// Just the luma plane is filled; the chroma stays that of a black frame, which makes the picture
// grey.
video::I420Frame grey_frame(uint32_t width, uint32_t height, uint8_t luma) {
  video::I420Frame f = video::new_black_i420_frame(width, height);
  std::fill(f.y.begin(), f.y.end(), luma);
  return f;
}

// The encoder thread's stand-in: the newest captured frame becomes the preview and its size the
// stats of layer 0; nothing is encoded.
std::expected<video::EncoderHandle, std::string> scripted_encoder(video::EncoderStart start) {
  auto parts = video::EncoderParts::make(std::chrono::steady_clock::now());
  // The thread holds its own copy of parts, so it doesn't depend on this function's locals after
  // the return.
  std::thread th([parts, counter = start.image_counter] {
    while (true) {
      std::unique_lock l(parts.slot->mu);
      parts.slot->cv.wait(l, [&] { return parts.stop->load() || parts.slot->frame; });
      // Stop is checked before the frame, so a frame still waiting at that moment is dropped.
      if (parts.stop->load()) return;
      // Emptying the slot makes each frame count once. The lock is released before the conversion,
      // so a capture can leave its next frame meanwhile.
      auto [frame, at] = std::move(*std::exchange(parts.slot->frame, std::nullopt));
      l.unlock();
      auto image = std::make_shared<const video::BgraImage>(video::i420_to_bgra(frame, ++*counter));
      {
        // Stats are written before the preview, so whoever sees the new picture finds its size
        // already there. The inner scope ends this lock before the preview's is taken.
        std::lock_guard s(parts.stats->mu);
        auto& layer = parts.stats->stats.layers[0];
        ++layer.frames;
        layer.width = frame.width;
        layer.height = frame.height;
        parts.stats->stats.encoder_name = "roteiro";
      }
      std::lock_guard p(parts.preview->mu);
      parts.preview->image = std::move(image);
    }
  });
  return video::EncoderHandle(parts, std::move(th));
}

// Forgets its sink when it stops, so a later push finds the source off.
class ScriptedCapture final : public video::LocalCapture {
 public:
  ScriptedCapture(std::shared_ptr<LocalSinks> sinks, video::VideoSource source, video::FrameSink sink)
      : sinks_(std::move(sinks)), source_(source) {
    std::lock_guard l(sinks_->mu);
    slot() = std::move(sink);
  }
  // Clears the slot whichever sink is in it, so a source should have one capture at a time.
  ~ScriptedCapture() override {
    std::lock_guard l(sinks_->mu);
    slot().reset();
  }

 private:
  // Callers hold sinks_->mu, as the returned reference points into the shared sinks.
  std::optional<video::FrameSink>& slot() {
    return source_ == video::VideoSource::screen ? sinks_->screen : sinks_->camera;
  }
  std::shared_ptr<LocalSinks> sinks_;
  video::VideoSource source_;
};

video::VideoEngine scripted_video(const std::shared_ptr<LocalSinks>& sinks) {
  video::VideoEngineOptions o;
  o.decoder_loop = synthetic_decoder_loop();
  o.spawn_encoder = scripted_encoder;
  auto camera = [sinks](video::FrameSink sink) {
    // Sent before the sink is moved away, so the camera has a first picture without waiting for
    // show_local_frame.
    sink(grey_frame(640, 360, 96), std::chrono::steady_clock::now());
    return std::make_unique<ScriptedCapture>(sinks, video::VideoSource::camera, std::move(sink));
  };
  o.start_camera_device = [camera](const std::string&, video::FrameSink sink) -> video::CaptureResult {
    return camera(std::move(sink));
  };
  // Runs until stop is set, on the caller's thread. The sink is registered in a scope of its own,
  // because holding the lock through the wait would block show_local_frame.
  o.test_camera = [sinks](const std::atomic<bool>& stop, video::FrameSink sink) {
    sink(grey_frame(640, 360, 96), std::chrono::steady_clock::now());
    {
      std::lock_guard l(sinks->mu);
      sinks->camera = sink;
    }
    while (!stop.load()) std::this_thread::sleep_for(5ms);
    std::lock_guard l(sinks->mu);
    sinks->camera.reset();
  };
  o.start_portal_capture = [sinks](uint8_t preset, bool audio, video::FrameSink sink,
                                   std::shared_ptr<const video::ScreenAudioSink>)
      -> std::expected<video::ScreenCaptureStarted, std::string> {
    static constexpr uint32_t kHeight[] = {720, 1080, 1080, 1440, 1440};
    // A preset above 4 counts as 4. The width follows at 16:9, so 720 gives 1280 and 1440 gives
    // 2560.
    uint32_t h = kHeight[std::min<size_t>(preset, 4)];
    sink(grey_frame(h * 16 / 9, h, 128), std::chrono::steady_clock::now());
    return video::ScreenCaptureStarted{
        std::make_unique<ScriptedCapture>(sinks, video::VideoSource::screen, std::move(sink)), !audio};
  };
  return video::VideoEngine::create(std::move(o));
}

}  // namespace

// local must be declared ahead of video in the class, as members are initialized in declaration
// order and the engine's callbacks copy that pointer.
ScriptedMedia::ScriptedMedia() : video(scripted_video(local)) {}

// False at once when the source is off, or after five seconds without a preview of the wanted
// size. The match is by size and not by luma.
bool ScriptedMedia::show_local_frame(video::VideoSource source, uint32_t width, uint32_t height,
                                     uint8_t luma) const {
  {
    // Held during the sink call, so a capture ending on another thread can't clear the sink
    // halfway; released before the polling.
    std::lock_guard l(local->mu);
    auto& sink = source == video::VideoSource::screen ? local->screen : local->camera;
    if (!sink) return false;
    (*sink)(grey_frame(width, height, luma), std::chrono::steady_clock::now());
  }
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto f = video.local_frame(source); f && f->width == video::even_size(width) && f->height == video::even_size(height))
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

audio::EngineOptions ScriptedMedia::engine_options(std::shared_ptr<Clock> clock) const {
  audio::EngineOptions o;
  o.clock = std::move(clock);
  o.host = host;
  // Returns no thread and drops the function it is given, so the work meant for that thread
  // doesn't run by itself.
  o.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
  o.make_video = [v = video] { return v; };
  return o;
}

void set_levels(const audio::MediaEngine& engine, std::vector<audio::PeerLevel> peers,
                float mic_level, bool speaking) {
  // The callback moves peers out, so it can fill one snapshot.
  engine.shared()->announce([&](audio::MediaSnapshot& s) {
    s.peers = std::move(peers);
    s.mic_level = mic_level;
    s.speaking = speaking;
    return true;
  });
}

// Waits for the picture with this id, so each call needs a fresh one: a repeated id would match
// the picture already shown.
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
