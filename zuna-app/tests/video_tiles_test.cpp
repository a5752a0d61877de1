#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app_fixture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/perf_registries.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-video/src/cover_pictures.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::video {
namespace {

using namespace std::chrono_literals;

TEST(WantedLayer, TableOfWidthsScalesAndIdle) {
  struct Case {
    VideoSource source;
    float width, scale;
    bool idle;
    uint8_t want;
  } cases[] = {
      {VideoSource::screen, 300, 2.0f, false, kLayerMid},   // W = 450
      {VideoSource::screen, 300, 2.0f, true, kLayerMid},    // idle keeps W >= 440
      {VideoSource::screen, 250, 2.0f, false, kLayerMid},   // W = 375
      {VideoSource::screen, 250, 2.0f, true, kLayerNone},
      {VideoSource::screen, 560, 1.0f, false, kLayerHigh},  // thresholds are inclusive
      {VideoSource::screen, 279, 1.0f, false, kLayerLow},
      {VideoSource::camera, 800, 1.0f, false, kLayerMid},
      {VideoSource::camera, 800, 1.5f, false, kLayerHigh},  // W = 1200
      {VideoSource::camera, 800, 2.0f, false, kLayerHigh},  // the scale counts up to 1.5
      {VideoSource::camera, 2000, 2.0f, true, kLayerLow},
      {VideoSource::camera, 439, 1.0f, false, kLayerLow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wanted_layer(c.source, c.width, c.scale, c.idle), c.want)
        << int(c.source) << " " << c.width << " " << c.scale << " " << c.idle;
}

struct Counter {
  gui::AnyElement render(gui::Window&, gui::Context<Counter>&) { return gui::div(); }
};

class VideoTiles : public test::CoreFixture {
 protected:
  fake::ScriptedMedia media;
  Receiver<audio::SessionCmd> cmds;
  std::optional<gui::TestWindow> window;

  VideoTiles() {
    reset_tile_state();
    voice::reset_voice_ui();
    configure = [this](StoreOptions& o) { o.engine = media.engine_options(std::make_shared<test::AppClock>(app)); };
    start();
    auto [tx, rx] = channel<audio::SessionCmd>();
    *engine().shared()->session_cmds.lock() = std::move(tx);
    cmds = std::move(rx);
    app.set_global(CoreHandle{core});
  }
  ~VideoTiles() override {
    reset_tile_state();
    voice::reset_voice_ui();
  }
  const audio::MediaEngine& engine() { return store().engine(); }
  void open(float scale) {
    window = t.open_window({800, 600}, [](gui::Window&, gui::App&) { return gui::AnyView(); }, scale);
  }
  void begin() { begin_frame(window->window()); }
  int syncs() {
    int n = 0;
    while (auto c = cmds.try_recv())
      if (std::holds_alternative<audio::SessionCmd::Sync>(c->value)) ++n;
    return n;
  }
  std::optional<std::optional<uint8_t>> engine_layer(const std::string& user, VideoSource s) {
    auto layers = engine().shared()->video_layers.lock();
    auto it = layers->find({user, uint8_t(s)});
    if (it == layers->end()) return std::nullopt;
    return it->second;
  }
  void frame_with(const std::string& user, VideoSource s, float width) {
    begin();
    request_tile_layer(engine(), user, s, width);
    end_frame(engine());
  }
};

TEST_F(VideoTiles, UpgradesWait250msDowngradesApplyAtOnce) {
  open(1);
  frame_with("ana", VideoSource::camera, 300);
  EXPECT_EQ(engine_layer("ana", VideoSource::camera), std::optional<uint8_t>(kLayerLow));
  EXPECT_EQ(syncs(), 1);
  frame_with("ana", VideoSource::camera, 1200);  // first ask for high
  EXPECT_EQ(syncs(), 0);
  advance(249ms);
  frame_with("ana", VideoSource::camera, 1200);
  EXPECT_EQ(syncs(), 0);
  advance(1ms);
  frame_with("ana", VideoSource::camera, 1200);
  EXPECT_EQ(engine_layer("ana", VideoSource::camera), std::optional<uint8_t>(kLayerHigh));
  EXPECT_EQ(syncs(), 1);
  frame_with("ana", VideoSource::camera, 1200);  // same layer: nothing sent
  EXPECT_EQ(syncs(), 0);
  frame_with("ana", VideoSource::camera, 300);  // shrink: at once
  EXPECT_EQ(engine_layer("ana", VideoSource::camera), std::optional<uint8_t>(kLayerLow));
  EXPECT_EQ(syncs(), 1);

  // A target that changes during the wait starts it again.
  frame_with("ana", VideoSource::camera, 500);  // mid wanted
  advance(200ms);
  frame_with("ana", VideoSource::camera, 1200);  // high now: new wait
  advance(200ms);
  frame_with("ana", VideoSource::camera, 1200);
  EXPECT_EQ(syncs(), 0);
  advance(50ms);
  frame_with("ana", VideoSource::camera, 1200);
  EXPECT_EQ(engine_layer("ana", VideoSource::camera), std::optional<uint8_t>(kLayerHigh));

  // A first render that wants high applies it at once (current was none).
  frame_with("bia", VideoSource::camera, 1200);
  EXPECT_EQ(engine_layer("bia", VideoSource::camera), std::optional<uint8_t>(kLayerHigh));
}

TEST_F(VideoTiles, ATileNotDrawnReleasesOnceAndAsksAgainWhenDrawn) {
  open(2);
  frame_with("ana", VideoSource::screen, 300);
  EXPECT_EQ(engine_layer("ana", VideoSource::screen), std::optional<uint8_t>(kLayerMid));
  syncs();
  begin();
  end_frame(engine());  // not drawn this frame
  EXPECT_EQ(engine_layer("ana", VideoSource::screen), std::optional<std::optional<uint8_t>>(std::in_place, std::nullopt));
  EXPECT_EQ(syncs(), 1);
  begin();
  end_frame(engine());
  EXPECT_EQ(syncs(), 0);  // released once
  frame_with("ana", VideoSource::screen, 300);
  EXPECT_EQ(engine_layer("ana", VideoSource::screen), std::optional<uint8_t>(kLayerMid));
  EXPECT_EQ(syncs(), 1);
  // With the release flag every tile wants none.
  release_all_layers();
  frame_with("ana", VideoSource::screen, 300);
  EXPECT_EQ(engine_layer("ana", VideoSource::screen), std::optional<std::optional<uint8_t>>(std::in_place, std::nullopt));
}

TEST_F(VideoTiles, GoingIdleLowersHighAndMidCamerasOnly) {
  open(1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  begin();
  request_tile_layer(engine(), "a", VideoSource::camera, 1200);
  request_tile_layer(engine(), "b", VideoSource::camera, 600);
  request_tile_layer(engine(), "c", VideoSource::camera, 200);
  request_tile_layer(engine(), "s", VideoSource::screen, 800);
  end_frame(engine());
  EXPECT_EQ(syncs(), 4);
  int before = notifies;
  apply_idle(app, 301.5);
  pump();
  EXPECT_EQ(syncs(), 2);
  EXPECT_EQ(engine_layer("a", VideoSource::camera), std::optional<uint8_t>(kLayerLow));
  EXPECT_EQ(engine_layer("b", VideoSource::camera), std::optional<uint8_t>(kLayerLow));
  EXPECT_EQ(engine_layer("s", VideoSource::screen), std::optional<uint8_t>(kLayerHigh));
  EXPECT_TRUE(store().is_idle);
  EXPECT_GT(notifies, before);
  apply_idle(app, 400);  // still idle: no change, no calls
  EXPECT_EQ(syncs(), 0);

  // Outside a room the idle time counts as 0, so the flag clears (the store's and the tiles');
  // NaN and negatives give 0. The recorded idle time is the idle poll's and stays.
  update([](Store& s) {
    s.voice_session.reset();
    s.idle_secs = 1000;
  });
  apply_idle(app, 1000);
  EXPECT_FALSE(store().is_idle);
  EXPECT_EQ(store().idle_secs, 1000u);
  EXPECT_FALSE(with_tile_state([](TileVideoState& s) { return s.idle; }));
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  for (double secs : {700.0, -5.0, 800.0, std::nan("")}) {
    apply_idle(app, secs);
    EXPECT_EQ(store().is_idle, secs > 0) << secs;
  }
}

// The performance report reads the registry of tiles drawn in the last frame.
TEST_F(VideoTiles, TheSamplerSeesTheTilesDrawnAndWhetherOneIsAScreen) {
  const perf::SamplerHooks found = perf::sampler_hooks();
  perf::install_sampler_registries();
  webview::reset_host();
  const perf::SamplerHooks& h = perf::sampler_hooks();
  open(1);
  EXPECT_EQ(h.video_tiles(), 0u);
  begin();
  request_tile_layer(engine(), "ana", VideoSource::camera, 300);
  request_tile_layer(engine(), "bia", VideoSource::screen, 600);
  end_frame(engine());
  EXPECT_EQ(h.video_tiles(), 2u);
  EXPECT_TRUE(h.screen_tile());
  frame_with("ana", VideoSource::camera, 300);  // the screen left the page
  EXPECT_EQ(h.video_tiles(), 1u);
  EXPECT_FALSE(h.screen_tile());
  EXPECT_FALSE(h.app_open());
  perf::sampler_hooks() = found;
}

SharedImage image_of(uint32_t w, uint32_t h, uint64_t id, size_t bytes = SIZE_MAX) {
  auto img = std::make_shared<BgraImage>();
  img->width = w;
  img->height = h;
  img->id = id;
  img->pixels.resize(bytes == SIZE_MAX ? size_t(w) * h * 4 : bytes);
  for (size_t i = 0; i < img->pixels.size(); ++i) img->pixels[i] = uint8_t(i);
  return img;
}

size_t retired_count() {
  return with_tile_state([](TileVideoState& s) { return s.retired.size(); });
}

TEST_F(VideoTiles, FrameImagesReuseRetireAndMirror) {
  open(1);
  auto f1 = image_of(3, 2, 1);
  auto a = video_tile("ana", VideoSource::camera, f1, false);
  auto b = video_tile("ana", VideoSource::camera, f1, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(retired_count(), 0u);
  auto c = video_tile("ana", VideoSource::camera, image_of(3, 2, 2), false);
  EXPECT_NE(a, c);
  EXPECT_EQ(retired_count(), 1u);
  begin();  // the retired one goes; "ana" was drawn, so it stays cached
  EXPECT_EQ(retired_count(), 0u);

  // Mirroring reverses the pixels of each row; alpha comes out opaque.
  auto m = video_tile(kSelfKey, VideoSource::camera, image_of(3, 2, 9), true);
  ASSERT_EQ(m->image.width(), 3);
  QRgb first = m->image.pixel(0, 0), last_src = m->image.pixel(2, 0);
  EXPECT_EQ(qBlue(first), 8);  // byte 8 (pixel 2's blue) is now first
  EXPECT_EQ(qBlue(last_src), 0);
  EXPECT_EQ(qAlpha(first), 255);

  // Zero width with mirroring: not mirrored, nothing to draw but no crash; a short buffer gives
  // a 2 x 2 transparent image.
  auto z = video_tile("z", VideoSource::camera, image_of(0, 4, 1), true);
  ASSERT_TRUE(z);
  auto s = video_tile("s", VideoSource::screen, image_of(4, 4, 1, 60), false);
  EXPECT_EQ(s->image.width(), 2);
  EXPECT_EQ(s->image.height(), 2);
  EXPECT_EQ(qAlpha(s->image.pixel(1, 1)), 0);
}

// A frame larger than its tile is scaled once, when it arrives, to the tile's box in device
// pixels; the next paint of the same frame takes that picture again, and a frame no
// larger than the tile, or one shown with no box, keeps its own size.
TEST_F(VideoTiles, LargeFramesAreScaledOncePerFrameToTheirTile) {
  struct Case {
    uint32_t w, h;
    float scale;
    gui::Size cover;
    int want_w, want_h;
  };
  const Case cases[] = {
      {1280, 720, 1, {320, 200}, 320, 200},  // the box itself, the frame's sides cut
      {1280, 720, 2, {320, 200}, 640, 400},  // device pixels
      {1280, 720, 1, {640, 200}, 640, 200},
      {320, 200, 1, {198, 123}, 198, 123},   // a tile's padding box
      {320, 200, 1, {340, 212.5f}, 320, 200},  // smaller than the box: as it came
      {1280, 720, 1, {}, 1280, 720},            // no box
  };
  uint64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale << " in " << c.cover.width);
    open(c.scale);
    begin();
    auto f = image_of(c.w, c.h, ++id);
    auto a = video_tile("ana", VideoSource::camera, f, false, c.cover);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->image.width(), c.want_w);
    EXPECT_EQ(a->image.height(), c.want_h);
    EXPECT_EQ(qAlpha(a->image.pixel(c.want_w / 2, c.want_h / 2)), 255);
    EXPECT_EQ(video_tile("ana", VideoSource::camera, f, false, c.cover), a);
  }
  // The same frame in a larger box (the tile pinned) is made again for it.
  open(1);
  begin();
  auto f = image_of(1280, 720, ++id);
  auto small = video_tile("ana", VideoSource::camera, f, false, {320, 200});
  auto large = video_tile("ana", VideoSource::camera, f, false, {900, 562.5f});
  EXPECT_NE(small, large);
  EXPECT_EQ(large->image.width(), 900);
  EXPECT_EQ(large->image.height(), 563);
}

// A remote tile drawn once asks the decoders for its frames at its size; the next frame comes
// shrunk from the decoder side and is drawn as it lies, with the pixels the UI would have made.
// The own camera (mirrored) and a tile no longer drawn ask for nothing.
TEST_F(VideoTiles, RemoteFramesArriveShrunkToTheirTile) {
  open(2);
  begin();
  video_tile("ana", VideoSource::camera, image_of(640, 400, 1), false, {160, 100});
  auto f2 = image_of(640, 400, 2);
  prepare_cover("ana", VideoSource::camera, f2);  // what the decoder thread does before publishing
  auto copy = prepared_cover("ana", VideoSource::camera, f2, {320, 200});
  ASSERT_TRUE(copy);
  auto drawn = video_tile("ana", VideoSource::camera, f2, false, {160, 100});
  EXPECT_EQ(drawn->image.constBits(), copy->pixels.data());  // no copy on the UI thread
  auto own = video_tile("bia", VideoSource::camera, f2, false, {160, 100});  // bia has no copy yet
  EXPECT_NE(own->image.constBits(), static_cast<const uchar*>(copy->pixels.data()));
  EXPECT_EQ(drawn->image, own->image);
  EXPECT_EQ(drawn->image.format(), own->image.format());

  video_tile(kSelfKey, VideoSource::camera, f2, true, {160, 100});
  prepare_cover(kSelfKey, VideoSource::camera, f2);
  EXPECT_FALSE(prepared_cover(kSelfKey, VideoSource::camera, f2, {320, 200}));
  begin();  // drawn in the last frame: still wanted
  begin();  // not drawn: the wish goes with the picture
  auto f3 = image_of(640, 400, 3);
  prepare_cover("ana", VideoSource::camera, f3);
  EXPECT_FALSE(prepared_cover("ana", VideoSource::camera, f3, {320, 200}));
}

// Through the fake decoder thread, as the room's pages get their frames.
TEST_F(VideoTiles, TheDecoderThreadPreparesTheTilesCopy) {
  open(1);
  begin();
  const auto& v = engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(v, "ana", VideoSource::camera, 1280, 720, 0x336699, 1));
  video_tile("ana", VideoSource::camera, v.remote_frame("ana", VideoSource::camera), false, {320, 200});
  ASSERT_TRUE(fake::show_remote_frame(v, "ana", VideoSource::camera, 1280, 720, 0x336699, 2));
  auto f = v.remote_frame("ana", VideoSource::camera);
  auto copy = prepared_cover("ana", VideoSource::camera, f, {320, 200});
  ASSERT_TRUE(copy);
  auto drawn = video_tile("ana", VideoSource::camera, f, false, {320, 200});
  EXPECT_EQ(drawn->image.constBits(), copy->pixels.data());
  EXPECT_EQ(drawn->image.pixel(100, 100), qRgb(0x33, 0x66, 0x99));
}

// A frame of another aspect than its tile's box shows its middle, as the picture's cover draws
// it: the copy is the box itself, so the renderer copies it as it lies. The decoder's copy and
// the UI's own are the same pixels.
TEST_F(VideoTiles, AWiderFrameIsCutToItsBoxsMiddle) {
  open(1);
  begin();
  auto banded = [](uint64_t id) {
    auto img = std::make_shared<BgraImage>();
    img->width = 1280, img->height = 720, img->id = id;
    img->pixels.resize(size_t(1280) * 720 * 4);
    for (size_t p = 0; p < size_t(1280) * 720; ++p) {
      const bool side = p % 1280 < 64 || p % 1280 >= 1216;  // outside the 16:10 middle
      const uint8_t bgra[4] = {uint8_t(side ? 0 : 255), 0, uint8_t(side ? 255 : 0), 255};
      std::memcpy(img->pixels.data() + p * 4, bgra, 4);
    }
    return SharedImage(img);
  };
  auto own = video_tile("ana", VideoSource::camera, banded(1), false, {320, 200});
  ASSERT_EQ(own->image.size(), QSize(320, 200));
  auto f2 = banded(2);
  prepare_cover("ana", VideoSource::camera, f2);
  auto drawn = video_tile("ana", VideoSource::camera, f2, false, {320, 200});
  ASSERT_EQ(drawn->image.size(), QSize(320, 200));
  EXPECT_EQ(drawn->image.constBits(), prepared_cover("ana", VideoSource::camera, f2, {320, 200})->pixels.data());
  for (const auto* image : {&own->image, &drawn->image})
    for (int x : {0, 1, 160, 318, 319})
      EXPECT_EQ(image->pixel(x, 100), qRgb(0, 0, 255)) << x;
}

TEST_F(VideoTiles, ImagesNoTileUsedInAFrameAreRetired) {
  open(1);
  video_tile("ana", VideoSource::camera, image_of(2, 2, 1), false);
  video_tile("bia", VideoSource::camera, image_of(2, 2, 1), false);
  begin();
  video_tile("ana", VideoSource::camera, image_of(2, 2, 1), false);  // only ana drawn
  begin();
  EXPECT_EQ(retired_count(), 1u);  // bia's image
  EXPECT_EQ(with_tile_state([](TileVideoState& s) { return s.images.size(); }), 1u);
  begin();
  EXPECT_EQ(with_tile_state([](TileVideoState& s) { return s.images.size(); }), 0u);
}

class VideoPump : public VideoTiles {
 protected:
  gui::Entity<Counter> view = app.new_entity<Counter>();
  int redraws = 0;
  gui::Subscription sub = app.observe(view, [this](gui::App&) { ++redraws; });
  const VideoEngine& video() { return engine().shared()->video; }
  void start_pump() {
    view.update(app, [&](Counter&, gui::Context<Counter>& cx) { voice::ensure_video_ticker(cx, core); });
  }
  int tick() {
    int before = redraws;
    advance(33ms);
    return redraws - before;
  }
  bool running() {
    return voice::video_ticker_running(app);
  }
};

TEST_F(VideoPump, RedrawsOncePerChangeAndOnceAfterAStreamEnds) {
  open(1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  start_pump();
  start_pump();  // once per app
  ASSERT_TRUE(fake::show_remote_frame(video(), "ana", VideoSource::camera, 4, 4, 0xff0000, 1));
  ASSERT_TRUE(fake::show_remote_frame(video(), "bia", VideoSource::camera, 4, 4, 0x00ff00, 1));
  EXPECT_EQ(tick(), 0);  // nobody drew them: nothing tracked
  begin();
  request_tile_layer(engine(), "ana", VideoSource::camera, 200);
  video_tile("ana", VideoSource::camera, video().remote_frame("ana", VideoSource::camera), false);
  request_tile_layer(engine(), "bia", VideoSource::camera, 200);
  video_tile("bia", VideoSource::camera, video().remote_frame("bia", VideoSource::camera), false);
  end_frame(engine());
  EXPECT_EQ(tick(), 0);  // cached sequences match
  ASSERT_TRUE(fake::show_remote_frame(video(), "ana", VideoSource::camera, 4, 4, 0xff0000, 2));
  ASSERT_TRUE(fake::show_remote_frame(video(), "bia", VideoSource::camera, 4, 4, 0x00ff00, 2));
  EXPECT_EQ(tick(), 1);  // two streams moved: one redraw
  EXPECT_EQ(tick(), 1);  // still changed: the tiles have not drawn the new frames

  // The stream stops and its tile is gone: one more frame drops the cache, then quiet.
  video().remove_remote_stream("bia", VideoSource::camera);
  begin();
  request_tile_layer(engine(), "ana", VideoSource::camera, 200);
  video_tile("ana", VideoSource::camera, video().remote_frame("ana", VideoSource::camera), false);
  end_frame(engine());
  EXPECT_EQ(tick(), 1);  // bia's cached image has no frame any more
  begin();  // bia's entry was not used: retired
  request_tile_layer(engine(), "ana", VideoSource::camera, 200);
  video_tile("ana", VideoSource::camera, video().remote_frame("ana", VideoSource::camera), false);
  end_frame(engine());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), 0) << i;
}

TEST_F(VideoPump, APendingLayerRedrawsEveryTickUntilSettled) {
  open(1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  start_pump();
  frame_with("ana", VideoSource::camera, 300);
  frame_with("ana", VideoSource::camera, 1200);  // an upgrade waits
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 1);
  advance(250ms);
  frame_with("ana", VideoSource::camera, 1200);
  EXPECT_EQ(tick(), 0);  // settled; no frame yet and none cached: nothing moved
}

TEST_F(VideoPump, EndsWithoutAVoiceSessionAndStartsAgainAfterARejoin) {
  open(1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  start_pump();
  EXPECT_TRUE(running());
  update([](Store& s) { s.voice_session.reset(); });
  tick();
  EXPECT_FALSE(running());
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  start_pump();
  EXPECT_TRUE(running());
  ASSERT_TRUE(fake::show_remote_frame(video(), "ana", VideoSource::screen, 4, 4, 0xff0000, 7));
  begin();
  request_tile_layer(engine(), "ana", VideoSource::screen, 600);
  end_frame(engine());  // drawn with a layer but no image yet: the first frame redraws
  EXPECT_EQ(tick(), 1);
}

TEST_F(VideoPump, AnOwnCameraRedrawsAtItsFirstPreviewBeforeAnyTileDrewIt) {
  open(1);
  update([](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; });
  start_pump();
  ASSERT_TRUE(video().start_camera("Webcam"));
  update([](Store& s) { s.voice_session->video = true; });
  // The scripted encoder turns the capture's first frame into the preview.
  for (test_support::HangGuard guard; !video().local_frame(VideoSource::camera) && guard;)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(video().local_frame(VideoSource::camera));
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 1);  // until a tile draws it
  begin();
  video_tile(kSelfKey, VideoSource::camera, video().local_frame(VideoSource::camera), true);
  end_frame(engine());
  EXPECT_EQ(tick(), 0);
  ASSERT_TRUE(media.show_local_frame(VideoSource::camera, 320, 180, 200));
  EXPECT_EQ(tick(), 1);  // a new preview
  video().stop_camera();
}

// Each test's app ends with its pump still running: the next app (with no core here, so its
// first step ends it) must start a pump of its own.
TEST(VideoPumpApps, AnAppThatEndedWithItsPumpRunningLeavesTheNextOneItsOwn) {
  for (int round = 0; round < 2; ++round) {
    gui::TestApp t;
    gui::App& app = t.app();
    voice::ensure_video_ticker(app, [](gui::App&, bool) { return true; }, {});
    EXPECT_TRUE(voice::video_ticker_running(app)) << round;
    if (round == 0) continue;  // ends with its pump scheduled
    app.advance_clock(voice::kVideoTick);
    for (int i = 0; i < 5; ++i) app.drain_posted();
    EXPECT_FALSE(voice::video_ticker_running(app)) << "the pump ran its step";
  }
}

}  // namespace
}  // namespace zuna::video
