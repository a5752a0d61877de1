// The default engine end to end: the test camera through the real encoders into the sink, and
// the sink's layers back through the real decoders as a remote user's camera.
#include "zuna-video/src/engine.hpp"

#include "zuna-base/tests/env_var.hpp"
#include "zuna-base/tests/thread_names.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace zuna::video;
using namespace std::chrono_literals;
using zuna::test_support::EnvVar;
using zuna::test_support::threads_named;

namespace {

struct Collected {
  std::mutex mu;
  std::vector<EncodedLayer> layers;
  size_t count() {
    std::lock_guard l(mu);
    return layers.size();
  }
};

template <typename F>
bool eventually(F&& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace

TEST(EngineSmoke, TheTestCameraFeedsThreeLayersThroughOpenH264AndDecodesAsARemoteCamera) {
  EnvVar fake("ZUNA_FAKE_CAMERA", "1");
  VideoEngine engine = VideoEngine::create();
  auto got = std::make_shared<Collected>();
  engine.set_encoded_video_sink([got](EncodedLayer l) {
    std::lock_guard g(got->mu);
    got->layers.push_back(std::move(l));
  });
  ASSERT_TRUE(engine.start_camera(""));
  // A new thread names itself once it runs.
  EXPECT_TRUE(eventually([] { return threads_named("zuna-camera-fal") == 1; }));
  EXPECT_TRUE(eventually([] { return threads_named("zuna-enc-camera") == 1; }));
  ASSERT_TRUE(eventually([&] { return got->count() >= 60; }));
  auto stats = engine.sender_stats(VideoSource::camera);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->encoder_name, "OpenH264 (software)");
  EXPECT_NE(engine.local_frame(VideoSource::camera), nullptr);
  engine.stop_camera();
  EXPECT_EQ(threads_named("zuna-camera-fal"), 0);
  EXPECT_EQ(threads_named("zuna-enc-camera"), 0);
  EXPECT_FALSE(engine.sender_stats(VideoSource::camera));

  std::vector<EncodedLayer> layers;
  {
    std::lock_guard g(got->mu);
    layers = std::move(got->layers);
  }
  std::array<int, 3> per_layer{};
  std::array<bool, 3> first_seen{};
  for (const auto& l : layers) {
    ASSERT_LT(l.layer, 3);
    const uint32_t div = 1u << l.layer;
    EXPECT_EQ(l.width, 1280 / div);
    EXPECT_EQ(l.height, 720 / div);
    EXPECT_EQ(l.codec, 0);
    if (!first_seen[l.layer]) {
      EXPECT_TRUE(l.keyframe) << "first output of layer " << int(l.layer);
    }
    first_seen[l.layer] = true;
    per_layer[l.layer]++;
  }
  std::printf("layers: %d %d %d\n", per_layer[0], per_layer[1], per_layer[2]);
  EXPECT_GT(per_layer[0], 0);
  // Layer 2 runs at 15 of the camera's 30 frames per second: about half of layer 0's pictures
  // while the encoder keeps up (a debug build on a loaded machine may not), and never two
  // pictures less than 0.8 frame intervals apart.
  EXPECT_LE(per_layer[2], per_layer[0]);
  std::array<std::optional<zuna::Instant>, 3> last;
  for (const auto& l : layers) {
    if (last[l.layer]) {
      const auto gap = l.capture_instant - *last[l.layer];
      EXPECT_GE(gap, l.layer == 2 ? 53ms : 26ms) << "layer " << int(l.layer);
    }
    last[l.layer] = l.capture_instant;
  }

  // Layer 0 as user 42's camera, through the real decoders. (With all three layers pushed at
  // once, whichever decoder finishes its first picture first is shown, by design.)
  for (const auto& l : layers) {
    if (l.layer != 0) continue;
    EncodedFrame f;
    f.payload = l.payload;
    f.keyframe = l.keyframe;
    f.codec = l.codec;
    f.layer = l.layer;
    f.rtp_timestamp = l.rtp_timestamp;
    engine.push_remote_frame("42", VideoSource::camera, std::move(f));
  }
  ASSERT_TRUE(eventually([&] {
    auto img = engine.remote_frame("42", VideoSource::camera);
    return img && img->width == 1280 && img->height == 720;
  }));
  EXPECT_EQ(engine.take_showing_changes(),
            (std::vector<RemoteLayerKey>{{"42", VideoSource::camera, 0}}));
  EXPECT_TRUE(eventually([] { return threads_named("zuna-dec-42-cam") == 1; }));

  // A resync: the next frames up to a keyframe are dropped, with one keyframe request.
  engine.take_keyframe_requests();
  engine.resync_remote_layer("42", VideoSource::camera, 0);
  int pushed = 0;
  for (const auto& l : layers) {
    if (l.layer != 0 || l.keyframe) continue;
    EncodedFrame f;
    f.payload = l.payload;
    f.codec = l.codec;
    f.layer = 0;
    f.rtp_timestamp = l.rtp_timestamp + 900000;
    engine.push_remote_frame("42", VideoSource::camera, std::move(f));
    if (++pushed == 3) break;
  }
  ASSERT_TRUE(eventually([&] { return !engine.take_keyframe_requests().empty(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(engine.take_keyframe_requests().empty());  // throttled: one request
  engine.remove_remote_stream("42", VideoSource::camera);
  EXPECT_EQ(engine.remote_frame("42", VideoSource::camera), nullptr);
}
