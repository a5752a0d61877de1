/*
 * Drives the layered video encoder with scripted encoders and a fake clock, so that the layers,
 * keyframes and timings that come out can be stated exactly. The tests that build an EncoderState
 * call encode_layers_scoped directly and pass each frame's time themselves, which keeps them
 * independent of real time. The last two start the encoder thread, feed it through a FrameSink and
 * wait for results from the sink or the stats. A Script is shared by the encoder factory and the
 * encoders it makes, under one static mutex, and must outlive them.
 */
#include "zuna-video/src/encode/pipeline.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace zuna;
using namespace zuna::video;
using namespace std::chrono_literals;

namespace {

// A scripted encoder: every picture is a one-byte payload (its keyframe flag honoured) and it
// records what it was asked; encoding advances the injected clock by the scripted time.
struct Script {
  int made = 0;
  std::vector<std::string> calls;  // "layer-size:kf"
  std::vector<std::chrono::microseconds> encode_times;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

class ScriptedEncoder final : public VideoEncoder {
 public:
  ScriptedEncoder(Script& s, uint32_t w, uint32_t h) : s_(s), w_(w), h_(h) {}
  uint8_t codec() const override { return 0; }
  std::string_view name() const override { return "scripted"; }
  std::pair<uint32_t, uint32_t> size() const override { return {w_, h_}; }
  void reconfigure(uint32_t, uint32_t) override {}
  EncodeResult encode(const I420Frame& f, bool force) override {
    {
      std::lock_guard l(mu_);
      s_.calls.push_back(std::to_string(f.width) + (force ? ":kf" : ""));
      // Each call uses up one scripted time, in the order in which the calls get the lock. Once
      // the list is empty the clock stands still.
      if (!s_.encode_times.empty()) {
        s_.clock->advance(s_.encode_times.front());
        s_.encode_times.erase(s_.encode_times.begin());
      }
    }
    // The picture is a keyframe exactly when the pipeline forced one, so a "k" in the expected
    // strings shows a decision of the pipeline.
    return std::optional<EncodedPicture>{EncodedPicture{{1}, force}};
  }
  // Static, so that the factory and the encoders of all layers share one lock: layer threads may
  // encode at the same time and they write to the same Script.
  static inline std::mutex mu_;

 private:
  Script& s_;
  uint32_t w_, h_;
};

PipelineDeps scripted(Script& s) {
  // Holds a reference to the Script, so the returned deps must not outlive it. The made counter
  // shows a test whether an encoder was kept or replaced.
  return {s.clock, [&s](uint32_t w, uint32_t h, uint32_t, uint32_t, const EncoderProfile&) -> EncoderResult {
            std::lock_guard l(ScriptedEncoder::mu_);
            ++s.made;
            return std::make_unique<ScriptedEncoder>(s, w, h);
          }};
}

// Keeps the output order: a keyframe of layer 0 followed by a plain picture of layer 2 gives
// "0k2", and a pass with nothing due gives an empty string.
std::string layers_of(const std::vector<EncodedLayer>& out) {
  std::string s;
  for (const auto& o : out) s += std::to_string(o.layer) + (o.keyframe ? "k" : "");
  return s;
}

// Two frames with the same n and size have identical content, which is how the screen tests
// present an unchanged picture.
I420Frame frame_n(uint8_t n, uint32_t w = 64, uint32_t h = 36) {
  I420Frame f = new_black_i420_frame(w, h);
  f.y[0] = n;
  return f;
}

}  // namespace

TEST(EncoderPipeline, EachLayerEncodesAtMostAtItsOwnRate) {
  struct Case {
    std::chrono::milliseconds step;
    int frames;
    std::vector<std::string> want;  // per frame: the layers encoded
  };
  // At 33 ms steps layer 2 goes out on every second frame (0, 66 and 132 ms). At 20 ms steps
  // nothing is due at 20 ms, layers 0 and 1 are due at 40 ms, and layer 2, last sent at 0, is due
  // at 60 ms while the other two wait again.
  for (const Case& c : {Case{33ms, 5, {"0k1k2k", "01", "012", "01", "012"}},
                        Case{20ms, 4, {"0k1k2k", "", "01", "2"}}}) {
    Script s;
    EncoderState st(VideoSource::camera, camera_layers(), {false, true, 0}, scripted(s));
    Instant t = st.start;
    std::vector<std::string> got;
    for (int i = 0; i < c.frames; ++i, t += c.step)
      got.push_back(layers_of(encode_layers_scoped(st, frame_n(i), t)));
    EXPECT_EQ(got, c.want) << c.step.count();
  }
}

TEST(EncoderPipeline, LayerImagesAreFullHalfAndQuarter) {
  Script s;
  EncoderState st(VideoSource::camera, camera_layers(), {false, true, 0}, scripted(s));
  auto out = encode_layers_scoped(st, frame_n(0, 1280, 720), st.start + 1s);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::pair(out[0].width, out[0].height), std::pair(1280u, 720u));
  EXPECT_EQ(std::pair(out[1].width, out[1].height), std::pair(640u, 360u));
  EXPECT_EQ(std::pair(out[2].width, out[2].height), std::pair(320u, 180u));
  // Timestamps count 90 kHz ticks from st.start: 1 s gives 90000 and 1500 µs gives 1500 × 90 /
  // 1000 = 135. A time before the start is held at 0 instead of wrapping to a huge unsigned value.
  EXPECT_EQ(out[0].rtp_timestamp, 90000u);
  EXPECT_EQ(rtp_timestamp_at(st.start, st.start - 1ms), 0u);  // before the start
  EXPECT_EQ(rtp_timestamp_at(st.start, st.start + 1500us), 135u);
}

TEST(EncoderPipeline, ALayerSwitchedOffAndOnStartsAgainWithAKeyframe) {
  Script s;
  EncoderState st(VideoSource::camera, camera_layers(), {false, true, 0}, scripted(s));
  Instant t = st.start;
  encode_layers_scoped(st, frame_n(0), t);
  EXPECT_EQ(s.made, 3);
  apply_layer_commands(st, {{LayerCommand::Kind::set_active, 1, 0}});
  // The command itself drops the encoder, before any further pass. Switching the layer on again
  // therefore needs a new one, which takes made from 3 to 4 and gives a keyframe to layer 1 alone.
  EXPECT_FALSE(st.slots[1].encoder);
  EXPECT_EQ(layers_of(encode_layers_scoped(st, frame_n(1), t += 66ms)), "02");
  apply_layer_commands(st, {{LayerCommand::Kind::set_active, 1, 1},
                            {LayerCommand::Kind::set_active, 9, 0}});  // no layer 9: ignored
  EXPECT_EQ(layers_of(encode_layers_scoped(st, frame_n(2), t += 66ms)), "01k2");
  EXPECT_EQ(s.made, 4);
  apply_layer_commands(st, {{LayerCommand::Kind::set_bitrate, 0, 900000}});
  EXPECT_EQ(st.slots[0].layer.bitrate, 900000u);
}

TEST(EncoderPipeline, CameraKeyframeRequestsWaitFor500msAfterTheLastKeyframe) {
  Script s;
  EncoderState st(VideoSource::camera, camera_layers(), {false, true, 0}, scripted(s));
  Instant t = st.start;
  encode_layers_scoped(st, frame_n(0), t);  // keyframes of new encoders
  st.keyframes->request(0);
  std::string got;
  for (int i = 1; i <= 16; ++i) {
    if (i == 3) st.keyframes->request(0);  // 100 ms later: merges into the same flag
    auto out = encode_layers_scoped(st, frame_n(i), t += 33ms);
    // Layer 0 is due at each 33 ms step, so it is the first entry. Pass 15 comes at 495 ms, still
    // inside the wait, and pass 16 is the first one beyond it.
    if (!out.empty() && out[0].keyframe) got += std::to_string(i) + " ";
  }
  EXPECT_EQ(got, "16 ");  // 16 × 33 ms = 528 ms after the first keyframe: once
}

TEST(EncoderPipeline, ScreenKeyframeRequestsAreHonouredAtOnce) {
  Script s;
  EncoderState st(VideoSource::screen, screen_layers(0), {true, false, 0}, scripted(s));
  Instant t = st.start;
  encode_layers_scoped(st, frame_n(0), t);
  st.keyframes->request(kAllLayers);
  auto out = encode_layers_scoped(st, frame_n(0), t += 100ms);  // unchanged, but flagged
  EXPECT_EQ(layers_of(out), "0k1k2k");
}

TEST(EncoderPipeline, AnUnchangedScreenIsResentEvery66msAndLaterEvery500ms) {
  Script s;
  EncoderState st(VideoSource::screen, screen_layers(0), {true, false, 0}, scripted(s));
  Instant t = st.start;
  std::vector<int> sent_at;  // ms of passes that sent layer 0
  for (int ms = 0; ms <= 5000; ms += 33) {
    auto out = encode_layers_scoped(st, frame_n(7), t + std::chrono::milliseconds(ms));
    if (!out.empty() && out[0].layer == 0) sent_at.push_back(ms);
  }
  ASSERT_GE(sent_at.size(), 3u);
  EXPECT_EQ(sent_at[0], 0);
  EXPECT_EQ(sent_at[1], 66);  // re-sent about every 66 ms within 3 s of the change
  std::vector<int> late;
  for (int ms : sent_at)
    if (ms > 3000) late.push_back(ms);
  ASSERT_GE(late.size(), 2u);
  // The interval can end only on a pass: 15 passes make 495 ms, which is too early, and 16 make
  // 528 ms, which lies between the two bounds.
  EXPECT_GE(late[1] - late[0], 500);
  EXPECT_LT(late[1] - late[0], 540);
  EXPECT_GT(st.unchanged_skipped, 100u);
  // A change is encoded at once, at the layer's own rate.
  auto changed = encode_layers_scoped(st, frame_n(8), t + 5040ms);
  EXPECT_EQ(layers_of(changed).substr(0, 1), "0");
}

TEST(EncoderPipeline, ANewCaptureSizeReplacesEveryEncoderWithKeyframes) {
  Script s;
  EncoderState st(VideoSource::screen, screen_layers(2), {true, false, 0}, scripted(s));
  Instant t = st.start;
  encode_layers_scoped(st, frame_n(0, 128, 72), t);
  // The marked sample is the same and only the size differs, yet no encoder is kept: 3 made before
  // plus 3 now give 6.
  auto out = encode_layers_scoped(st, frame_n(0, 256, 144), t += 100ms);
  EXPECT_EQ(layers_of(out), "0k1k2k");
  EXPECT_EQ(s.made, 6);
  EXPECT_EQ(out[0].width, 256u);
}

TEST(EncoderPipeline, TheThreadKeepsStatsAndHandsLayersToTheSink) {
  Script s;
  // One time for each of three layers in two frames. The layers of a frame have equal times, so it
  // does not matter which thread takes which entry.
  s.encode_times = {1000us, 1000us, 1000us, 2000us, 2000us, 2000us};
  auto sink = std::make_shared<EncodedSinkSlot>();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<EncodedLayer> got;
  sink->sink = std::make_shared<const EncodedVideoSink>([&](EncodedLayer l) {
    std::lock_guard g(mu);
    got.push_back(std::move(l));
    cv.notify_all();
  });
  EncoderStart start{VideoSource::camera, camera_layers(), {false, true, 0}, sink,
                     std::make_shared<std::atomic<uint64_t>>(5)};
  auto handle = spawn_encoder_thread(start, scripted(s));
  ASSERT_TRUE(handle);
  FrameSink feed(handle->parts());
  // The size is checked under the lock before sleeping, so a layer delivered earlier is not
  // missed, and the 5 s limit turns a lost layer into a failure instead of a hang.
  auto wait_for = [&](size_t n) {
    std::unique_lock g(mu);
    return cv.wait_for(g, 5s, [&] { return got.size() >= n; });
  };
  const Instant t0 = s.clock->now();
  feed(frame_n(1), t0);
  ASSERT_TRUE(wait_for(3));
  // Fed only after the first frame's three layers have arrived, so the two frames cannot be mixed
  // up. After 70 ms the slower layer 2 is due again too.
  feed(frame_n(2), t0 + 70ms);
  ASSERT_TRUE(wait_for(6));
  // Stopping comes first because the stats are then copied without their mutex. The next test
  // reads them while the thread runs and has to lock.
  handle->stop();
  const SenderStats st = handle->parts().stats->stats;
  EXPECT_EQ(st.encoder_name, "scripted");
  EXPECT_EQ(st.captured_frames, 2u);
  EXPECT_EQ(st.layers[0].frames, 2u);
  EXPECT_EQ(st.layers[0].keyframes, 1u);
  EXPECT_EQ(st.layers[2].width, 16u);
  // Encode times are measured on the injected clock: layer threads advance it in some order, so
  // each layer saw 1000 µs (or a multiple) first; the mean follows (15 × mean + t) / 16.
  for (const auto& l : st.layers) EXPECT_GT(l.mean_encode_us, 0u);
  auto* preview = handle->parts().preview->image.get();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->id, 6u);  // the second frame (70 ms later) refreshed the preview
  std::lock_guard g(mu);
  // Within a frame the sink gets the layers in layer order, whichever encoder was first to run.
  EXPECT_EQ(got[0].layer, 0);
  EXPECT_EQ(got[2].layer, 2);
}

TEST(EncoderPipeline, MeanEncodeTimeIsSmoothed) {
  // One active layer, so the injected encode times are its own.
  Script s;
  s.encode_times = {1000us, 2000us};
  LayerTable layers = camera_layers();
  layers[1].active = layers[2].active = false;
  auto sink = std::make_shared<EncodedSinkSlot>();
  EncoderStart start{VideoSource::camera, layers, {false, true, 0}, sink,
                     std::make_shared<std::atomic<uint64_t>>(0)};
  auto handle = spawn_encoder_thread(start, scripted(s));
  ASSERT_TRUE(handle);
  FrameSink feed(handle->parts());
  std::vector<uint32_t> means;
  const Instant t0 = s.clock->now();
  for (int i = 0; i < 2; ++i) {
    feed(frame_n(i), t0 + std::chrono::milliseconds(40 * i));
    // Polls for 500 × 2 ms, about a second. On a timeout no mean is added and the final comparison
    // fails. The next frame is fed after this loop, so the frame count cannot normally run past i
    // + 1 unseen.
    for (int w = 0; w < 500; ++w) {
      {
        std::lock_guard l(handle->parts().stats->mu);
        if (handle->parts().stats->stats.layers[0].frames == uint64_t(i + 1)) {
          means.push_back(handle->parts().stats->stats.layers[0].mean_encode_us);
          break;
        }
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  // The first time is taken whole; the second gives (15 × 1000 + 2000) / 16 = 1062.5, cut to 1062.
  EXPECT_EQ(means, (std::vector<uint32_t>{1000, 1062}));
}
