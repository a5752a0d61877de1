// The account entry page in the running program (the set-up `main` runs, the demo session on the
// loopback backend) for a person who has not signed in: its portrait and its drag strip.
#include <gtest/gtest.h>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/portrait.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// No stored session, and a Tavro server that offers the device sign-in: the sign-in page.
class SignedOutProgram : public test::ProgramFixture {
 protected:
  void SetUp() override {
    signed_in = false;
    serve = [](fake::FakeBackend& b) { b.route("GET", "/api/zuna/device/code", {fake::HttpReply::empty(405)}); };
    size = {1200, 800};
    ProgramFixture::SetUp();
  }
};

// The onboarding portrait fills the page and settles from 112 % to 102 % of it over 24 s, centred;
// its large photo is asked for under the key the onboarding uses.
TEST_F(SignedOutProgram, TheEntryPageDrawsTheSettlingPortrait) {
  ASSERT_TRUE(shows("acc-copy-signin"));
  ASSERT_TRUE(shows("acc-kb"));
  const gui::Bounds page = win().bounds_of("acc-onboard");
  auto scale_and_centre = [&] {
    const gui::Bounds b = win().bounds_of("acc-kb");
    EXPECT_NEAR(b.center().x, page.center().x, 0.5f);
    EXPECT_NEAR(b.center().y, page.center().y, 0.5f);
    EXPECT_NEAR(b.size.height / page.size.height, b.size.width / page.size.width, 0.001f);
    return b.size.width / page.size.width;
  };
  const float early = scale_and_centre();
  EXPECT_GT(early, 1.10f);
  EXPECT_LE(early, 1.12f);
  // Drawn as the embedded portrait while the large one is not in.
  const gui::Bounds kb = win().bounds_of("acc-kb");
  auto embedded = main->asset_image("photos/portrait-green-dark.jpg");
  ASSERT_TRUE(embedded);
  bool drawn = false;
  for (const auto& p : main->scene().primitives())
    if (const auto* i = std::get_if<gui::ImagePrim>(&p); i && i->image == embedded) drawn |= i->bounds == kb;
  EXPECT_TRUE(drawn) << "the embedded portrait is not what acc-kb shows";
  images::Cache* cache = shell().root.avatar_cache.cache.get();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->get(shell::large_portrait_key(shell::large_portrait_url())))
      << "the large portrait was never asked for";

  app.advance_clock(24s);
  pump();
  win().draw();
  EXPECT_NEAR(scale_and_centre(), 1.02f, 0.001f);
}

// A left press on the strip along the top asks the window system to move the window; a press
// below it, or with another button, does not.
TEST_F(SignedOutProgram, TheEntryPagesDragStripMovesTheWindow) {
  ASSERT_TRUE(shows("acc-drag"));
  const gui::Bounds strip = win().bounds_of("acc-drag");
  EXPECT_FLOAT_EQ(strip.origin.y, 0);
  EXPECT_FLOAT_EQ(strip.size.height, 44);
  EXPECT_FLOAT_EQ(strip.size.width, win().bounds_of("acc-onboard").size.width);
  const uint32_t before = main->system_moves();
  const gui::Point p{strip.left() + 200, 8};
  win().mouse_down(p, gui::MouseButton::Right);
  win().mouse_up(p, gui::MouseButton::Right);
  EXPECT_EQ(main->system_moves(), before);
  win().mouse_down({p.x, strip.bottom() + 10});
  win().mouse_up({p.x, strip.bottom() + 10});
  EXPECT_EQ(main->system_moves(), before);
  win().mouse_down(p);
  EXPECT_EQ(main->system_moves(), before + 1);
  win().mouse_up(p);
}

}  // namespace
}  // namespace zuna
