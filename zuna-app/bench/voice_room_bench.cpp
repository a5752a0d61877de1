// The voice room page in the normal shell at 1400 x 900 with 25 people: 6 speaking with moving
// levels (their rings), 4 on camera with a new frame every frame. Camera frames are 320 x 200 in
// the room case (target under 16 ms per frame with the raster renderer) and 1280 x 720 in the
// grid case; the frame pushes themselves (decoded on the fake media's threads) are not timed.
//
// Where a room frame goes (callgrind, `--toggle-collect='*one_room_frame*'`): the frosted tiles
// whose backdrop a neighbour's moving glow reaches blur again (about twelve a frame), the six
// glows, the four camera pictures and layout. Opaque pictures are row copies, a glow is one
// picture made from the distance to its tile, and a re-blur shrinks and grows by block means.
// Damage over half the window repaints all of it (six glows cover about 60 % of the room in
// apart areas); keeping up to three quarters in its rectangles measured about 1 ms (5 %) less.
// Merged tree at load 1 (medians of 3, two runs): 20.3-21.5 ms wall, 19.2-20.1 ms CPU.
// Then: blends that keep an opaque page opaque (every frosted copy had counted as translucent
// and was blended pixel by pixel), backdrops blurred with their edges extended and grown over
// the box alone, glow pictures computed at their corners only, translucent fills and pictures
// blended four pixels at a time (callgrind 131 M -> 84 M instructions a frame after warm-up, for
// these four), and pictures off the pixel grid (the centred grid's tiles sit at half pixels:
// cameras and avatars went through Qt's scaled draw under a clip path every frame) drawn once
// into a copy.
// Alternating old and new at load 7-10 (medians of 3): 17.1-18.4 -> 10.6-11.4 ms wall; merged
// tree at load 14-17: 12.0-12.4 ms wall, 11.2 ms CPU.
// Then: each tile a view of its own (the still tiles are kept: a frame renders the speakers'
// and the cameras' tiles alone) and each camera frame scaled once to its tile when it arrives.
// Then: glows follow the level in sixteenths and tiles at the same fraction of a pixel share the
// picture (the six speakers' glows are kept pictures after the first frames, not six new ones a
// frame), and the blur's passes run four pixels at a time (a tile's shrunk backdrop, 60 x 42:
// 98-114 -> 32-34 us at -O3, the same pixels).
// Then: camera frames larger than their tile are shrunk to it by the decoder thread that
// publishes them (the fake media's, here, inside the untimed push), so a frame takes the copy
// as it lies; only a frame that comes without one is shrunk on the UI thread.
// Then: masked pictures (backdrops' copies, cameras, avatars) take their edges' coverage from a
// kept mask, the damage merge reckons each pair once, a shrunk blur grows its rows four pixels
// at a time: callgrind 31.1 -> 26.4 M instructions a room frame, 31.9 -> 25.8 M an HD one.
// Then: a camera's copy is the tile's padding box itself and is copied at the nearest whole
// pixel, not redrawn at its half-pixel place by Qt's smooth draw (on its pool threads) per frame.
// Then: a speaker's level border is a ring over its frosted layer, not the tile's own border
// under it, so a level step keeps the tile's blur (callgrind 21.7 -> 20.6 M a room frame).
// Then: a neighbour's glow or camera reaching into a frosted tile's pad repaints the change and
// the band of the tile within the blur's reach of it, not the tile's whole source (the kept
// source is brought up to date from the pass's own pixels); see zuna-app/bench/README.md.
// Then: a pass leaves unpainted what a later opaque primitive covers whole (the clear and the
// shell's fill under the room's backdrop picture, a camera tile's fill, glow and backdrop under
// its camera), unless a blur between them reads it; a re-blur grows its pixels straight into
// the kept piece. A steady frame is one pass of about 400,000 px (the changes' union is about
// 310,000; kept apart, the passes cost more than the area they spare).
// Then: a room app's stage and the apps panel are views following digests, no longer reading the
// Shell the video pump notifies per camera frame (`CameraStepShown/6`: 1.85 -> 1.2 ms, room page
// renders 1 -> 0.006 a step); the chips' ticking times keep their width, so the header beside
// them stays and the page is kept around the chips and the focus countdown (`IdleSecond/2`:
// 4.8-5.2 -> 1.65-1.95 ms, room renders 1.4 -> 0 a second). Alternating runs, load about 4.
#include <cmath>
#include <string>

#include "gui/src/layout.hpp"
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/tile_view.hpp"
#include "zuna-app/tools/page-shots/demo_voice.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/store.hpp"
#include "tools/fake-media/src/fake_media.hpp"

namespace zuna {
namespace {

const char* kCameras[] = {"u-001", "u-004", "u-p10", "u-p11"};

std::unique_ptr<demo::Demo> room_of_25() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  voice::reset_voice_ui();
  video::reset_tile_state();
  auto d = std::make_unique<demo::Demo>();
  demo::enter_room_of_six(*d);
  const std::string room = demo::voice_room(*d);
  d->update([&](Store& s) {
    auto& people = s.frames.voice[room];
    for (int i = 0; people.size() < 25; ++i) {
      records::VoiceFlags f{};
      f.at = 10 + i;
      f.video = i == 10 || i == 11;
      people["u-p" + std::to_string(i)] = f;
    }
  });
  d->advance(std::chrono::milliseconds(1500));
  return d;
}

// Six speakers whose levels move with the frame number, in the engine's snapshot.
void set_speaker_levels(demo::Demo& d, int frame) {
  std::vector<audio::PeerLevel> peers;
  const char* speakers[] = {"u-001", "u-p1", "u-p2", "u-p3", "u-p4", "u-p5"};
  for (int k = 0; k < 6; ++k)
    peers.push_back({speakers[k], 0.3f + 0.3f * std::sin(float(frame + 7 * k) * 0.4f), 0, true, true});
  fake::set_levels(d.store().engine(), std::move(peers), 0.5f, true);
}

// The levels moved, and Core notified at once (not through the media poll).
void move_levels(demo::Demo& d, int frame) {
  set_speaker_levels(d, frame);
  d.core.update(d.app, [](Core& k, gui::Context<Core>& cx) {
    k.media = k.store->engine().snapshot();
    cx.notify();
  });
}

// Out of line, so callgrind can count the frames alone (`--toggle-collect='*one_room_frame*'`).
[[gnu::noinline]] void one_room_frame(demo::Demo& d, int frame) {
  move_levels(d, frame);
  d.pump();
  d.window->draw();
}

void room_frames(benchmark::State& state, uint16_t w, uint16_t h, double target_ms) {
  auto d = room_of_25();
  const auto& video = d->store().engine().shared()->video;
  uint64_t id = 2;
  int frame = 0;
  // The first frames pay for the room's caches (every tile's blur, the glows): warm up outside
  // `one_room_frame`, so counting that function counts steady frames.
  for (; frame < 12; ++frame) {
    for (const char* user : kCameras)
      fake::show_remote_frame(video, user, video::VideoSource::camera, w, h, 0x204060 + uint32_t(id % 64) * 0x010101, id);
    ++id;
    move_levels(*d, frame);
    d->pump();
    d->window->draw();
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* user : kCameras)
      fake::show_remote_frame(video, user, video::VideoSource::camera, w, h, 0x204060 + uint32_t(id % 64) * 0x010101, id);
    ++id;
    state.ResumeTiming();
    one_room_frame(*d, frame++);
  }
  if (target_ms > 0) state.counters["target_ms"] = target_ms;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}

// The cameras' first frames shown and held; with `no_focus`, the room's focus session gone, so
// the call's clock is the only text that moves.
void hold_still(demo::Demo& d, bool no_focus) {
  if (no_focus)
    d.update([&](Store& s) {
      auto& st = s.frames.rooms[demo::voice_room(d)];
      if (st.is_object()) st.as_object().erase("focus");
    });
  const auto& video = d.store().engine().shared()->video;
  for (const char* user : kCameras)
    fake::show_remote_frame(video, user, video::VideoSource::camera, 320, 200, 0x204060, 1);
}

// One idle second of the room: nobody speaks and the cameras hold their last frame, so the call's
// clock is the only thing that moves (`--toggle-collect='*one_idle_second*'`: the second's frames).
[[gnu::noinline]] uint64_t one_idle_second(demo::Demo& d) {
  const uint64_t frames = d.window->window().frame_count();
  for (int step = 0; step < 30; ++step) {
    d.app.advance_clock(std::chrono::microseconds(33'334));
    d.pump();
    d.window->draw_if_needed();
  }
  return d.window->window().frame_count() - frames;
}

// Arg 0: the call's clock alone; 1: with the room's focus countdown too (a second text that steps
// at its own instant in each second); 2: the countdown with the focus panel open (its countdown
// and track).
void BM_VoiceRoomIdleSecond(benchmark::State& state) {
  auto d = room_of_25();
  if (state.range(0) == 2) {
    voice::with_voice_ui([](voice::VoiceUiState& v) {
      v.side_panel_open = true;
      v.side_panel_tab = voice::SidePanelTab::focus;
    });
    d->core.update(d->app, [](Core&, gui::Context<Core>& cx) { cx.notify(); });
  }
  hold_still(*d, state.range(0) == 0);
  d->advance(std::chrono::milliseconds(3000));
  uint64_t frames = 0, seconds = 0;
  const uint64_t pages = voice::room_view_renders(d->app).page;
  const uint64_t passes = gui::LayoutEngine::uncached_passes();
  for (auto _ : state) {
    frames += one_idle_second(*d);
    ++seconds;
  }
  state.counters["frames_per_second"] = seconds ? double(frames) / double(seconds) : 0;
  // Measuring passes the layout's memo could not answer, per frame.
  state.counters["layout_misses_per_frame"] =
      frames ? double(gui::LayoutEngine::uncached_passes() - passes) / double(frames) : 0;
  state.counters["room_renders_per_second"] =
      seconds ? double(voice::room_view_renders(d->app).page - pages) / double(seconds) : 0;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}
BENCHMARK(BM_VoiceRoomIdleSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One second of the room's call clock at once: the timer's text steps and the frame it asks for
// is drawn (`--toggle-collect='*one_clock_frame*'`). Nothing else moves, so the frame should cost
// the chip that changed, not the room.
[[gnu::noinline]] uint64_t one_clock_frame(demo::Demo& d) {
  const uint64_t frames = d.window->window().frame_count();
  d.app.advance_clock(std::chrono::seconds(1));
  d.pump();
  d.window->draw_if_needed();
  return d.window->window().frame_count() - frames;
}

// The room of `BM_VoiceRoomFrame` (25 people, 6 speaking, 4 cameras) with its levels and cameras
// still: a frame per iteration where the call timer alone moved. `tip`: the pointer resting on
// the Leave button, whose tooltip is laid out each frame in an engine of its own.
void run_clock_frames(benchmark::State& state, bool tip) {
  auto d = room_of_25();
  hold_still(*d, true);
  for (int frame = 0; frame < 12; ++frame) move_levels(*d, frame);
  d->advance(std::chrono::milliseconds(3000));
  if (tip) {
    d->window->move_to("vr-leave");
    d->advance(std::chrono::milliseconds(1000));
    if (!d->window->window().tooltip_visible()) state.SkipWithError("the Leave button's tooltip did not show");
  }
  for (int i = 0; i < 4; ++i) one_clock_frame(*d);
  uint64_t frames = 0, steps = 0, kept = 0, around = 0;
  const uint64_t pages = voice::room_view_renders(d->app).page;
  const uint64_t tiles = voice::tile_view_renders(d->app);
  const uint64_t passes = gui::LayoutEngine::uncached_passes();
  for (auto _ : state) {
    frames += one_clock_frame(*d);
    kept += d->window->window().kept_view_count();
    around += d->window->window().kept_around_count();
    ++steps;
  }
  // Views taken over whole and views kept around their dirty nested ones, in the last frame of a step.
  state.counters["kept_views"] = steps ? double(kept) / double(steps) : 0;
  state.counters["kept_around"] = steps ? double(around) / double(steps) : 0;
  state.counters["frames_per_step"] = steps ? double(frames) / double(steps) : 0;
  state.counters["layout_misses_per_frame"] =
      frames ? double(gui::LayoutEngine::uncached_passes() - passes) / double(frames) : 0;
  state.counters["room_renders_per_step"] =
      steps ? double(voice::room_view_renders(d->app).page - pages) / double(steps) : 0;
  state.counters["tile_renders_per_step"] =
      steps ? double(voice::tile_view_renders(d->app) - tiles) / double(steps) : 0;
  state.counters["target_ms"] = 1;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}
void BM_VoiceRoomClockFrame(benchmark::State& state) { run_clock_frames(state, false); }
BENCHMARK(BM_VoiceRoomClockFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
void BM_VoiceRoomClockFrameTooltip(benchmark::State& state) { run_clock_frames(state, true); }
BENCHMARK(BM_VoiceRoomClockFrameTooltip)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One 33 ms step of the room with the four cameras sending a new frame and nobody's level
// moving: the video pump's tick notifies the Shell and the cameras' tiles take their pictures
// (`--toggle-collect='*one_camera_step*'`).
[[gnu::noinline]] void one_camera_step(demo::Demo& d) {
  d.app.advance_clock(std::chrono::microseconds(33'334));
  d.pump();
  d.window->draw_if_needed();
}

// The four cameras' frames pushed, settled, then one `one_camera_step` per iteration (the new
// frames pushed outside the timing); `screen`: a watched screen's frame pushed with them.
void run_camera_steps(benchmark::State& state, std::unique_ptr<demo::Demo>& d, const std::string& screen = {}) {
  const auto& video = d->store().engine().shared()->video;
  uint64_t id = 2;
  auto push = [&] {
    for (const char* user : kCameras)
      fake::show_remote_frame(video, user, video::VideoSource::camera, 320, 200, 0x204060 + uint32_t(id % 64) * 0x010101, id);
    if (!screen.empty())
      fake::show_remote_frame(video, screen, video::VideoSource::screen, 1280, 720, 0x305070 + uint32_t(id % 64) * 0x010101, id);
    ++id;
  };
  push();
  d->advance(std::chrono::milliseconds(3000));
  for (int i = 0; i < 12; ++i) {
    push();
    d->app.advance_clock(std::chrono::microseconds(33'334));
    d->pump();
    d->window->draw_if_needed();
  }
  const uint64_t frames = d->window->window().frame_count();
  const uint64_t pages = voice::room_view_renders(d->app).page;
  const uint64_t app_views = apps::room_apps_renders(d->app).stage + apps::room_apps_renders(d->app).panel;
  uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    push();
    state.ResumeTiming();
    one_camera_step(*d);
    ++steps;
  }
  state.counters["frames_per_step"] = steps ? double(d->window->window().frame_count() - frames) / double(steps) : 0;
  state.counters["room_renders_per_step"] = steps ? double(voice::room_view_renders(d->app).page - pages) / double(steps) : 0;
  state.counters["app_renders_per_step"] =
      steps ? double(apps::room_apps_renders(d->app).stage + apps::room_apps_renders(d->app).panel - app_views) / double(steps)
            : 0;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}

void BM_VoiceRoomCameraStep(benchmark::State& state) {
  auto d = room_of_25();
  run_camera_steps(state, d);
}
BENCHMARK(BM_VoiceRoomCameraStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The camera step with something more shown: arg 1 the soundboard panel open, 2 a screen shared by
// someone else and watched (its picture still; the cameras' move), 3 the more menu open, 4 the
// watched screen with a new frame each step too, 5 the focus panel with a running session, 6 a
// room app running (its stage, not joined) with the apps panel open beside it. Its
// steps are `one_camera_step`'s (the two bodies fold into one: toggle `'*one_camera_step*'`).
void BM_VoiceRoomCameraStepShown(benchmark::State& state) {
  auto d = room_of_25();
  const auto& video = d->store().engine().shared()->video;
  const std::string room = demo::voice_room(*d);
  const std::string sharer = "u-p12";
  const bool screen = state.range(0) == 2 || state.range(0) == 4;
  if (screen) {
    d->update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
    fake::show_remote_frame(video, sharer, video::VideoSource::screen, 1280, 720, 0x305070, 1);
  }
  voice::with_voice_ui([&](voice::VoiceUiState& v) {
    if (state.range(0) == 1) {
      v.side_panel_open = true;
      v.side_panel_tab = voice::SidePanelTab::soundboard;
    }
    if (screen) v.watched_screens = {sharer};
    if (state.range(0) == 3) v.more_menu_open = true;
    if (state.range(0) == 5) {
      v.side_panel_open = true;
      v.side_panel_tab = voice::SidePanelTab::focus;
    }
  });
  if (state.range(0) == 5)
    d->update([&](Store& s) {
      s.frames.rooms[room] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 60000) +
                                                R"(,"minutes":25}})");
    });
  if (state.range(0) == 6) {
    d->update([&](Store& s) {
      auto& r = s.apps.room_apps[room];
      r.session.id = "sess";
      r.session.app = "quiz";
      r.session.ver = "v1";
      r.session.name = "Quiz";
      r.session.by = "u-001";
      r.session.url = endpoints::apps_origin() + "/a/quiz/v1/index.html";
      r.participants = {"u-001"};
    });
    d->shell.update(d->app, [](Shell& sh, gui::Context<Shell>& cx) {
      sh.apps_ui.panel_open = voice::apps_ui().apps_panel_open = true;
      cx.notify();
    });
  }
  d->core.update(d->app, [](Core&, gui::Context<Core>& cx) { cx.notify(); });
  run_camera_steps(state, d, state.range(0) == 4 ? sharer : std::string());
}
BENCHMARK(BM_VoiceRoomCameraStepShown)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One change of the Store the room does not show (a message in another channel, notified as
// any store change is), drawn (`--toggle-collect='*one_change_elsewhere*'`).
[[gnu::noinline]] void one_change_elsewhere(demo::Demo& d, const std::string& channel, int n) {
  d.update([&](Store& s) {
    records::Msg m;
    m.id = "bench-" + std::to_string(n);
    m.author = "u-001";
    m.text = "em outro canal";
    m.at = s.server_now_ms();
    s.messages[channel].push_back(std::move(m));
  });
  d.pump();
  d.window->draw_if_needed();
}

void BM_VoiceRoomStoreChangeElsewhere(benchmark::State& state) {
  auto d = room_of_25();
  const std::string room = demo::voice_room(*d);
  std::string elsewhere;
  for (const auto& c : d->store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.id != room && elsewhere.empty()) elsewhere = ch.id;
  d->advance(std::chrono::milliseconds(3000));
  int n = 0;
  for (; n < 12; ++n) one_change_elsewhere(*d, elsewhere, n);
  const uint64_t pages = voice::room_view_renders(d->app).page, chips = voice::room_view_renders(d->app).chips;
  uint64_t steps = 0;
  for (auto _ : state) {
    one_change_elsewhere(*d, elsewhere, n++);
    ++steps;
  }
  state.counters["room_renders_per_step"] = steps ? double(voice::room_view_renders(d->app).page - pages) / double(steps) : 0;
  state.counters["chips_renders_per_step"] = steps ? double(voice::room_view_renders(d->app).chips - chips) / double(steps) : 0;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}
BENCHMARK(BM_VoiceRoomStoreChangeElsewhere)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A level step with a part of the room open over the grid: arg 0 the theater (a watched screen
// over the whole page), 1 the more menu, 2 the radio panel. The speakers' tiles render; the page
// should not (`--toggle-collect='*one_level_step*'`).
[[gnu::noinline]] void one_level_step(demo::Demo& d, int frame) {
  move_levels(d, frame);
  d.pump();
  d.window->draw_if_needed();
}

void BM_VoiceRoomLevelWithPartOpen(benchmark::State& state) {
  auto d = room_of_25();
  const std::string room = demo::voice_room(*d);
  const std::string sharer = "u-p12";
  if (state.range(0) == 0) {
    d->update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
    fake::show_remote_frame(d->store().engine().shared()->video, sharer, video::VideoSource::screen, 1280, 720, 0x305070, 1);
  }
  voice::with_voice_ui([&](voice::VoiceUiState& v) {
    if (state.range(0) == 0) {
      v.watched_screens = {sharer};
      v.theater_user = sharer;
    }
    if (state.range(0) == 1) v.more_menu_open = true;
    if (state.range(0) == 2) {
      v.side_panel_open = true;
      v.side_panel_tab = voice::SidePanelTab::radio;
    }
  });
  d->core.update(d->app, [](Core&, gui::Context<Core>& cx) { cx.notify(); });
  d->advance(std::chrono::milliseconds(1500));
  int frame = 0;
  for (; frame < 12; ++frame) one_level_step(*d, frame);
  const uint64_t pages = voice::room_view_renders(d->app).page;
  uint64_t steps = 0;
  for (auto _ : state) {
    one_level_step(*d, frame++);
    ++steps;
  }
  state.counters["room_renders_per_step"] = steps ? double(voice::room_view_renders(d->app).page - pages) / double(steps) : 0;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}
BENCHMARK(BM_VoiceRoomLevelWithPartOpen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A level step as the program's media poll brings it (the engine's new snapshot, then the
// poll's notify of Core at its 33 ms step): arg 0 nothing open over the grid, 1 the poll
// composer open. The speakers' tiles render; the page should not
// (`--toggle-collect='*one_polled_level_step*'`).
[[gnu::noinline]] void one_polled_level_step(demo::Demo& d, int frame) {
  set_speaker_levels(d, frame);
  d.app.advance_clock(kMediaPollStep);
  d.pump();
  d.window->draw_if_needed();
}

void BM_VoiceRoomPolledLevelStep(benchmark::State& state) {
  auto d = room_of_25();
  if (state.range(0) == 1) d->update([](Store& s) { s.live.poll_composer_open = true; });
  d->advance(std::chrono::milliseconds(1500));
  int frame = 0;
  for (; frame < 12; ++frame) one_polled_level_step(*d, frame);
  const uint64_t pages = voice::room_view_renders(d->app).page, walks = voice::room_view_renders(d->app).store_walks;
  uint64_t steps = 0;
  for (auto _ : state) {
    one_polled_level_step(*d, frame++);
    ++steps;
  }
  state.counters["room_renders_per_step"] = steps ? double(voice::room_view_renders(d->app).page - pages) / double(steps) : 0;
  // Walks of what the page shows of the Store: a step that moved only the levels takes none.
  state.counters["store_walks_per_step"] =
      steps ? double(voice::room_view_renders(d->app).store_walks - walks) / double(steps) : 0;
  d.reset();
  voice::reset_voice_ui();
  video::reset_tile_state();
}
BENCHMARK(BM_VoiceRoomPolledLevelStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_VoiceRoomFrame(benchmark::State& state) { room_frames(state, 320, 200, 16); }
BENCHMARK(BM_VoiceRoomFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VoiceGridHdFrame(benchmark::State& state) { room_frames(state, 1280, 720, 0); }
BENCHMARK(BM_VoiceGridHdFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
