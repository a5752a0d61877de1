// The account entry page in the running program (the set-up `main` runs, the demo session on the
// loopback backend) for a person who has not signed in: its portrait and its drag strip; and for
// a stored session the check refused: what the checking and sign-in pages say of it.
#include <gtest/gtest.h>

#include "gui/src/picture_scalings.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/portrait.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-app/tests/stored_session.hpp"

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

// The portrait as the last frame drew it: the picture whose box holds the whole page.
std::optional<gui::ImagePrim> portrait_drawn(gui::Window& w, const gui::Bounds& page) {
  for (const auto& p : w.scene().primitives())
    if (const auto* i = std::get_if<gui::ImagePrim>(&p); i && i->bounds.left() <= page.left() &&
                                                          i->bounds.right() >= page.right() && i->bounds.top() <= page.top() &&
                                                          i->bounds.bottom() >= page.bottom())
      return *i;
  return std::nullopt;
}

// The onboarding portrait fills the page and settles from 112 % to 102 % of it over 24 s, centred;
// its large photo is asked for under the key the onboarding uses.
TEST_F(SignedOutProgram, TheEntryPageDrawsTheSettlingPortrait) {
  ASSERT_TRUE(shows("acc-copy-signin"));
  ASSERT_TRUE(shows("acc-kb"));
  const gui::Bounds page = win().bounds_of("acc-onboard");
  auto scale_and_centre = [&] {
    const auto drawn = portrait_drawn(*main, page);
    if (!drawn) {
      ADD_FAILURE() << "no portrait over the page";
      return 0.f;
    }
    const gui::Bounds b = drawn->bounds;
    EXPECT_NEAR(b.center().x, page.center().x, 0.5f);
    EXPECT_NEAR(b.center().y, page.center().y, 0.5f);
    EXPECT_NEAR(b.size.height / page.size.height, b.size.width / page.size.width, 0.001f);
    return b.size.width / page.size.width;
  };
  const float early = scale_and_centre();
  EXPECT_GT(early, 1.10f);
  EXPECT_LE(early, 1.12f);
  // Drawn as the embedded portrait while the large one is not in.
  auto embedded = main->asset_image("photos/portrait-green-dark.jpg");
  ASSERT_TRUE(embedded);
  const auto drawn = portrait_drawn(*main, page);
  EXPECT_TRUE(drawn && drawn->image == embedded) << "the embedded portrait is not what acc-kb shows";
  images::Cache* cache = shell().root.avatar_cache.cache.get();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->get(shell::large_portrait_key(shell::large_portrait_url())))
      << "the large portrait was never asked for";

  app.advance_clock(24s);
  pump();
  win().draw();
  EXPECT_NEAR(scale_and_centre(), 1.02f, 0.001f);
}

// The portrait's steps are paint frames that repaint it alone: the page around it is kept. One
// comes each time an edge has moved a device pixel, each drawn from a copy of its own; a step
// paints what a render at its instant would, and the settled frame is a fresh render's to the
// pixel.
TEST_F(SignedOutProgram, TheSettlingPortraitRepaintsItselfAlone) {
  advance(3s);  // the page's entrances are over
  ASSERT_TRUE(shows("acc-copy-signin"));
  const gui::Bounds page = win().bounds_of("acc-onboard");
  auto width = [&] {
    const auto drawn = portrait_drawn(*main, page);
    return drawn ? drawn->bounds.size.width : 0.f;
  };
  // What a step painted is what a render at that instant lays out and paints.
  auto scene_of = [&] {
    const auto drawn = portrait_drawn(*main, page);
    return std::tuple{main->scene().primitives().size(), drawn ? drawn->bounds : gui::Bounds{},
                      drawn ? drawn->source : QRectF(), drawn && drawn->in_motion};
  };
  auto equals_a_render = [&] {
    // At the instant of a step: the clock moved to the frame just painted.
    const uint64_t p0 = main->paint_frame_count();
    for (int i = 0; i < 10 && main->paint_frame_count() == p0; ++i) {
      app.advance_clock(33ms);
      pump();
      win().draw_if_needed();
    }
    ASSERT_GT(main->paint_frame_count(), p0) << "no step came";
    const auto stepped = scene_of();
    EXPECT_TRUE(std::get<3>(stepped)) << "a step is drawn at its exact pixels";
    main->refresh();
    win().draw();
    EXPECT_EQ(stepped, scene_of());
  };
  auto run = [&](std::chrono::milliseconds d) {
    const uint64_t f0 = main->frame_count(), p0 = main->paint_frame_count();
    for (auto left = d; left.count() > 0; left -= 33ms) {
      app.advance_clock(33ms);
      pump();
      win().draw_if_needed();
    }
    return std::pair{main->frame_count() - f0, main->paint_frame_count() - p0};
  };
  const float before = width();
  const uint64_t copies = gui::detail::picture_scalings();
  const auto [frames, paints] = run(2s);
  EXPECT_LE(frames, 2u) << "the zoom rendered the page";
  EXPECT_LT(width(), before) << "the paint frames left the portrait where it was";
  // Centred, each edge moves half the width's change.
  const float edge_px = (before - width()) / 2;
  EXPECT_GE(float(paints), edge_px - 1) << "the zoom missed steps";
  EXPECT_LE(float(paints), edge_px + 1) << "a step came before an edge moved a pixel";
  EXPECT_LE(gui::detail::picture_scalings() - copies, paints) << "a step made more than its copy";
  equals_a_render();

  (void)run(20s);  // past the 24 s
  const auto settled = run(2s);
  EXPECT_EQ(settled.second, 0u) << "the settled portrait still steps";
  EXPECT_NEAR(width() / page.size.width, 1.02f, 0.001f);
  // The settled frame, kept from the last step, has a fresh render's scene and pixels.
  const auto last_step = scene_of();
  EXPECT_FALSE(std::get<3>(last_step)) << "the settled portrait is drawn as a motion's frame";
  const QImage stepped = main->frame_image().copy();
  main->set_damage_tracking(false);
  main->refresh();
  win().draw();
  main->set_damage_tracking(true);
  EXPECT_EQ(last_step, scene_of());
  EXPECT_EQ(stepped, main->frame_image());
}

// Over its whole settle the portrait is scaled about once per device pixel its edges move (60
// at this page's width), not at every step of a clock: ten steps a second, each a new size, made
// over 150 smooth scalings of the page-sized picture.
TEST_F(SignedOutProgram, TheSettleMakesACopyPerPixelItsEdgesMove) {
  advance(1s);
  ASSERT_TRUE(shows("acc-kb"));
  const gui::Bounds page = win().bounds_of("acc-onboard");
  const uint64_t copies = gui::detail::picture_scalings(), paints = main->paint_frame_count();
  advance(25s);
  const uint64_t made = gui::detail::picture_scalings() - copies, steps = main->paint_frame_count() - paints;
  const auto drawn = portrait_drawn(*main, page);
  ASSERT_TRUE(drawn);
  EXPECT_NEAR(drawn->bounds.size.width / page.size.width, 1.02f, 0.001f);
  // What is left of the zoom after the first second: under 0.1 of the page's width.
  const float edge_px = 0.10f * page.size.width / 2;
  EXPECT_LE(float(made), edge_px + 2) << steps << " steps";
  EXPECT_LE(float(steps), edge_px + 2);
  EXPECT_GE(steps, 20u) << "the portrait hardly moved";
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

// The session check's answer, held back until the checking page has settled, and what the entry
// page then says.
struct Refusal {
  const char* name;
  fake::HttpReply answer;
  const char* page;
  const char* text;
};

// Named by its case in the test list, not by its bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Held in real time past the fake clock's 1.5 s of entrances, with room for a slow (sanitized)
// build to draw them.
fake::HttpReply held(fake::HttpReply r) {
  r.delay = 6000ms;
  return r;
}

class RefusedSession : public test::ProgramFixture, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    // The demo's refresh token, but no wait for a welcome that the refusal never brings.
    signed_in = false;
    test::write_stored_session(dir);
    serve = [answer = GetParam().answer](fake::FakeBackend& b) {
      b.route("POST", "/api/zuna/token", {answer});
      b.route("GET", "/api/zuna/device/code", {fake::HttpReply::empty(405)});
    };
    ProgramFixture::SetUp();
  }
};

TEST_P(RefusedSession, TheEntryPageSaysWhy) {
  advance(1500ms);  // the checking page's entrances over
  ASSERT_TRUE(shows("acc-copy-checking"));
  ASSERT_FALSE(store().account.account_notice) << "the check answered before the page settled";
  EXPECT_TRUE(shows_text("Conferindo sua conta"));
  ASSERT_TRUE(wait_until([&] { return store().account.account_notice.has_value(); })) << "the check never answered";
  win().draw_if_needed();
  ASSERT_TRUE(shows(GetParam().page));
  // The checking page, already in, says it with the answer's own frame; a new page enters first.
  if (std::string_view(GetParam().page) != "acc-copy-checking") advance(1200ms);
  EXPECT_TRUE(shows_text(GetParam().text));
}

fake::HttpReply cut_before_the_body() {
  fake::HttpReply r = fake::HttpReply::json(200, {{"access_token", "t"}});
  r.cut_after = 0;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedSession,
    ::testing::Values(
        Refusal{"Unreachable", held(cut_before_the_body()), "acc-copy-checking", "Sem conexão com a Tavro. Tentando de novo."},
        Refusal{"ServerDown", held(fake::HttpReply::empty(503)), "acc-copy-checking",
                "Sem conexão com a Tavro. Tentando de novo."},
        Refusal{"AccountDeleted", held(fake::HttpReply::json(403, {{"error", "conta_apagada"}})), "acc-copy-signin",
                "Esta conta foi apagada na Tavro."},
        Refusal{"EmailNotConfirmed", held(fake::HttpReply::json(403, {{"error", "email_nao_verificado"}})),
                "acc-copy-signin", "Confirme o seu e-mail na Tavro antes de entrar no Tavro Fanu."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuna
