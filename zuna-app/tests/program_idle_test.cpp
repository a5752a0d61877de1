// What the running program costs while nothing happens: the threads it starts before their work
// comes, and the frames a window draws with nothing moving. Both run the program's own set-up.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-app/tests/stored_session.hpp"
#include "zuna-app/tools/demo-media/scripted_room.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-base/tests/thread_names.hpp"

using zuna::test_support::threads_named;

namespace zuna {
namespace {

using namespace std::chrono_literals;

// The account gate (no identity yet): no media engine thread or runtime until a sound starts.
class GateThreads : public test::ProgramFixture {
 protected:
  void SetUp() override {
    identity = false;
    manual_start = true;
  }
};

TEST_F(GateThreads, NoMediaThreadStartsUntilASoundDoes) {
  const int rede_before = threads_named("zuna-rede");
  start();
  ASSERT_FALSE(HasFatalFailure());
  advance(3s);
  const audio::MediaEngine& engine = store().engine();
  EXPECT_FALSE(engine.audio_started());
  EXPECT_FALSE(engine.runtime_started());
  EXPECT_EQ(engine.thread_count(), 0u);
  EXPECT_LE(threads_named("zuna-rede"), rede_before);  // an earlier engine of this process may end

  update([](Store& s) { EXPECT_TRUE(s.play_sfx(7)); });
  EXPECT_TRUE(engine.audio_started());
  // The sound needs no network: the runtime still waits for a call or music.
  EXPECT_FALSE(engine.runtime_started());
}

// The demo session, signed in with the chat open and no call: once it settles, seconds of the
// clock draw no frame unless a shown text changes. Its events are known and one is live, so
// the events clock steps every second; the community's events show "Ao vivo agora", which stays.
class IdleFrames : public test::ProgramFixture {
 protected:
  struct Drawn {
    uint64_t frames = 0, paint_frames = 0;
  };
  // Frames drawn over `d` of the fake clock, stepping as the program would.
  Drawn run(std::chrono::milliseconds d) {
    const uint64_t f0 = main->frame_count(), p0 = main->paint_frame_count();
    for (auto left = d; left.count() > 0; left -= 33ms) {
      app.advance_clock(33ms);
      pump();
      win().draw_if_needed();
    }
    return Drawn{main->frame_count() - f0, main->paint_frame_count() - p0};
  }
};

TEST_F(IdleFrames, NothingMovingDrawsNoFrame) {
  (void)run(2s);
  ASSERT_FALSE(store().known_events.empty());
  const int64_t events_clock = store().events_clock;
  const perf::SamplerRuns sampler = perf::sampler_runs(app);
  const Drawn idle = run(5s);
  EXPECT_NE(store().events_clock, events_clock);  // it stepped, yet nothing was drawn
  EXPECT_EQ(idle.frames, 0u);
  EXPECT_EQ(idle.paint_frames, 0u);
  // The performance sampler ticks on through it (four times a second) and draws nothing.
  EXPECT_GT(sampler.ticks, 0u) << "the set-up started no sampler";
  EXPECT_TRUE(perf::sampler_runs(app).ticking);
  EXPECT_NEAR(double(perf::sampler_runs(app).ticks - sampler.ticks), 20.0, 1.0);

  // A countdown shown (an event 90 s away): the window follows it once a second.
  const int64_t now = store().server_now_ms();
  store::note_event_shown(store(), now + 90'000, now + 3'600'000, now);
  const Drawn counting = run(1100ms);
  EXPECT_GE(counting.frames, 1u);
}

// A voice room with a mini-app open on its stage, everyone quiet: once it settles only the room's
// clock moves (a frame a second, its chip's pixels), so the stage, with the web view's slot that
// reports every frame built, renders and repaints nothing, whatever the sampler's ticks.
class IdleRoomApp : public IdleFrames {
 protected:
  IdleRoomApp() {
    voice::reset_voice_ui();
    video::reset_tile_state();
  }
};

TEST_F(IdleRoomApp, AnOpenAppOnTheStageDrawsNothingOfItsOwn) {
  std::string room, community;
  join_fullest_room(room, community);
  demo_media::stop();
  std::vector<audio::PeerLevel> quiet;
  for (const auto& [id, f] : store().room_participants(room)) quiet.push_back({id, 0.f, 0.f, false, true});
  fake::set_levels(store().engine(), std::move(quiet), 0.f, false);
  update([&](Store& s) {
    s.live.room_bursts.clear();
    s.recent_reactions.clear();
    apps::RoomAppSession r;
    r.session.id = "sess";
    r.session.app = "quiz";
    r.session.ver = "v1";
    r.session.name = "Quiz da sala";
    r.session.by = s.my_id();
    r.session.url = endpoints::apps_origin() + "/a/quiz/v1/index.html";
    r.participants = {s.my_id()};
    r.joined = true;
    r.page = apps::PageStatus::ready;
    s.apps.room_apps[room] = r;
  });
  advance(1500ms);
  ASSERT_TRUE(shows("ra-host"));
  // Past the slot's load grace and the web view helper's start.
  (void)run(7s);
  // The stage is idle only with the app's web view in its slot: without it the stage shows a
  // still notice, and the test would prove nothing of the view's reports.
  const std::string slot = std::string(webview::kRoomSlotPrefix) + room;
  if (!webview::slot_registry().slots.contains(slot)) {
    const auto parent = webview::parent_window_id(*main);
    GTEST_SKIP() << "the app's web view did not open: "
                 << (!parent ? "the window gives the view no X11 parent (" + parent.error() + ")"
                             : std::string("the web view program could not start"));
  }
  ASSERT_TRUE(shows("ra-slot")) << "the stage does not hold the opened web view's slot";
  const gui::Bounds stage = win().bounds_of("ra-host");
  const float scale = main->scale_factor();
  const QRect stage_px(int(stage.origin.x * scale), int(stage.origin.y * scale), int(stage.size.width * scale),
                       int(stage.size.height * scale));
  const apps::RoomAppsRenders renders = apps::room_apps_renders(app);
  const perf::SamplerRuns sampler = perf::sampler_runs(app);
  uint64_t frames = 0, paint_frames = 0;
  for (int i = 0; i < 120; ++i) {  // 4 s
    const uint64_t f0 = main->frame_count(), p0 = main->paint_frame_count();
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
    frames += main->frame_count() - f0;
    paint_frames += main->paint_frame_count() - p0;
    if (main->frame_count() == f0) continue;
    for (const QRect& r : main->last_damage()) EXPECT_FALSE(r.intersects(stage_px)) << "a frame repainted the stage";
  }
  EXPECT_TRUE(webview::slot_registry().slots.contains(slot)) << "the web view closed while the stage was idle";
  // The clock's four seconds, and now and then a late answer of the backend's that moves nothing.
  EXPECT_LE(frames, 6u) << "more than the clock's seconds";
  EXPECT_EQ(paint_frames, 0u);
  EXPECT_EQ(apps::room_apps_renders(app).stage, renders.stage) << "the idle stage rendered";
  // The sampler's sixteen ticks of those four seconds drew none of the frames.
  EXPECT_NEAR(double(perf::sampler_runs(app).ticks - sampler.ticks), 16.0, 1.0);
}

// The connection lost while the program tries again: the title bar's reconnecting pill fades its
// dot by paint frames alone, so its second renders neither the title bar nor the window.
TEST_F(IdleFrames, AReconnectingTitleBarRendersNothingForItsFade) {
  (void)run(2s);
  server->set_switches({.stall_handshake = true});
  server->drop_gateway();
  ASSERT_TRUE(wait_until([&] { return store().gateway_state != GatewayState::ready; }));
  (void)run(3s);  // the pill shows once the connection has been down 2 s
  ASSERT_TRUE(win().bounds("tb-reconnecting").has_value());
  const uint64_t bar = shell().regions->title_bar.peek().renders();
  const Drawn fading = run(2s);
  EXPECT_EQ(shell().regions->title_bar.peek().renders(), bar) << "the fade rendered the title bar";
  EXPECT_GE(fading.paint_frames, 40u) << "the dot missed steps";
  EXPECT_LE(fading.frames, 2u) << "the fade built frames";
}

// The account gate while the stored session is checked (the server's answer held back): the
// status line's dot fades by paint frames alone, and the gate renders no frame for it.
class CheckingGate : public IdleFrames {
 protected:
  void SetUp() override {
    // The demo's refresh token, but no wait for a welcome that only the check's answer brings.
    signed_in = false;
    test::write_stored_session(dir);
    serve = [](fake::FakeBackend& b) {
      fake::HttpReply held = fake::HttpReply::empty(503);
      held.delay = std::chrono::seconds(20);
      b.route("POST", "/api/zuna/token", {held});
    };
    manual_start = true;
  }
};

TEST_F(CheckingGate, TheStatusDotFadesWithoutRendering) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  (void)run(25s);  // the entrances over, and the portrait behind settled from its slow zoom
  ASSERT_TRUE(win().bounds("chk-status").has_value()) << "the session is not being checked";
  const Drawn fading = run(2s);
  EXPECT_GE(fading.paint_frames, 40u) << "the dot missed steps";
  EXPECT_LE(fading.frames, 2u) << "the fade rendered the gate";
}

// Quitting while the check hangs: its transfer ends with the runtime, so the program stops
// within its 2 s bound and finishes every task. A transfer left waiting on the silent server
// held the stop for the whole bound, then kept the tasks awaiting it, and the store, the
// updater and the runtime they hold, alive for good.
TEST_F(CheckingGate, QuittingWhileTheCheckHangsStopsWithinTheBound) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  auto asked = [&] {
    for (const auto& r : server->requests())
      if (r.target == "/api/zuna/token") return true;
    return false;
  };
  ASSERT_TRUE(wait_until(asked)) << "the session check never went out";
  ASSERT_TRUE(win().bounds("chk-status").has_value()) << "the session is not being checked";
  // True only when every runtime thread ended in time and the tasks were run to their end.
  EXPECT_TRUE(stop(std::chrono::seconds(2))) << "the held transfer outlived the stop";
}

TEST(EventsClock, WhenAShownStatusChanges) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kByText = -1;
  struct Case {
    int64_t start, end, now, want;
  } cases[] = {
      {10'000, 20'000, 25'000, kMax},            // ended: never again
      {10'000, 20'000, 10'000, 20'000},          // live: at its end
      {10'500, 99'000, 0, 501},                  // "00:10" under 10 minutes: just past the second
      {10'000, 99'000, 0, 1},                    // on a whole second: the instant after
      {500, 99'000, 0, 500},                     // "00:00": live at the start
      {3'600'000, 9'999'999, 0, 1},              // "1 h" -> "60 min"
      {3'630'000, 9'999'999, 0, 30'001},         // "1 h": just past the whole minute
      {1'830'000, 9'999'999, 0, 30'000},         // "31 min" -> "30 min", on the minute
      {1'800'000, 9'999'999, 0, 60'000},         // "30 min" on the minute: the next one
      {600'000, 9'999'999, 0, 1},                // "10 min" -> "09:59"
      // Dates: when they turn "tomorrow", lose their year or come under a day, by local time
      // (so by the texts alone).
      {86'400'000 * 3 + 5, kMax, 0, kByText},
      {86'400'000LL * 400, kMax, 0, kByText},
      {86'400'000 + 7, kMax, 0, kByText},
  };
  for (const auto& c : cases) {
    const int64_t at = store::event_status_changes_at(c.start, c.end, c.now);
    if (c.want != kByText) { EXPECT_EQ(at, c.want) << c.start << " " << c.now; }
    // The text reads the same until that instant and differently from it: a wake before it
    // finds nothing changed, and views that follow the text by a digest note nothing again.
    if (at == kMax) continue;
    auto text = [&](int64_t t) { return texts::event_status(c.start, c.end, t, texts::lang_of(true)); };
    EXPECT_GT(at, c.now) << c.start;
    EXPECT_EQ(text(at - 1), text(c.now)) << c.start << " " << c.now;
    EXPECT_NE(text(at), text(c.now)) << c.start << " " << c.now;
  }
}

// What views showed belongs to the store they read: a store made again where a destroyed one
// lay (the allocator hands the place back within a few tries) owes no redraw for the old one's
// countdown.
TEST(EventsClock, AShownTextGoesWithItsStore) {
  auto runtime = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "ec"});
  std::set<const Store*> places;
  bool again = false;
  for (int i = 0; i < 12; ++i) {
    auto [s, rx] = Store::create(runtime, {});
    const bool same_place = !places.insert(s.get()).second;
    again |= same_place;
    const int64_t now = s->server_now_ms();
    EXPECT_FALSE(store::next_events_redraw(*s)) << (same_place ? "made in a destroyed store's place" : "made");
    EXPECT_FALSE(store::take_events_redraw(*s, now + 120'000));
    ASSERT_TRUE(store::note_event_shown(*s, now + 90'000, now + 3'600'000, now));
  }
  if (!again) GTEST_SKIP() << "no store was made in a destroyed one's place: the checks proved little";
  runtime->shutdown(std::chrono::seconds(5));
}

}  // namespace
}  // namespace zuna
