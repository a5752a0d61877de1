/*
 * Runs the video engine against fake encoders, cameras and screen captures, so that start and stop
 * order, option decoding, failed starts and frame flow can be checked without devices. The fixture
 * hands the engine callbacks that record their arguments and keep the frame sinks; captures and
 * encoder threads write to one shared event log. A test pushes a frame through a kept sink, an
 * encoder thread takes it from the slot and publishes a preview, and the engine returns that
 * preview as the local frame. Previews appear on another thread and have to be waited for, while
 * the log can be compared directly after a start or stop call.
 */
#include "zuna-video/src/engine.hpp"

#include "zuna-base/tests/env_var.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace zuna::video;
using zuna::test_support::EnvVar;

namespace {

// Encoder threads and the test thread both append here, hence the mutex around each access.
struct EventLog {
  std::mutex mu;
  std::vector<std::string> events;
  void add(std::string e) {
    std::lock_guard l(mu);
    events.push_back(std::move(e));
  }
  // Empties the log as it reads it, so each comparison covers just the events since the previous
  // take().
  std::vector<std::string> take() {
    std::lock_guard l(mu);
    return std::exchange(events, {});
  }
};

// A stand-in encoder thread on the real shared records: it takes each frame out of the slot
// and turns it into the preview, as the encoder does, and logs its start and end.
struct FakeEncoders {
  // Shared, because threads and captures keep their own reference and may log after the engine has
  // let go of them.
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  // Entry n-1 of both vectors belongs to the encoder logged as "encoder n".
  std::vector<EncoderStart> starts;
  std::vector<EncoderParts> parts;
  int count = 0;

  // The returned callable keeps a pointer to this object, which must therefore outlive any engine
  // using it. As a fixture member it does, since the engines are locals of the test bodies.
  auto spawner() {
    return [this](EncoderStart start) -> std::expected<EncoderHandle, std::string> {
      int n = ++count;
      starts.push_back(start);
      auto parts = EncoderParts::make(std::chrono::steady_clock::now());
      this->parts.push_back(parts);
      // Logged before the thread exists, so an encoder's start comes before its end and before the
      // capture that is opened next.
      log->add("encoder " + std::to_string(n) + " start");
      // The thread captures the shared records by value and not this object, so it touches neither
      // the vectors nor the count.
      std::thread th([parts, n, log = log, counter = start.image_counter] {
        while (true) {
          std::unique_lock l(parts.slot->mu);
          // Testing both conditions under the slot's mutex covers spurious wake-ups and a frame
          // stored before the wait began.
          parts.slot->cv.wait(l, [&] { return parts.stop->load() || parts.slot->frame; });
          // Stop wins over a waiting frame: one still in the slot at this point is dropped without
          // a preview.
          if (parts.stop->load()) break;
          // Emptying the slot marks the frame as taken; otherwise the sink would count the next
          // one as a replacement.
          auto [frame, at] = std::move(*std::exchange(parts.slot->frame, std::nullopt));
          // Conversion runs without the slot's lock, so a capture can deliver the next frame
          // meanwhile.
          l.unlock();
          // The counter comes from the engine and is raised before use, so a counter at 0 gives
          // the first image id 1.
          auto img = std::make_shared<const BgraImage>(i420_to_bgra(frame, ++*counter));
          std::lock_guard p(parts.preview->mu);
          parts.preview->image = img;
        }
        // The thread's last act, so whoever joins the thread finds this entry already in the log.
        log->add("encoder " + std::to_string(n) + " end");
      });
      return EncoderHandle(parts, std::move(th));
    };
  }
};

// Ties the log to object lifetime: construction is the capture's start and destruction its stop,
// which shows exactly when the engine releases it.
class LoggedCapture final : public LocalCapture {
 public:
  LoggedCapture(std::shared_ptr<EventLog> log, std::string name)
      : log_(std::move(log)), name_(std::move(name)) {
    // Uses the member, since the parameter has been moved from by now.
    log_->add(name_ + " start");
  }
  ~LoggedCapture() override { log_->add(name_ + " stop"); }

 private:
  std::shared_ptr<EventLog> log_;
  std::string name_;
};

// Polls every 2 ms and gives up after 10 s with false. The condition is tested before the
// deadline, so one that already holds returns at once.
template <typename F>
bool wait_until(F&& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class VideoEngineTest : public ::testing::Test {
 protected:
  VideoEngine make() {
    VideoEngineOptions o;
    o.spawn_encoder = enc.spawner();
    o.start_camera_device = [this](const std::string& name, FrameSink sink) -> CaptureResult {
      devices.push_back(name);
      // The name is recorded even for a failing device, but no sink is kept and no capture start
      // is logged.
      if (name == "broken") return std::unexpected(std::string("dispositivo ocupado"));
      sinks.push_back(sink);
      return std::make_unique<LoggedCapture>(enc.log, "camera " + name);
    };
    o.start_portal_capture = [this](uint8_t preset, bool audio, FrameSink sink,
                                    std::shared_ptr<const ScreenAudioSink> audio_sink)
        -> std::expected<ScreenCaptureStarted, std::string> {
      // Recorded before the refusal check, so refused calls are listed too.
      portal.push_back({preset, audio, audio_sink != nullptr});
      if (refuse_portal) return std::unexpected(std::string("cancelado"));
      sinks.push_back(sink);
      // The second value reports missing audio, hence the negation; start_screen_share passes it
      // back to the caller.
      return ScreenCaptureStarted{std::make_unique<LoggedCapture>(enc.log, "screen"), !audio};
    };
    return VideoEngine::create(std::move(o));
  }

  struct PortalCall {
    uint8_t preset;
    bool audio;
    bool had_audio_sink;
  };
  // Keeps a value in the surrounding environment from swapping the fake device for the test
  // camera.
  EnvVar no_fake_camera{"ZUNA_FAKE_CAMERA", std::nullopt};
  FakeEncoders enc;
  std::vector<std::string> devices;
  std::vector<FrameSink> sinks;
  std::vector<PortalCall> portal;
  // Read at each call, so a test can set it after make().
  bool refuse_portal = false;
};

}  // namespace

// With default options both starts fail with a message, while the calls on sources that are off
// must do nothing and return null or empty results.
TEST(VideoEngineDefaults, StartsFailWhileNoEncoderIsGivenAndOffSourcesDoNothing) {
  VideoEngine engine = VideoEngine::create(VideoEngineOptions{});
  EXPECT_EQ(engine.start_camera("Webcam").error(), "codificador de vídeo indisponível");
  EXPECT_EQ(engine.start_screen_share(0x00020101).error(), "codificador de vídeo indisponível");
  for (VideoSource s : {VideoSource::camera, VideoSource::screen}) {
    engine.request_keyframe(s, kAllLayers);
    engine.set_layer_active(s, {LayerCommand::Kind::set_active, 1, 0});
    EXPECT_EQ(engine.local_frame(s), nullptr);
    EXPECT_FALSE(engine.sender_stats(s));
  }
  engine.stop_camera();
  engine.stop_screen_share();
  EXPECT_EQ(engine.encoded_video_sink(), nullptr);
  EXPECT_EQ(engine.screen_audio_sink(), nullptr);
  EXPECT_EQ(engine.remote_frame("42", VideoSource::camera), nullptr);
}

// The whole old chain comes down before the new one goes up: first the capture, which feeds the
// encoder, then the encoder, and just then encoder 2 and the second camera.
TEST_F(VideoEngineTest, RestartingTheCameraStopsTheOldCaptureThenItsEncoderFirst) {
  VideoEngine engine = make();
  ASSERT_TRUE(engine.start_camera("Webcam A"));
  ASSERT_TRUE(engine.start_camera("Webcam B"));
  EXPECT_EQ(enc.log->take(),
            (std::vector<std::string>{"encoder 1 start", "camera Webcam A start",
                                      "camera Webcam A stop", "encoder 1 end", "encoder 2 start",
                                      "camera Webcam B start"}));
  ASSERT_EQ(enc.starts.size(), 2u);
  EXPECT_EQ(enc.starts[0].source, VideoSource::camera);
  EXPECT_EQ(enc.starts[0].layers, camera_layers());
  // The first flag is screen content, false for a camera; the second is true here and false for
  // the screen shares tested below.
  EXPECT_EQ(enc.starts[0].profile, (EncoderProfile{false, true, 255}));
  engine.stop_camera();
  EXPECT_EQ(enc.log->take(),
            (std::vector<std::string>{"camera Webcam B stop", "encoder 2 end"}));
  engine.stop_camera();  // already off
  EXPECT_TRUE(enc.log->take().empty());
}

// The options pack their choices into bytes: 0x00040100 has preset 4 in the third byte from the
// right, 1 in the second, which turns screen content off, and 0 in the lowest, which means no
// audio.
TEST_F(VideoEngineTest, ScreenShareOptionsChooseTableProfileAndAudio) {
  VideoEngine engine = make();
  // Set before the first start, because every row expects the portal call to receive a sink,
  // including the rows without audio.
  engine.set_screen_audio_sink([](std::span<const float>, int32_t, uint16_t) {});
  struct Row {
    ScreenShareOptions options;
    uint8_t preset;
    bool audio, screen_content;
  };
  for (Row r : {Row{0x00020001, 2, true, true}, Row{0x00040100, 4, false, false},
                Row{0x00000000, 0, false, true}}) {
    // Each pass starts over a share that is still running, so the newest records are at the back
    // of the vectors.
    auto no_audio = engine.start_screen_share(r.options);
    ASSERT_TRUE(no_audio);
    EXPECT_EQ(*no_audio, !r.audio);
    const EncoderStart& s = enc.starts.back();
    EXPECT_EQ(s.source, VideoSource::screen);
    EXPECT_EQ(s.layers, screen_layers(r.preset));
    EXPECT_EQ(s.profile, (EncoderProfile{r.screen_content, false, 255}));
    EXPECT_EQ(portal.back().preset, r.preset);
    EXPECT_EQ(portal.back().audio, r.audio);
    EXPECT_TRUE(portal.back().had_audio_sink);
  }
  EXPECT_EQ(screen_layers(1)[1].bitrate, 1'166'666u);
  EXPECT_EQ(screen_layers(2)[0].frame_rate, 60u);
}

// The encoder is started before the capture, so a capture that fails must also end its encoder.
// The log therefore shows each encoder starting and ending with no capture between.
TEST_F(VideoEngineTest, FailedStartReturnsTheCaptureErrorAndLeavesTheSourceOff) {
  VideoEngine engine = make();
  EXPECT_EQ(engine.start_camera("broken").error(), "dispositivo ocupado");
  refuse_portal = true;
  EXPECT_EQ(engine.start_screen_share(0).error(), "cancelado");
  EXPECT_EQ(enc.log->take(), (std::vector<std::string>{"encoder 1 start", "encoder 1 end",
                                                       "encoder 2 start", "encoder 2 end"}));
  for (VideoSource s : {VideoSource::camera, VideoSource::screen}) {
    EXPECT_EQ(engine.local_frame(s), nullptr);
    EXPECT_FALSE(engine.sender_stats(s));
  }
}

// Unset and "0" open the device, while "false" picks the test camera: the value is not read as a
// truth word.
TEST_F(VideoEngineTest, FakeCameraVariableChoosesTheTestCamera) {
  struct Row {
    std::optional<std::string> value;
    bool fake;
  };
  for (const Row& r : {Row{std::nullopt, false}, Row{"0", false}, Row{"", true}, Row{"1", true},
                       Row{"false", true}}) {
    SCOPED_TRACE(r.value.value_or("(unset)"));
    EnvVar var("ZUNA_FAKE_CAMERA", r.value);
    // The fixture's list would otherwise carry device names over from earlier rows.
    devices.clear();
    auto thread_name = std::make_shared<std::string>();
    VideoEngineOptions o;
    o.spawn_encoder = enc.spawner();
    o.start_camera_device = [this](const std::string& name, FrameSink) -> CaptureResult {
      devices.push_back(name);
      return std::make_unique<LoggedCapture>(enc.log, "device");
    };
    // Sends exactly one frame and then idles until told to stop, which is why captured_frames can
    // be compared with 1. The name is stored before the sink is called, so it is complete once a
    // preview exists.
    o.test_camera = [thread_name](const std::atomic<bool>& stop, FrameSink sink) {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      *thread_name = name;
      sink(new_black_i420_frame(64, 48), std::chrono::steady_clock::now());
      while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    VideoEngine engine = VideoEngine::create(std::move(o));
    ASSERT_TRUE(engine.start_camera("Webcam"));
    EXPECT_EQ(devices.size(), r.fake ? 0u : 1u);
    if (r.fake) {
      ASSERT_TRUE(wait_until([&] { return engine.local_frame(VideoSource::camera) != nullptr; }));
      // The full name has 17 characters; 15 remain, "zuna-camera-fal", plus the terminator.
      EXPECT_EQ(*thread_name, std::string("zuna-camera-falsa").substr(0, 15));  // kernel limit
      EXPECT_EQ(engine.local_frame(VideoSource::camera)->width, 64u);
      EXPECT_EQ(engine.sender_stats(VideoSource::camera)->captured_frames, 1u);
    }
    engine.stop_camera();
  }
}

TEST_F(VideoEngineTest, PreviewOutlivesTheSourceAndStatsAreCopies) {
  VideoEngine engine = make();
  ASSERT_TRUE(engine.start_screen_share(0));
  EXPECT_EQ(engine.local_frame(VideoSource::screen), nullptr);  // no frame yet
  auto stats = engine.sender_stats(VideoSource::screen);
  ASSERT_TRUE(stats);
  // The fake encoder thread never writes statistics, so started is set without its help while the
  // name and layer figures keep their defaults.
  EXPECT_TRUE(stats->started);
  EXPECT_TRUE(stats->encoder_name.empty());
  EXPECT_EQ(stats->layers[0], LayerStats{});

  sinks.back()(new_black_i420_frame(32, 16), std::chrono::steady_clock::now());
  ASSERT_TRUE(wait_until([&] { return engine.local_frame(VideoSource::screen) != nullptr; }));
  // A shared reference: stopping clears the engine's preview, but this image and its pixels stay
  // valid for the holder.
  SharedImage held = engine.local_frame(VideoSource::screen);
  EXPECT_EQ(held->id, 1u);  // from the engine's image counter
  EXPECT_EQ(engine.sender_stats(VideoSource::screen)->captured_frames, 1u);
  engine.stop_screen_share();
  EXPECT_EQ(engine.local_frame(VideoSource::screen), nullptr);
  EXPECT_FALSE(engine.sender_stats(VideoSource::screen));
  EXPECT_EQ(held->width, 32u);
  EXPECT_EQ(held->pixels.size(), 32u * 16 * 4);
  EXPECT_EQ(held->pixels[3], 255);
}

TEST_F(VideoEngineTest, KeyframeRequestsAndLayerCommandsReachTheRunningSource) {
  VideoEngine engine = make();
  ASSERT_TRUE(engine.start_camera("Webcam"));
  ASSERT_TRUE(engine.start_screen_share(0));
  // References into the vector, good as long as no further encoder is started, since a push_back
  // may move the elements.
  const EncoderParts& camera = enc.parts[0];
  const EncoderParts& screen = enc.parts[1];
  // The fake encoder never clears these flags, so a request stays visible until it is read here.
  auto flags = [](const EncoderParts& p) {
    return std::vector<bool>{p.keyframes->layer[0].load(), p.keyframes->layer[1].load(),
                             p.keyframes->layer[2].load()};
  };
  engine.request_keyframe(VideoSource::camera, 1);
  EXPECT_EQ(flags(camera), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(flags(screen), (std::vector<bool>{false, false, false}));
  engine.request_keyframe(VideoSource::screen, kAllLayers);
  EXPECT_EQ(flags(screen), (std::vector<bool>{true, true, true}));

  // Two commands address layer 2 on purpose: they must arrive in order and not be merged into one.
  const std::vector<LayerCommand> sent = {{LayerCommand::Kind::set_active, 2, 0},
                                          {LayerCommand::Kind::set_bitrate, 0, 900'000},
                                          {LayerCommand::Kind::set_active, 2, 1}};
  for (const auto& c : sent) engine.set_layer_active(VideoSource::camera, c);
  EXPECT_EQ(camera.commands->commands, sent);
  EXPECT_TRUE(screen.commands->commands.empty());
}

// No encoder thread runs here, so the slot and counters can be read without locking.
TEST(FrameSink, NewestFrameWinsAndReplacedFramesAreCounted) {
  EncoderParts parts = EncoderParts::make({});
  FrameSink sink(parts);
  auto t0 = std::chrono::steady_clock::now();
  sink(new_black_i420_frame(4, 4), t0);
  sink(new_black_i420_frame(8, 8), t0 + std::chrono::milliseconds(33));
  EXPECT_EQ(parts.stats->stats.captured_frames, 2u);
  EXPECT_EQ(parts.stats->stats.replaced_frames, 1u);
  ASSERT_TRUE(parts.slot->frame);
  EXPECT_EQ(parts.slot->frame->first.width, 8u);
  parts.slot->frame.reset();  // the encoder took it
  // The slot was empty, so this third frame replaces nothing and the count stays at 1.
  sink(new_black_i420_frame(4, 4), t0);
  EXPECT_EQ(parts.stats->stats.replaced_frames, 1u);
}

TEST(VideoEngineSinks, SettingASinkReplacesTheEarlierOne) {
  VideoEngine engine = VideoEngine::create(VideoEngineOptions{});
  std::vector<int> calls;
  engine.set_encoded_video_sink([&](EncodedLayer l) { calls.push_back(1 + l.layer); });
  // Holding this reference keeps the first callable alive after it has been replaced.
  auto first = engine.encoded_video_sink();
  engine.set_encoded_video_sink([&](EncodedLayer l) { calls.push_back(10 + l.layer); });
  EncodedLayer high, low;
  low.layer = 2;
  (*engine.encoded_video_sink())(low);
  (*first)(high);  // a reference taken earlier still works
  // 12 is the second sink with layer 2 (10 + 2); 1 is the first sink with the default layer 0 (1 +
  // 0).
  EXPECT_EQ(calls, (std::vector<int>{12, 1}));
  int blocks = 0;
  engine.set_screen_audio_sink([&](std::span<const float>, int32_t, uint16_t) { ++blocks; });
  (*engine.screen_audio_sink())({}, 48000, 2);
  EXPECT_EQ(blocks, 1);
}
