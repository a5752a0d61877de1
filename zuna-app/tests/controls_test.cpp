/*
 * Draws icons and buttons in small test windows and reads the result back three ways: element
 * bounds, primitives of the last scene and single pixels. A test opens a window from a builder,
 * moves the pointer by element id, redraws, then compares. The scene holds the last drawn frame,
 * so a hover shows in it only after draw_if_needed. Hover sounds go through the app-wide
 * HoverSound global, which the sound tests replace with a recorder, in one case with the store's
 * throttle in between.
 */
#include <gtest/gtest.h>

#include <variant>

#include "support.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {
namespace {

using namespace std::chrono_literals;

// The tint of the most opaque pixel of the icon images painted in the last frame.
std::optional<gui::Rgba> icon_tint(gui::TestWindow& w) {
  std::optional<gui::Rgba> best;
  // Starting from 0 with a strict comparison leaves fully transparent pixels out, so a frame
  // without a visible image pixel yields nullopt.
  int best_a = 0;
  for (const auto& p : w.window().scene().primitives())
    if (auto* i = std::get_if<gui::ImagePrim>(&p))
      for (int y = 0; y < i->image->height(); ++y)
        for (int x = 0; x < i->image->width(); ++x) {
          // fromRgba keeps the alpha, which the plain QColor constructor from a QRgb would set to
          // opaque.
          QColor c = QColor::fromRgba(i->image->pixel(x, y));
          if (c.alpha() > best_a) {
            best_a = c.alpha();
            best = gui::Rgba{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255};
          }
        }
  return best;
}

// The channel differences are summed: (200,100,50) against (202,98,52) gives 6 and passes, one
// step more fails. Alpha is not compared.
bool close(gui::Rgba a, gui::Rgba b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6; }

TEST(IconButton, OnlyMutedAndFaintBrightenOnHover) {
  struct Case {
    const char* name;
    gui::Hsla given;
    // Brightening is bound to the exact colour given: text_muted at 0.99 alpha already counts as
    // another colour and keeps its tint under the pointer.
    gui::Hsla hovered;
  } cases[] = {{"muted", text_muted, text_primary}, {"faint", text_faint, text_primary}, {"lime", lime, lime},
               {"danger", danger, danger}, {"muted-translucent", text_muted.alpha(0.99f), text_muted}};
  // A new fixture per case keeps one case's hover out of the next.
  for (const auto& c : cases) {
    test::Fixture f;
    auto w = f.open({80, 80}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::AnyElement(gui::div().p(gui::px(10)).child(icon_button("ib", "hash", c.given, 18)));
    });
    // With 10 px of padding the button covers 10 to 42 on both axes and the 18 px icon sits within
    // it, so x = 13 further down hits the fill and not the icon.
    EXPECT_EQ(w.bounds_of("ib").size, (gui::Size{32, 32})) << c.name;
    ASSERT_TRUE(icon_tint(w)) << c.name;
    EXPECT_TRUE(close(*icon_tint(w), gui::Hsla(c.given).alpha(1).to_rgba())) << c.name;
    w.move_to("ib");
    w.draw_if_needed();
    EXPECT_TRUE(close(*icon_tint(w), c.hovered.alpha(1).to_rgba())) << c.name;
    // The hover fill shows in a corner of the button, away from the icon.
    EXPECT_EQ(w.pixel({13, 20}), icon_hover_fill.to_rgba()) << c.name;
  }
}

TEST(Icon, MissingNameKeepsItsSizeAndDrawsNothing) {
  test::Fixture f;
  auto w = f.open({60, 30}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().flex_row().items_start()
                               .child(gui::div().id("known").child(icon("volume-2", text_primary, 16)))
                               .child(gui::div().id("unknown").child(icon("no-such-icon", text_primary, 16))));
  });
  EXPECT_EQ(w.bounds_of("known").size, (gui::Size{16, 16}));
  EXPECT_EQ(w.bounds_of("unknown").size, (gui::Size{16, 16}));
  // Starting at 16, right after the known icon, shows that the missing one still takes part in the
  // layout.
  EXPECT_EQ(w.bounds_of("unknown").origin.x, 16);
  int images = 0;
  for (const auto& p : w.window().scene().primitives()) images += std::holds_alternative<gui::ImagePrim>(p);
  EXPECT_EQ(images, 1);
}

TEST(Button, OnlyPrimaryRequestsTheHoverSound) {
  test::Fixture f;
  std::vector<uint8_t> played;
  // The recorder stores the requested sound number, so both the count and the sound can be
  // checked.
  f.t.app().set_global(HoverSound{[&](gui::App&, uint8_t s) { played.push_back(s); }});
  auto w = f.open({400, 300}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().flex_col().gap(gui::px(10))
                               .child(button("p", ButtonKind::Primary, "Primary"))
                               .child(button("l", ButtonKind::Light, "Light"))
                               .child(button("o", ButtonKind::Outline, "Outline"))
                               .child(button("g", ButtonKind::Glass, "Glass"))
                               .child(button("d", ButtonKind::Danger, "Danger")));
  });
  for (const char* id : {"l", "o", "g", "d"}) w.move_to(id);
  EXPECT_TRUE(played.empty());
  // Read before the pointer arrives, as the hover itself moves the button.
  float y0 = w.bounds_of("p").origin.y;
  w.move_to("p");
  w.draw_if_needed();
  EXPECT_EQ(played, std::vector<uint8_t>{0});
  EXPECT_EQ(w.bounds_of("p").origin.y, y0 - 1);  // lifted by 1 px
  w.move_to(w.center_of("p") + gui::Point{3, 0});  // moving inside is not a new entry
  EXPECT_EQ(played.size(), 1u);
  // Without leaving first, the next move would still be inside the button and count as no entry.
  w.leave();
  w.move_to("p");
  EXPECT_EQ(played.size(), 2u);  // every entry asks; the store throttles
  EXPECT_EQ(w.bounds_of("g").size.height, 46);
  EXPECT_EQ(w.bounds_of("o").size.height, 40);
}

TEST(Button, GlassBlursOnlyAtRest) {
  test::Fixture f;
  auto w = f.open({300, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().p(gui::px(20)).child(button("g", ButtonKind::Glass, "Go")));
  });
  auto blurs = [&] {
    int n = 0;
    for (const auto& p : w.window().scene().primitives()) n += std::holds_alternative<gui::BackdropBlurPrim>(p);
    return n;
  };
  EXPECT_EQ(blurs(), 1);
  w.move_to("g");
  w.draw_if_needed();
  EXPECT_EQ(blurs(), 0);
}

}  // namespace
}  // namespace zuna::ui

#include "zuna-core/src/store/sfx_trigger.hpp"

namespace zuna::ui {
namespace {

TEST(Button, PrimaryHoverSoundIsThrottledByTheStoreTrigger) {
  test::Fixture f;
  std::vector<uint8_t> played;
  store::SfxTrigger trigger([&](uint8_t k) { played.push_back(k); });
  // The trigger gets the app's fake clock, so advance alone decides what falls within the 2 s.
  f.t.app().set_global(HoverSound{[&](gui::App& app, uint8_t s) { trigger.play_sfx(s, {}, app.now()); }});
  auto w = f.open({300, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().p(gui::px(20)).child(button("p", ButtonKind::Primary, "Entrar")));
  });
  auto hover_once = [&] {
    w.move_to("p");
    w.leave();
  };
  hover_once();
  f.t.advance(std::chrono::milliseconds(1500));
  hover_once();  // within 2 s of the first: dropped
  EXPECT_EQ(played, std::vector<uint8_t>{0});
  // 1500 + 600 puts this hover 2100 ms after the first but only 600 ms after the dropped one. It
  // plays, so a dropped request does not restart the wait.
  f.t.advance(std::chrono::milliseconds(600));
  hover_once();
  EXPECT_EQ(played, (std::vector<uint8_t>{0, 0}));
}

}  // namespace
}  // namespace zuna::ui
