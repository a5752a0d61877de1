// Framing targets, the active editor, and drags that update the store at once and send once.
#include <gtest/gtest.h>

#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::enquadrar {
namespace {

TEST(Framing, KeysAndTheActiveTarget) {
  // The active target is process-wide state, so the test clears it before and after itself.
  clear_for_tests();
  EXPECT_EQ(crop_key(CommunityCover{"42"}), "capa-42");
  EXPECT_EQ(crop_key(CommunityIcon{""}), "icone-");
  EXPECT_EQ(crop_key(MyPhoto{}), "minha-foto");
  EXPECT_EQ(crop_key(MyCover{}), "minha-capa");
  EXPECT_EQ(crop_key(AppImage{"a7", "capa"}), "app-a7-capa");

  set_active_target(MyPhoto{});
  set_active_target(MyPhoto{});
  EXPECT_FALSE(active_target_key());  // twice: closed
  // Only setting the same target again closes it; setting a different one, as on the next line,
  // replaces it.
  set_active_target(CommunityCover{"1"});
  set_active_target(MyCover{});
  EXPECT_TRUE(is_active_target(MyCover{}));
  EXPECT_FALSE(is_active_target(CommunityCover{"1"}));
  clear_for_tests();
}

TEST(Framing, DragArithmetic) {
  // 1280 x 720 in a 600 x 300 box covers at 600 x 337.5: 150 px to the right is x - 0.25.
  FramingDrag d{MyCover{}, {100, 100}, {1280, 720}, {600, 300}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}};
  // Vertical travel is divided by the covering height, 337.5, not the box's 300: 84.375 px up
  // gives 0.5 + 0.25 = 0.75. Overshoot stops at the edge: 800 px right would be 0.5 - 1.33, so x
  // is 0.
  struct Case {
    gui::Point to;
    float x, y;
  } cases[] = {
      {{250, 100}, 0.25f, 0.5f}, {{900, 100}, 0.0f, 0.5f}, {{-900, 100}, 1.0f, 0.5f}, {{100, 100 - 337.5f / 4}, 0.5f, 0.75f},
  };
  for (const auto& c : cases) {
    Framing f = drag_framing(d, c.to);
    EXPECT_FLOAT_EQ(f.x, c.x);
    EXPECT_FLOAT_EQ(f.y, c.y);
    EXPECT_FLOAT_EQ(f.z, 1);
  }
  d.start.z = 9;  // kept within 1..4
  // The pointer is still at the drag's start point, so only the zoom limit can change the result.
  EXPECT_FLOAT_EQ(drag_framing(d, {100, 100}).z, 4);
  // NaN needs its own handling because its comparisons are false, which can carry it through an
  // ordinary min/max clamp. Here it becomes 0.
  EXPECT_EQ(clamped({NAN, 2, 0}), (Framing{0, 1, 1}));
}

class FramingDragTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    clear_for_tests();
    start();
    app.set_global(CoreHandle{core});
    update([](Store& s) {
      Me me;
      me.id = "u1";
      me.name = "Ana";
      s.me = me;
    });
  }
  // Runs even when a failed ASSERT leaves the test body early, so an unfinished drag does not
  // reach the next test.
  void TearDown() override { clear_for_tests(); }
  // Matches the serialised text, so it relies on the JSON having no space after the colon.
  size_t profile_frames() {
    return size_t(std::count_if(link->sent.begin(), link->sent.end(),
                                [](const std::string& f) { return f.find("\"t\":\"profile\"") != std::string::npos; }));
  }
};

TEST_F(FramingDragTest, EveryMoveUpdatesTheStoreAndOnlyTheReleaseSends) {
  start_drag(MyPhoto{}, {0, 0}, {1280, 720}, {600, 300}, store().my_photo_frame);
  ASSERT_TRUE(drag_move(app, MyPhoto{}, {75, 0}));
  EXPECT_FLOAT_EQ(store().my_photo_frame.x, 0.375f);
  // Each move is measured from the point where the drag began: 0.5 - 150/600 = 0.25. Adding it to
  // the previous move would give 0.125.
  ASSERT_TRUE(drag_move(app, MyPhoto{}, {150, 0}));
  EXPECT_FLOAT_EQ(store().my_photo_frame.x, 0.25f);
  EXPECT_EQ(profile_frames(), 0u);
  EXPECT_FALSE(drag_move(app, MyCover{}, {10, 0}));  // another target's move changes nothing
  finish_drag(app, MyCover{});                      // nor does its release
  EXPECT_TRUE(current_drag());
  finish_drag(app, MyPhoto{});
  EXPECT_EQ(profile_frames(), 1u);
  // The single frame carries the last position, not the intermediate 0.375.
  EXPECT_NE(link->sent.back().find("\"photoFrame\":{\"x\":0.25"), std::string::npos) << link->sent.back();
  EXPECT_FALSE(current_drag());
  EXPECT_FALSE(drag_move(app, MyPhoto{}, {10, 0}));  // the drag is over
}

TEST_F(FramingDragTest, NoSendWithoutMovementOrAfterComingBack) {
  start_drag(MyPhoto{}, {10, 10}, {1280, 720}, {600, 300}, store().my_photo_frame);
  finish_drag(app, MyPhoto{});
  start_drag(MyPhoto{}, {10, 10}, {1280, 720}, {600, 300}, store().my_photo_frame);
  drag_move(app, MyPhoto{}, {60, 10});
  // The pointer is back at its start, so x returns from about 0.417 to 0.5 and the release finds
  // nothing to send.
  drag_move(app, MyPhoto{}, {10, 10});
  finish_drag(app, MyPhoto{});
  EXPECT_EQ(profile_frames(), 0u);
  // The apply with the send flag set sends at once (keys and buttons).
  apply_framing_result(app, MyPhoto{}, {0.5f, 0.5f, 1.5f}, true);
  EXPECT_EQ(profile_frames(), 1u);
  EXPECT_FLOAT_EQ(store().my_photo_frame.z, 1.5f);
}

TEST_F(FramingDragTest, AppImagesGoThroughTheMiniAppHook) {
  std::vector<std::string> seen;
  const auto program = app_media_apply();  // put back below: later tests in this process need it
  // The hook receives the send flag and handles both cases itself. It captures `seen` by
  // reference, so it must not stay installed after this test.
  app_media_apply() = [&](Store&, std::string_view a, std::string_view m, Framing f, bool send) {
    seen.push_back(std::string(a) + "/" + std::string(m) + (send ? " sent " : " local ") + std::to_string(f.x));
  };
  apply_framing_result(app, AppImage{"a7", "capa"}, {0.25f, 0.5f, 1}, false);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "a7/capa local 0.250000");
  app_media_apply() = nullptr;
  apply_framing_result(app, AppImage{"a7", "capa"}, {0.25f, 0.5f, 1}, true);  // no hook: nothing
  EXPECT_EQ(seen.size(), 1u);
  app_media_apply() = program;
}

}  // namespace
}  // namespace zuna::enquadrar
