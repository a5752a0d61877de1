/*
 * Runs the local camera and screen sources and passes remote-stream calls on to RemoteStreams. A
 * start spawns the encoder before the capture, because the capture's FrameSink writes into the
 * slot and statistics that the encoder's parts own. Queries and commands reach a running source
 * through with_source(), which hands out a copy or a counted reference, so the caller works on it
 * after the half's lock is released. The encoded-video sink is shared with running encoders, while
 * the screen audio sink is read once at each share's start.
 */
#include "zuna-video/src/engine.hpp"

#include "zuna-video/src/thread.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zuna::video {

namespace {

constexpr const char* kNoEncoder = "codificador de vídeo indisponível";
constexpr const char* kNoCameraCapture = "captura de câmera indisponível";
constexpr const char* kNoScreenCapture = "captura de tela indisponível";
constexpr const char* kTestCameraThread = "thread da câmera falsa";

// A running source: its capture and its encoder.
struct Source {
  // Members are destroyed in reverse order, so plain destruction would end the encoder before the
  // capture; teardown goes through destroy() to get the other order.
  std::unique_ptr<LocalCapture> capture;
  EncoderHandle encoder;
};

// Capture first, so no frame is handed to an encoder that is gone; then the encoder; the shared
// records go with the last reference (a preview a view holds stays valid).
void destroy(std::optional<Source>& source) {
  if (!source) return;
  source->capture.reset();
  source->encoder.stop();
  source.reset();
}

struct Half {
  std::mutex mu;
  std::optional<Source> source;
};

// The test camera: a generator on its own thread, stopped through a flag.
class ThreadCapture final : public LocalCapture {
 public:
  ThreadCapture(std::shared_ptr<std::atomic<bool>> stop, std::thread thread)
      : stop_(std::move(stop)), thread_(std::move(thread)) {}
  // Blocks until the generator returns, so a generator has to keep checking the flag.
  ~ThreadCapture() override {
    stop_->store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

}  // namespace

// Read again at each camera start. Unset gives false, while "1", "00" and "false" all give true.
bool fake_camera_requested() {
  const char* v = std::getenv("ZUNA_FAKE_CAMERA");
  return v != nullptr && std::strcmp(v, "0") != 0;
}

struct VideoEngine::Shared {
  // `remote` reads the member `options`, since `o` is already moved from; this needs `options`
  // declared before `remote`.
  explicit Shared(VideoEngineOptions o) : options(std::move(o)), remote(options.decoder_loop) {}
  // Runs when the last engine handle goes. That must not happen on a capture or encoder thread,
  // which would then have to join itself.
  ~Shared() {
    std::optional<Source> cam, scr;
    {
      std::lock_guard l(camera.mu);
      // Moving from the optional leaves it engaged with an emptied Source. That does no harm here:
      // its thread is not joinable, so its stop() returns before touching the emptied records.
      cam = std::move(camera.source);
    }
    {
      std::lock_guard l(screen.mu);
      scr = std::move(screen.source);
    }
    destroy(cam);
    destroy(scr);
  }

  VideoEngineOptions options;
  std::shared_ptr<EncodedSinkSlot> video_sink = std::make_shared<EncodedSinkSlot>();
  RemoteStreams remote;
  // One counter serves the encoders of both sources and of later starts, so the numbering carries
  // on across restarts.
  std::shared_ptr<std::atomic<uint64_t>> image_counter = std::make_shared<std::atomic<uint64_t>>(0);
  std::mutex audio_sink_mu;
  std::shared_ptr<const ScreenAudioSink> audio_sink;
  Half camera;
  Half screen;
  std::mutex prefs_mu;
  EncoderPrefs prefs;  // screen temporal layers 0, codec 255: H.264 without temporal layers

  Half& half(VideoSource s) { return s == VideoSource::camera ? camera : screen; }

  void stop(VideoSource s) {
    Half& h = half(s);
    std::optional<Source> old;
    {
      std::lock_guard l(h.mu);
      // The exchange with nullopt really empties the half. A plain move would leave an engaged
      // Source with null records, which with_source() would then hand out.
      old = std::exchange(h.source, std::nullopt);
    }
    destroy(old);
  }

  EncoderPrefs read_prefs() {
    std::lock_guard l(prefs_mu);
    return prefs;
  }

  std::expected<EncoderHandle, std::string> spawn(VideoSource source, LayerTable layers,
                                                  EncoderProfile profile) {
    // Calling an empty std::function would throw, so an empty member is turned into an error
    // result here and in the starts below.
    if (!options.spawn_encoder) return std::unexpected(std::string(kNoEncoder));
    return options.spawn_encoder(EncoderStart{source, layers, profile, video_sink, image_counter});
  }

  void install(VideoSource s, Source fresh) {
    Half& h = half(s);
    std::lock_guard l(h.mu);
    // Two starts can both pass their stop() and build in parallel; the later one to arrive
    // replaces the earlier. The join happens under the half's lock, so the threads being joined
    // must not wait for that lock.
    destroy(h.source);  // a concurrent start got here first
    h.source = std::move(fresh);
  }

  // Clones one record of a running source under the half's lock.
  template <typename F>
  auto with_source(VideoSource s, F&& f) -> decltype(f(std::declval<const Source&>())) {
    Half& h = half(s);
    std::lock_guard l(h.mu);
    // A source that is off yields the empty value of f's result type: nullopt for the statistics,
    // a null pointer for the flags and the queue.
    if (!h.source) return {};
    return f(*h.source);
  }
};

VideoEngine VideoEngine::create() { return create(default_options()); }

VideoEngine VideoEngine::create(VideoEngineOptions options) {
  return VideoEngine(std::make_shared<Shared>(std::move(options)));
}

std::expected<void, std::string> VideoEngine::start_camera(const std::string& device) const {
  // The old capture has to release its device before the new one opens it, possibly the same
  // device.
  s_->stop(VideoSource::camera);
  const uint8_t codec = s_->read_prefs().codec;
  // The camera always asks for temporal layers and takes only the codec from the preferences.
  auto encoder = s_->spawn(VideoSource::camera, camera_layers(), EncoderProfile{false, true, codec});
  if (!encoder) return std::unexpected(std::move(encoder.error()));
  FrameSink sink(encoder->parts());

  std::unique_ptr<LocalCapture> capture;
  if (fake_camera_requested()) {
    // On this and the later error returns the local `encoder` is destroyed, which stops and joins
    // the thread just spawned.
    if (!s_->options.test_camera) return std::unexpected(std::string(kNoCameraCapture));
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The lambda owns copies of the generator, the flag pointer and the sink, so the thread
    // depends on nothing in this stack frame.
    auto th = start_named_thread("zuna-camera-falsa",
                                 [gen = s_->options.test_camera, stop, sink] { gen(*stop, sink); });
    if (!th) return std::unexpected(std::string(kTestCameraThread));
    capture = std::make_unique<ThreadCapture>(std::move(stop), std::move(*th));
  } else {
    if (!s_->options.start_camera_device) return std::unexpected(std::string(kNoCameraCapture));
    auto started = s_->options.start_camera_device(device, sink);
    if (!started) return std::unexpected(std::move(started.error()));
    capture = std::move(*started);
  }
  s_->install(VideoSource::camera, Source{std::move(capture), std::move(*encoder)});
  return {};
}

std::expected<bool, std::string> VideoEngine::start_screen_share(ScreenShareOptions options) const {
  s_->stop(VideoSource::screen);
  const EncoderPrefs prefs = s_->read_prefs();
  const uint8_t preset = share_preset(options);
  // Options 0x00030101 mean preset 3 with motion and audio: screen_content is false and the layers
  // get 7,500,000, 2,500,000 and 250,000 bit/s at 60, 30 and 15 frames per second.
  auto encoder = s_->spawn(VideoSource::screen, screen_layers(preset),
                           EncoderProfile{!share_motion(options), prefs.screen_temporal_layers != 0,
                                          prefs.codec});
  if (!encoder) return std::unexpected(std::move(encoder.error()));
  // The capture keeps the sink found here; one set later is used from the next share on.
  auto audio = screen_audio_sink();
  if (!s_->options.start_portal_capture) return std::unexpected(std::string(kNoScreenCapture));
  // No lock is held during this call, so other calls on the screen half do not wait for the share
  // dialog.
  auto started = s_->options.start_portal_capture(preset, share_audio(options),
                                                  FrameSink(encoder->parts()), std::move(audio));
  if (!started) return std::unexpected(std::move(started.error()));
  const bool no_audio = started->no_audio;
  s_->install(VideoSource::screen, Source{std::move(started->capture), std::move(*encoder)});
  return no_audio;
}

void VideoEngine::stop_camera() const { s_->stop(VideoSource::camera); }
void VideoEngine::stop_screen_share() const { s_->stop(VideoSource::screen); }

SharedImage VideoEngine::local_frame(VideoSource source) const {
  return s_->with_source(source, [](const Source& src) -> SharedImage {
    auto& preview = *src.encoder.parts().preview;
    std::lock_guard l(preview.mu);
    return preview.image;
  });
}

std::optional<SenderStats> VideoEngine::sender_stats(VideoSource source) const {
  return s_->with_source(source, [](const Source& src) -> std::optional<SenderStats> {
    auto& record = *src.encoder.parts().stats;
    std::lock_guard l(record.mu);
    // Copied under the record's lock, so the counters belong together.
    return record.stats;
  });
}

void VideoEngine::request_keyframe(VideoSource source, uint8_t layer) const {
  // If the source stops after this copy, the flags still exist and the request simply goes unread.
  // Requests made before the encoder looks merge into one, since each layer has a single flag.
  auto flags = s_->with_source(source, [](const Source& src) { return src.encoder.parts().keyframes; });
  if (flags) flags->request(layer);
}

// Queues set_bitrate commands as well, in call order and without checking the layer number. With
// the source off the command is dropped, not kept for the next start.
void VideoEngine::set_layer_active(VideoSource source, LayerCommand command) const {
  auto queue = s_->with_source(source, [](const Source& src) { return src.encoder.parts().commands; });
  if (!queue) return;
  std::lock_guard l(queue->mu);
  queue->commands.push_back(command);
}

void VideoEngine::set_encoded_video_sink(EncodedVideoSink sink) const {
  auto fresh = std::make_shared<const EncodedVideoSink>(std::move(sink));
  std::lock_guard l(s_->video_sink->mu);
  // After the swap `fresh` holds the old sink. It was declared before the lock guard, so it is
  // released after the unlock and a sink's destructor never runs under the lock.
  std::swap(s_->video_sink->sink, fresh);
}

void VideoEngine::set_screen_audio_sink(ScreenAudioSink sink) const {
  auto fresh = std::make_shared<const ScreenAudioSink>(std::move(sink));
  std::lock_guard l(s_->audio_sink_mu);
  std::swap(s_->audio_sink, fresh);
}

// Null until a sink is first set. Setting an empty function gives a non-null pointer to an empty
// function, so a caller has to test both.
std::shared_ptr<const EncodedVideoSink> VideoEngine::encoded_video_sink() const {
  std::lock_guard l(s_->video_sink->mu);
  return s_->video_sink->sink;
}

std::shared_ptr<const ScreenAudioSink> VideoEngine::screen_audio_sink() const {
  std::lock_guard l(s_->audio_sink_mu);
  return s_->audio_sink;
}

// This and the remaining calls take none of the locks in Shared, so they neither wait for a local
// start nor need a local source to be on.
void VideoEngine::push_remote_frame(const std::string& user, VideoSource source,
                                    EncodedFrame frame) const {
  s_->remote.push_remote_frame(user, source, std::move(frame));
}
void VideoEngine::resync_remote_layer(const std::string& user, VideoSource source,
                                      uint8_t layer) const {
  s_->remote.resync_remote_layer(user, source, layer);
}
void VideoEngine::remove_remote_stream(const std::string& user, VideoSource source) const {
  s_->remote.remove_remote_stream(user, source);
}
std::vector<RemoteLayerKey> VideoEngine::take_keyframe_requests() const {
  return s_->remote.take_keyframe_requests();
}
std::vector<RemoteLayerKey> VideoEngine::take_showing_changes() const {
  return s_->remote.take_showing_changes();
}
SharedImage VideoEngine::remote_frame(const std::string& user, VideoSource source) const {
  return s_->remote.remote_frame(user, source);
}

}  // namespace zuna::video
