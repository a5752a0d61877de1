/*
 * Drives the screen share viewer through a window with scripted media and a clock tied to the test
 * app. The fixture starts the core with that engine, joins a voice session, marks screens as
 * watched and draws a host view showing the share of "ana". Tests then move time or click elements
 * by id, and compare the shared voice UI state, the stored preferences, the engine's settings and
 * the messages on the link.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"

namespace zuna::voice {
namespace {

using namespace std::chrono_literals;

struct ViewerHost {
  gui::Entity<Core> core;
  gui::AnyElement render(gui::Window& w, gui::Context<ViewerHost>& cx) {
    // The viewer has to be built between begin_frame and end_frame, so the element is kept in a
    // local and returned only after the frame is closed with the engine.
    video::begin_frame(w);
    auto el = gui::div().size_full().flex().items_center().justify_center()
                  .child(screen_share_viewer(w, cx.app(), core, "ana", 640, 360));
    video::end_frame(core.read(cx.app()).store->engine());
    return el;
  }
};

class Viewer : public test::CoreFixture {
 protected:
  fake::ScriptedMedia media;
  gui::Entity<ViewerHost> host;
  std::optional<gui::TestWindow> w;
  Viewer() {
    // Voice UI and tile state live outside the fixture, so they are reset here and again in the
    // destructor; otherwise one test's waits or watched screens would reach the next.
    reset_voice_ui();
    video::reset_tile_state();
    // Has to be set before start(), which creates the store with these options.
    configure = [this](StoreOptions& o) { o.engine = media.engine_options(std::make_shared<test::AppClock>(app)); };
    start();
    update([](Store& s) {
      s.voice_session = store::VoiceSession{"c1/voz"};
      s.english = false;
    });
    // "ana" is listed twice on purpose: stopping the share must remove both entries and leave
    // "bia".
    with_voice_ui([](VoiceUiState& v) { v.watched_screens = {"bia", "ana", "ana"}; });
    host = app.new_entity<ViewerHost>(ViewerHost{core});
    auto h = host;
    w = t.open_window({800, 500}, [h](gui::Window&, gui::App&) { return gui::AnyView(h); });
    w->draw();
  }
  ~Viewer() override {
    reset_voice_ui();
    video::reset_tile_state();
  }
  const audio::MediaEngine& engine() { return store().engine(); }
  bool has(const std::string& id) { return w->bounds(id).has_value(); }
  void redraw() {
    host.update(app, [](ViewerHost&, gui::Context<ViewerHost>& cx) { cx.notify(); });
    w->draw();
  }
  size_t watch_messages() {
    size_t n = 0;
    for (const auto& m : link->sent) n += m.find("\"t\":\"watch\"") != std::string::npos;
    return n;
  }
};

// The limit is strict: at 6000 ms there is no retry, at 6001 ms there is.
TEST_F(Viewer, WaitsSixSecondsThenOffersARetry) {
  EXPECT_FALSE(has("st-wait-ana"));
  advance(6000ms);
  redraw();
  EXPECT_FALSE(has("st-wait-ana"));  // exactly 6 s: still waiting
  advance(1ms);
  redraw();
  ASSERT_TRUE(has("st-retry-ana"));
  w->click("st-retry-ana");
  // A retry is a watch turned off and then on again, in that order; the reverse would end with the
  // share switched off.
  EXPECT_EQ(watch_messages(), 2u);
  EXPECT_NE(link->sent[link->sent.size() - 2].find("\"on\":false"), std::string::npos);
  EXPECT_NE(link->sent.back().find("\"on\":true"), std::string::npos);
  redraw();
  EXPECT_FALSE(has("st-wait-ana"));  // the count starts again
  // A frame arrives: shown, and the wait entry goes.
  ASSERT_TRUE(fake::show_remote_frame(media.video, "ana", video::VideoSource::screen, 64, 36, 0x3050ff, 1));
  redraw();
  EXPECT_FALSE(with_voice_ui([](VoiceUiState& v) { return v.screen_wait_started.contains("ana"); }));
  EXPECT_EQ(w->pixel(w->center_of("screen-ana")).b, 255);
  auto layers = engine().shared()->video_layers.lock();
  EXPECT_EQ(layers->at({"ana", uint8_t(1)}), std::optional<uint8_t>(video::kLayerHigh));
}

TEST_F(Viewer, StreamVolumeFromTheSlider) {
  auto track = w->bounds_of("st-sl-ana");
  // The control bar shows while the pointer is over the viewer; the knob of a user without an
  // entry sits at two thirds (1.0 of 1.5).
  w->click(gui::Point{track.origin.x + track.size.width - 0.01f, track.center().y});
  EXPECT_NEAR(store().prefs.stream_volumes.at("ana"), 1.5f, 0.01f);
  EXPECT_NEAR(engine().shared()->settings.lock()->stream_volumes.at("ana"), 1.5f, 0.01f);
  w->click(gui::Point{track.origin.x, track.center().y});
  EXPECT_EQ(store().prefs.stream_volumes.at("ana"), 0.f);
  // Halfway along the track would mean 0.75 of 1.5, so a move wrongly taken from 100 below its top
  // would show as a change from 0.
  w->window().dispatch_mouse_move({gui::Point{track.origin.x + track.size.width / 2, track.origin.y + 100},
                                   gui::MouseButton::Left, {}});
  EXPECT_EQ(store().prefs.stream_volumes.at("ana"), 0.f);  // outside the track: unchanged
}

TEST_F(Viewer, StopPipAndFullScreen) {
  w->click("st-pip-ana");
  EXPECT_EQ(with_voice_ui([](VoiceUiState& v) { return v.pip_user; }), std::optional<std::string>("ana"));
  w->click("st-full-ana");
  EXPECT_EQ(with_voice_ui([](VoiceUiState& v) { return v.theater_user; }), std::optional<std::string>("ana"));
  EXPECT_EQ(w->window().state(), gui::WindowState::Fullscreen);
  w->click("st-full-ana");  // already full screen: stays
  EXPECT_EQ(w->window().state(), gui::WindowState::Fullscreen);
  w->click("st-stop-ana");
  EXPECT_EQ(with_voice_ui([](VoiceUiState& v) { return v.watched_screens; }), (std::vector<std::string>{"bia"}));
}

}  // namespace
}  // namespace zuna::voice
