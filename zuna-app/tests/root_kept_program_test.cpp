// The Shell's root kept past the gates, on the program's own set-up: a change a nested view
// shows (a keystroke in the composer, the call's clock and a level step in a voice room) builds
// a frame that renders no root, and the kept root around the dirty views draws what a full
// build draws; the rail's corner masks follow the rail when it scrolls and the window when it
// resizes; picture in picture keeps its stream while the root is kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/shell/root_renders.hpp"
#include "zuna-app/src/shell/modal.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct RootKept : test::ProgramFixture {
  // The last frame against one built with nothing kept.
  void expect_full_build_draws_the_same(const char* what) {
    win().draw_if_needed();
    const QImage kept = main->frame_image();
    main->set_view_caching(false);
    main->draw();
    EXPECT_EQ(kept, main->frame_image()) << what << ": the kept root drew another frame";
    main->set_view_caching(true);
    main->draw();
  }
  void step(std::chrono::milliseconds d) {
    app.advance_clock(d);
    pump();
    win().draw_if_needed();
  }
  std::string speaker;
  void dismiss_whats_new() {
    if (shows("wn-ok")) win().click("wn-ok");
    advance(400ms);
  }
};

TEST_F(RootKept, ANestedViewsChangeRendersNoRoot) {
  dismiss_whats_new();
  struct Case {
    const char* name;
    std::function<void()> go;      // to the place, settled
    std::function<void()> change;  // what a nested view shows
  } cases[] = {
      {"a keystroke in the composer",
       [&, this] {
         ASSERT_FALSE(open_text_channel().empty());
         win().click("composer-input");
         advance(1200ms);
       },
       [this] {
         win().type("o");
         win().draw_if_needed();
       }},
      {"the call's clock and the levels in a voice room",
       [this] {
         std::string room, community;
         join_fullest_room(room, community);
         // The scripted room's levels stopped, so a full build reads the levels the frame drew.
         demo_media::stop();
         update([](Store& s) {
           s.live.room_bursts.clear();
           s.recent_reactions.clear();
         });
         speaker = {};
         for (const auto& [id, f] : store().room_participants(room))
           if (id != store().my_id() && !f.muted && !f.video) speaker = id;
         ASSERT_FALSE(speaker.empty());
         fake::set_levels(store().engine(), {{speaker, 0.6f, 0.f, true, true}}, 0.f, false);
         advance(1200ms);
         ASSERT_TRUE(shows("vr-time"));
       },
       [this] {
         fake::set_levels(store().engine(), {{speaker, 0.3f, 0.f, true, true}}, 0.f, false);
         for (int i = 0; i < 40; ++i) step(33ms);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.go();
    if (HasFatalFailure()) return;
    const uint64_t roots = shell::root_renders(), f0 = main->frame_count();
    c.change();
    EXPECT_GT(main->frame_count(), f0) << "no frame: the case proves nothing";
    EXPECT_EQ(shell::root_renders(), roots) << "a nested view's change rendered the root";
    expect_full_build_draws_the_same(c.name);
  }
}

// What the root's render serves of the Store, after frames that kept the root: a profile the
// store was waiting for opens its modal, the mini-app's report dialog marks the page covered, a
// pet's prompt opens.
TEST_F(RootKept, TheRootsDutiesRunAfterFramesThatKeptIt) {
  dismiss_whats_new();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<bool()> done;
  } cases[] = {
      {"a profile the store was waiting for",
       [this] { update([](Store& s) { s.view_request = store::ViewRequest{"profile", "u-ana"}; }); },
       [this] { return shell().modal && shell().modal->as<Modal::Profile>(); }},
      {"the mini-app's report dialog",
       [this] {
         apps::apps_view_state().report_target = std::pair(std::string("app-1"), std::string("Quiz"));
         update([](Store&) {});
       },
       [] { return webview::slot_registry().covered; }},
      {"a pet's prompt",
       [this] { update([](Store& s) { s.pet_prompt_shown = true; }); },
       [this] { return shell().modal && shell().modal->as<Modal::PetRescue>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(open_text_channel().empty());
    win().click("composer-input");
    advance(1200ms);
    const uint64_t roots = shell::root_renders();
    win().type("o");
    win().draw_if_needed();
    ASSERT_EQ(shell::root_renders(), roots) << "the root was not kept";
    c.change();
    win().draw_if_needed();
    pump();
    EXPECT_TRUE(c.done());
    update_shell([](Shell& sh, gui::Context<Shell>& cx) {
      sh.modal.reset();
      cx.notify();
    });
    apps::apps_view_state().report_target.reset();
    update([](Store&) {});
    advance(400ms);
  }
}

// A short window, so the rail's list of communities scrolls.
struct ShortRootKept : RootKept {
  ShortRootKept() { size = {1400, 560}; }
};

TEST_F(ShortRootKept, TheRailsMasksFollowTheRailAndTheWindow) {
  dismiss_whats_new();
  win().click("rail-home");
  advance(1200ms);
  const auto first = store().communities.front().id;
  const gui::Bounds before = win().bounds_of("guild-" + first);
  win().move_to("rail-list");
  advance(1200ms);
  main->dispatch_scroll_wheel({win().center_of("rail-list"), {0, 200}, true, {}});
  advance(400ms);
  ASSERT_NE(win().bounds_of("guild-" + first).origin.y, before.origin.y) << "the rail did not scroll";
  expect_full_build_draws_the_same("the rail scrolled");
  main->set_test_size({1200, 700}, main->scale_factor());
  advance(400ms);
  expect_full_build_draws_the_same("the window resized");
}

// Picture in picture over Home and a text channel: its stream's frames reach it, and frames
// that keep the root still ask for the stream's layer and show its picture.
TEST_F(RootKept, PictureInPictureKeepsItsPictureAroundAKeptRoot) {
  std::string room, community;
  join_fullest_room(room, community);
  std::string sharer;
  for (const auto& [id, flags] : store().frames.voice.at(room))
    if (id != store().me->id) sharer = id;
  ASSERT_FALSE(sharer.empty());
  update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
  voice::voice_ui_state().pip_user = sharer;
  dismiss_whats_new();
  win().click("rail-home");
  advance(600ms);
  ASSERT_TRUE(shows("pip"));
  auto& engine = store().engine();
  auto asked = [&] {
    return video::with_tile_state([&](video::TileVideoState& st) {
      return st.layers.contains(video::TileKey{sharer, video::VideoSource::screen});
    });
  };
  const uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(fake::show_remote_frame(engine.shared()->video, sharer, video::VideoSource::screen, 64, 36,
                                        colours[i], uint64_t(i + 1)));
    advance(200ms);
    const gui::Rgba inside = win().pixel(win().bounds_of("pip").center());
    EXPECT_GT(i == 0 ? inside.r : i == 1 ? inside.g : inside.b, 200) << "the window lost the stream";
    EXPECT_TRUE(asked()) << "the stream's layer was let go";
  }
  // Frames that keep the root (keystrokes in a text channel's composer).
  ASSERT_FALSE(open_text_channel().empty());
  ASSERT_TRUE(shows("pip"));
  win().click("composer-input");
  advance(1200ms);
  const uint64_t roots = shell::root_renders(), f0 = main->frame_count();
  for (const char* c : {"o", "i", "!"}) {
    win().type(c);
    for (int i = 0; i < 5; ++i) step(33ms);
  }
  ASSERT_GT(main->frame_count(), f0);
  EXPECT_EQ(shell::root_renders(), roots) << "a keystroke rendered the root";
  EXPECT_TRUE(asked()) << "a frame with the root kept let the stream's layer go";
  EXPECT_GT(win().pixel(win().bounds_of("pip").center()).b, 200) << "a frame with the root kept lost the picture";
}

}  // namespace
}  // namespace zuna
