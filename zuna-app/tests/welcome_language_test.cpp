/*
 * Draws the welcome card, the language chips and the step bars in test windows and checks them by
 * the bounds and pixels that come out, while plain helpers such as titles and colour conversion
 * are called directly. The chip tests run on a core fixture with a real store: a click changes the
 * store, a pump lets the change through, and a redraw shows it in both chip rows. Sound requests
 * go through a shared hook, which the fixture fills before a test and empties after it.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "support.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/welcome_card.hpp"

namespace zuna::ui {
namespace {

// The accent set here is looked up again by name in the ring test, so the two must change
// together.
store::Community jardim() {
  store::Community c;
  c.id = "jardim";
  c.name = "Jardim";
  c.hosted = true;
  c.accent = "coral";
  c.cover_art = "onca";
  c.icon = "moon";
  return c;
}

TEST(WelcomeCard, TitlesAndSpacingByBounds) {
  EXPECT_EQ(welcome_title("Jardim", false), "Que bom te ver em Jardim.");
  EXPECT_EQ(welcome_title("Jardim", true), "Good to see you in Jardim.");
  // The name goes in untrimmed: its outer spaces stay, two before Jardim and one before the full
  // stop.
  EXPECT_EQ(welcome_title(" Jardim ", true), "Good to see you in  Jardim .");

  // The text is optional, and leaving it out must leave no gap. Title to action is 14 px without
  // it and 8 + 21 + 14 = 43 px with it.
  for (bool with_text : {false, true}) {
    test::Fixture fx;
    auto w = fx.open({440, 400}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return welcome_card(
          jardim(), with_text ? std::optional<std::string>("Entre e fique à vontade") : std::nullopt,
          false, gui::div().id("wc-go").size(gui::px(100), gui::px(30)).bg(lime)).w(gui::px(440));
    });
    gui::Bounds t = w.bounds_of("welcome-title"), a = w.bounds_of("welcome-action");
    EXPECT_FLOAT_EQ(t.origin.y, 110 + 1 + 6);  // border, banner, top padding
    EXPECT_FLOAT_EQ(t.origin.x, 1 + 20);
    if (!with_text) {
      EXPECT_FALSE(w.bounds("welcome-text"));
      EXPECT_FLOAT_EQ(a.origin.y - (t.origin.y + t.size.height), 8 + 6);
    } else {
      gui::Bounds d = w.bounds_of("welcome-text");
      EXPECT_FLOAT_EQ(d.origin.y - (t.origin.y + t.size.height), 8);
      EXPECT_FLOAT_EQ(a.origin.y - (d.origin.y + d.size.height), 8 + 6);
      EXPECT_FLOAT_EQ(d.size.height, 21);
    }
    // The caller's own element sits at the very top of the action slot, so the slot adds no
    // padding above it.
    EXPECT_FLOAT_EQ(w.bounds_of("wc-go").origin.y, a.origin.y);
  }
}

TEST(WelcomeCard, RingColourAndIconKind) {
  // Grey has no hue to compute, as its three channels are equal; both hue and saturation must come
  // out as 0.
  gui::Hsla red = packed_rgb(0xFF0000), grey = packed_rgb(0x808080);
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  EXPECT_FLOAT_EQ(red.l, 0.5f);
  EXPECT_FLOAT_EQ(grey.s, 0);
  EXPECT_FLOAT_EQ(grey.h, 0);
  // The third value counts as 1 within a small tolerance: 1.0005 still gives Crop, 1.002 gives
  // Full. A first value off 0.5 gives Full even when the third is exactly 1.
  EXPECT_EQ(icon_art_kind({0.5f, 0.5f, 1.0005f}), ArtKind::Crop);
  EXPECT_EQ(icon_art_kind({0.5f, 0.5f, 1.002f}), ArtKind::Full);
  EXPECT_EQ(icon_art_kind({0.4f, 0.5f, 1.f}), ArtKind::Full);

  // The ring is drawn in the accent: sample the ring at the icon's left edge.
  test::Fixture fx;
  auto w = fx.open({440, 300}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return welcome_card(jardim(), std::nullopt, true, "x").w(gui::px(440));
  });
  // Icon ring: left 20 (+1 border), bottom 8 of the 110 px banner: its middle row is y 1+110-8-24.
  gui::Rgba ring = w.pixel({21 + 1, 1 + 110 - 8 - 24});
  EXPECT_EQ(ring, gui::rgb(store::accent_color("coral")).to_rgba());
  // The cover's lower corners are square and it fades into the card colour at the bottom.
  gui::Rgba low = w.pixel({430, 1 + 109});
  // The sampled row is the last one of the banner, where the fade may be a shade short of its end,
  // hence the tolerance of 2 per channel.
  EXPECT_NEAR(low.r, 0x20, 2);
  EXPECT_NEAR(low.g, 0x20, 2);
  EXPECT_NEAR(low.b, 0x1E, 2);
}

struct LangChips : zuna::test::CoreFixture {
  std::vector<uint8_t> asked;
  gui::Entity<test::Probe> probe;
  // The hook is set after the core has started, and from then on each request's number is recorded
  // in order in asked.
  void SetUp() override {
    start();
    store::sfx_requests() = [this](uint8_t k) { asked.push_back(k); };
  }
  // The hook holds a lambda that points at this fixture, so it must be emptied before the fixture
  // is gone.
  void TearDown() override { store::sfx_requests() = {}; }
  gui::TestWindow open() {
    probe = app.new_entity<test::Probe>(test::Probe{[this](gui::Window&, gui::Context<test::Probe>& cx) {
      // The language is read inside the render, not captured outside it, so a redraw after a click
      // shows the new choice in both rows.
      bool en = core.read(cx).store->english;
      return gui::div().size_full().bg(gui::rgb(0x000000)).flex_col().gap(gui::px(10)).p(gui::px(10))
          .child(gui::div().flex_row().children(onboarding::language_chips(kLanguageOptions, en, core.downgrade())))
          .child(gui::div().flex_row().children(conta::language_chips(kLanguageOptions, en, core.downgrade())));
    }});
    auto e = probe;
    auto w = t.open_window({300, 120}, [e](gui::Window&, gui::App&) { return gui::AnyView(e); });
    w.draw();
    return w;
  }
};

// A chip's fill at its padding (2 px in from the top-left), away from the label.
gui::Rgba fill_of(gui::TestWindow& w, const std::string& id) {
  // Takes the middle of the chip's width, 2 px below its top edge, which is above the label's
  // glyphs.
  gui::Bounds b = w.bounds_of(id);
  return w.pixel({b.center().x, b.origin.y + 2});
}

TEST_F(LangChips, ColoursFollowTheLanguageAndAClickSavesIt) {
  // Sets the starting language itself, so the first colours don't depend on the store's default.
  update([](Store& s) { s.set_language(false); });
  auto w = open();
  // The two rows mark the chosen chip differently, pure white in the first and paper in the
  // second. The other chip shows the black of the window in both.
  EXPECT_EQ(fill_of(w, "ob-lang-PT"), gui::rgb(0xFFFFFF).to_rgba());
  EXPECT_EQ(fill_of(w, "ob-lang-EN"), gui::rgb(0x000000).to_rgba());
  EXPECT_EQ(fill_of(w, "acc-lang-PT"), paper.to_rgba());
  EXPECT_EQ(fill_of(w, "acc-lang-EN"), gui::rgb(0x000000).to_rgba());

  w.click("ob-lang-EN");
  // The pump has to come before the draw, so the frame is built from the changed store.
  pump();
  w.draw();
  EXPECT_TRUE(store().english);
  EXPECT_EQ(store().prefs.lang, Lang::en);
  EXPECT_EQ(asked, std::vector<uint8_t>{18});
  EXPECT_EQ(fill_of(w, "ob-lang-EN"), gui::rgb(0xFFFFFF).to_rgba());
  EXPECT_EQ(fill_of(w, "ob-lang-PT"), gui::rgb(0x000000).to_rgba());
  EXPECT_EQ(fill_of(w, "acc-lang-EN"), paper.to_rgba());

  // The chip already on asks again and changes nothing else.
  w.click("acc-lang-EN");
  pump();
  EXPECT_TRUE(store().english);
  EXPECT_EQ(asked, (std::vector<uint8_t>{18, 18}));
  w.click("acc-lang-PT");
  pump();
  EXPECT_FALSE(store().english);
  EXPECT_EQ(store().prefs.lang, Lang::pt);
}

TEST(StepBars, WidthsAndAlphasAtBothEnds) {
  test::Fixture fx;
  // With the fake clock the bars stand still at the start of their animation until the test moves
  // time on.
  fx.t.app().use_fake_clock();
  auto w = fx.open({200, 40}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::div().size_full().bg(gui::rgb(0x000000)).p(gui::px(10)).child(step_bars("acc-steps", 2));
  });
  auto alpha_of = [&](int i) {
    // A white bar over black makes the red channel equal to the alpha: 0.6 reads as 153, and 153 /
    // 255 is 0.6.
    return w.pixel(w.center_of("acc-steps-2-bar-" + std::to_string(i))).r / 255.f;
  };
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-1").size.width, 22);
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-2").size.width, 22);
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-3").size.width, 22);
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-1").size.height, 3);
  // Before any time passes the three bars are equally wide, and only the bar of the step already
  // done is brighter.
  EXPECT_NEAR(alpha_of(1), 0.6f, 0.01f);
  EXPECT_NEAR(alpha_of(2), 0.25f, 0.01f);
  EXPECT_NEAR(alpha_of(3), 0.25f, 0.01f);
  fx.t.advance(std::chrono::milliseconds(300));
  w.draw();
  // After 300 ms the current bar has grown from 22 to 34 px and gone from 0.25 to full alpha,
  // while the first keeps its 0.6.
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-2").size.width, 34);
  EXPECT_NEAR(alpha_of(2), 1.f, 0.01f);
  EXPECT_NEAR(alpha_of(1), 0.6f, 0.01f);
  // The growth takes part in layout: the third bar starts 34 + 6 = 40 px after the second, so it
  // was pushed aside and not covered.
  EXPECT_FLOAT_EQ(w.bounds_of("acc-steps-2-bar-3").origin.x - w.bounds_of("acc-steps-2-bar-2").origin.x, 34 + 6);
}

}  // namespace
}  // namespace zuna::ui
