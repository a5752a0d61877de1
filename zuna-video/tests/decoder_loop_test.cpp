#include "zuna-video/src/decode/decoder_loop.hpp"
#include "zuna-video/src/cover_pictures.hpp"
#include "zuna-video/src/engine.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace zuna;
using namespace zuna::video;
using namespace std::chrono_literals;

namespace {

// Fake decoders: a payload whose second byte is 0xEE fails; any other gives a 2 × 2 picture
// whose first pixel byte is the payload's third byte (a tag the test reads back).
struct Decoders {
  std::mutex mu;
  std::vector<uint8_t> made;  // codec bytes, in order of creation
  int decoded = 0;
};

class FakeDecoder final : public VideoDecoder {
 public:
  explicit FakeDecoder(std::shared_ptr<Decoders> d) : d_(std::move(d)) {}
  std::expected<std::optional<BgraImage>, std::string> decode(std::span<const uint8_t> p,
                                                              uint64_t id) override {
    {
      std::lock_guard l(d_->mu);
      ++d_->decoded;
    }
    if (p.size() > 1 && p[1] == 0xEE) return std::unexpected(std::string("ruim"));
    BgraImage img;
    img.id = id;
    img.width = img.height = 2;
    img.pixels.assign(16, p.size() > 2 ? p[2] : 0);
    return img;
  }
  std::expected<bool, std::string> decode_only(std::span<const uint8_t> p, uint64_t id) override {
    auto r = decode(p, id);
    if (!r) return std::unexpected(r.error());
    return r->has_value();
  }

 private:
  std::shared_ptr<Decoders> d_;
};

struct Fixture {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<Decoders> dec = std::make_shared<Decoders>();
  VideoEngine engine;

  explicit Fixture(std::chrono::milliseconds idle = 10s)
      : engine(VideoEngine::create([&] {
          VideoEngineOptions o;
          DecoderLoopDeps deps;
          deps.clock = clock;
          deps.idle_end = idle;
          deps.make_decoder = [d = dec](uint8_t codec) -> std::expected<std::unique_ptr<VideoDecoder>, std::string> {
            std::lock_guard l(d->mu);
            d->made.push_back(codec);
            return std::make_unique<FakeDecoder>(d);
          };
          o.decoder_loop = make_decoder_loop(deps);
          return o;
        }())) {}

  // VP8: bit 0 of the first byte clear marks a keyframe.
  void push(uint8_t layer, bool key, uint8_t tag, std::optional<uint64_t> ts = std::nullopt,
            uint8_t codec = 1, uint8_t second = 0) {
    EncodedFrame f;
    f.layer = layer;
    f.codec = codec;
    f.payload = {static_cast<uint8_t>(key ? 0x10 : 0x11), second, tag};
    f.rtp_timestamp = ts;
    engine.push_remote_frame("ana", VideoSource::camera, std::move(f));
  }
  uint8_t shown_tag() {
    auto img = engine.remote_frame("ana", VideoSource::camera);
    return img ? img->pixels[0] : 0;
  }
  int decoded() {
    std::lock_guard l(dec->mu);
    return dec->decoded;
  }
};

template <typename F>
bool eventually(F&& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

RemoteLayerKey key(uint8_t layer) { return {"ana", VideoSource::camera, layer}; }

}  // namespace

TEST(DecoderLoop, InterframesBeforeTheFirstKeyframeAreDroppedWithThrottledRequests) {
  Fixture f;
  f.push(0, false, 1);
  ASSERT_TRUE(eventually([&] { return !f.engine.take_keyframe_requests().empty(); }));
  f.clock->advance(100ms);
  f.push(0, false, 2);  // within 400 ms of the request: none more
  f.push(0, true, 3);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 3; }));
  EXPECT_TRUE(f.engine.take_keyframe_requests().empty());
  EXPECT_EQ(f.engine.take_showing_changes(), std::vector<RemoteLayerKey>{key(0)});
  EXPECT_EQ(f.decoded(), 1);
}

TEST(DecoderLoop, ADecodeErrorWaitsForTheNextKeyframe) {
  Fixture f;
  f.push(0, true, 1);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 1; }));
  f.push(0, false, 2, std::nullopt, 1, 0xEE);
  ASSERT_TRUE(eventually([&] { return !f.engine.take_keyframe_requests().empty(); }));
  f.push(0, false, 3);  // dropped: no decode, no picture
  f.push(0, true, 4);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 4; }));
  EXPECT_EQ(f.decoded(), 3);
}

TEST(DecoderLoop, AV1FramesAreNeverGatedAndACodecChangeMakesANewDecoder) {
  Fixture f;
  f.push(0, false, 1, std::nullopt, 2);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 1; }));
  f.push(0, false, 2, std::nullopt, 9);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 2; }));
  f.push(7, false, 3, std::nullopt, 9);  // layer 7 counts as layer 2
  ASSERT_TRUE(eventually([&] { return f.decoded() == 3; }));
  std::lock_guard l(f.dec->mu);
  EXPECT_EQ(f.dec->made, (std::vector<uint8_t>{2, 9, 9}));
}

TEST(DecoderLoop, AnotherLayerTakesOverOnceItCatchesUpOrAfterThreeSeconds) {
  struct Case {
    std::optional<uint64_t> ts;  // of layer 1's keyframe; layer 0's newest is 90000
    std::chrono::seconds wait;   // clock advance before layer 1's next frame
    bool takes_over;
  };
  for (const Case& c : {Case{std::nullopt, 0s, true},  // relay path: at once
                        Case{81000, 0s, true},         // 100 ms behind: caught up
                        Case{80999, 0s, false},        // further behind
                        Case{80000, 3s, true}}) {      // still behind, but 3 s later
    Fixture f;
    f.push(0, true, 1, 90000);
    ASSERT_TRUE(eventually([&] { return f.shown_tag() == 1; }));
    f.engine.take_showing_changes();
    f.push(1, true, 2, c.ts);
    ASSERT_TRUE(eventually([&] { return f.decoded() == 2; }));
    f.clock->advance(c.wait);
    f.push(1, false, 3, c.ts);
    ASSERT_TRUE(eventually([&] { return f.decoded() == 3; }));
    std::this_thread::sleep_for(20ms);
    const bool over = f.shown_tag() == 2 || f.shown_tag() == 3;
    EXPECT_EQ(over, c.takes_over) << c.ts.value_or(0);
    EXPECT_EQ(f.engine.take_showing_changes().size(), c.takes_over ? 1u : 0u);
  }
}

TEST(DecoderLoop, AnIdleLayerThatIsNotShownEndsAndClearsItsPicture) {
  Fixture f(100ms);
  f.push(0, true, 1, 90000);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 1; }));
  f.push(1, true, 2, 10);  // far behind: decoded, not shown
  ASSERT_TRUE(eventually([&] { return f.decoded() == 2; }));
  std::this_thread::sleep_for(300ms);
  f.push(1, true, 4, 20);  // a new thread with a new decoder
  ASSERT_TRUE(eventually([&] { return f.decoded() == 3; }));
  std::lock_guard l(f.dec->mu);
  EXPECT_EQ(f.dec->made.size(), 3u);
  EXPECT_EQ(f.shown_tag(), 1);  // the shown layer kept its picture and thread
}

TEST(DecoderLoop, KeyframeDetection) {
  struct Row {
    uint8_t codec;
    std::vector<uint8_t> p;
    bool want;
  };
  for (const Row& r : {Row{0, {0, 0, 1, 0x65, 0x88}, true}, Row{0, {0, 0, 1, 0x41, 0x9a}, false},
                       Row{0, {0, 0, 0, 1, 0x65}, true}, Row{0, {0, 0, 1}, false},
                       Row{0, {0, 0, 1, 0x67, 0, 0, 1, 0x68, 0, 0, 1, 0x65}, true},
                       Row{1, {0x10}, true}, Row{1, {0x11}, false}, Row{1, {}, false},
                       Row{2, {0x10}, false}})
    EXPECT_EQ(detect_keyframe(r.codec, r.p), r.want);
}

// A shown stream's decoder shrinks each picture to the box the UI asked for before publishing
// it, so the copy is there as soon as the picture is.
TEST(DecoderLoop, APictureIsShrunkForItsWishBeforeItIsPublished) {
  Fixture f;
  static std::atomic<int> shrinks{0};
  shrinks = 0;
  PictureShrink one_pixel = [](const BgraImage& frame, PixelSize size) -> SharedImage {
    ++shrinks;
    std::this_thread::sleep_for(20ms);  // a slow shrink must still land before the publish
    auto img = std::make_shared<BgraImage>();
    img->width = size.width, img->height = size.height, img->id = frame.id;
    img->pixels.assign(size_t(size.width) * size.height * 4, frame.pixels[0]);
    return img;
  };
  want_cover("ana", VideoSource::camera, 1, 1, one_pixel);
  f.push(0, true, 7);
  ASSERT_TRUE(eventually([&] { return f.shown_tag() == 7; }));
  auto shown = f.engine.remote_frame("ana", VideoSource::camera);
  auto copy = prepared_cover("ana", VideoSource::camera, shown, {1, 1});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pixels[0], 7);
  EXPECT_EQ(shrinks.load(), 1);
  drop_all_covers();
}
