// The voice overlay's content and fade, and the community settings' one change path.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/drag_chip.hpp"
#include "zuna-app/src/comunidade/settings_change.hpp"
#include "zuna-app/src/overlay/overlay_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// Drives three UI pieces on test clocks and offscreen windows: the voice overlay's fade and
// drawing, the channel drag chip, and the step that sends a community settings change. The fade is
// a plain state machine fed explicit instants, so it needs no window, while the drawing tests open
// one and look up elements by id after a draw. The settings test goes through a demo shell,
// reading back both the frame sent and the saved mark as the fake clock moves.
TEST(OverlayView, FadeBrightensFastDimsSlowlyAndSnapsWithReduceMotion) {
  struct Step {
    int at_ms;
    bool speaking;
    float target;
    const char* animation;  // "" when settled
  };
  struct Case {
    const char* name;
    bool reduce;
    std::vector<Step> steps;
  };
  // On starts at 10 and lasts 140 ms, so it still runs at 100 and is settled at 160. Off starts at
  // 200 and lasts 420 ms, so 600 is inside it and 630 is past its end at 620. In the third case
  // the off that starts at 60 gets its full 420 ms, ending at 480.
  const Case cases[] = {
      {"first frame settles at once", false, {{0, true, 1.f, ""}}},
      {"on within 140 ms, off over 420 ms",
       false,
       {{0, false, 0.7f, ""}, {10, true, 1.f, "ov-on"}, {100, true, 1.f, "ov-on"}, {160, true, 1.f, ""},
        {200, false, 0.7f, "ov-off"}, {600, false, 0.7f, "ov-off"}, {630, false, 0.7f, ""}}},
      {"a start and stop inside 140 ms plays off from its start",
       false,
       {{0, false, 0.7f, ""}, {10, true, 1.f, "ov-on"}, {60, false, 0.7f, "ov-off"}, {470, false, 0.7f, "ov-off"},
        {490, false, 0.7f, ""}}},
      {"reduce motion switches at once", true, {{0, false, 0.7f, ""}, {10, true, 1.f, ""}, {20, false, 0.7f, ""}}},
  };
  for (const auto& c : cases) {
    // The view remembers its last state and when it changed, so a fresh one per case keeps the
    // "first frame" rule true.
    overlay::OverlayView v;
    v.reduce_motion = c.reduce;
    const gui::Instant t0{};
    for (const auto& s : c.steps) {
      auto f = v.fade(s.speaking, t0 + std::chrono::milliseconds(s.at_ms));
      EXPECT_EQ(f.target, s.target) << c.name << " @" << s.at_ms;
      EXPECT_EQ(f.animation.value_or(""), s.animation) << c.name << " @" << s.at_ms;
    }
  }
}

TEST(OverlayView, CornersAndMarks) {
  // Matching is exact and case-sensitive: "TR", an unknown name and an empty one fall back to 0,
  // the same corner as "bl".
  for (auto [s, c] : {std::pair{"bl", 0}, {"br", 1}, {"tl", 2}, {"tr", 3}, {"", 0}, {"TR", 0}, {"x", 0}})
    EXPECT_EQ(overlay::corner_of(s), c) << s;

  gui::TestApp t;
  demo::load_fonts();
  auto view = t.app().new_entity<overlay::OverlayView>();
  view.update(t.app(), [](overlay::OverlayView& v, gui::Context<overlay::OverlayView>&) {
    records::LiveUser a, b, c;
    a.id = "a", a.name = "Ana";
    b.id = "b", b.name = "Bruno";
    c.id = "c", c.name = "Caio";
    // The flags after the user are speaking, muted and deafened.
    v.speakers = {{a, true, false, false}, {b, true, true, true}, {c, false, true, false}};
    v.corner = overlay::corner_of("tr");
  });
  auto w = t.open_window({400, 300}, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  w.draw();
  // Deafened and muted shows only the headphones; muted alone the crossed microphone.
  EXPECT_TRUE(w.bounds("ov-deaf-b"));
  EXPECT_FALSE(w.bounds("ov-mute-b"));
  EXPECT_TRUE(w.bounds("ov-mute-c"));
  EXPECT_FALSE(w.bounds("ov-deaf-a") || w.bounds("ov-mute-a"));
  // Top right: the first row touches the top and the right edge.
  const gui::Bounds r = w.bounds_of("ov-row-a");
  EXPECT_EQ(r.top(), 0);
  EXPECT_EQ(r.right(), 400);
  // A muted speaker is drawn silent: the green border is the speaking one only.
  EXPECT_NE(w.pixel({w.bounds_of("ov-row-b").center().x, w.bounds_of("ov-row-b").top()}),
            w.pixel({r.center().x, r.top()}));
  // Rows left out show as a last "+N" line under the others, hugging the same edge.
  EXPECT_FALSE(w.bounds("ov-more"));
  view.update(t.app(), [](overlay::OverlayView& v, gui::Context<overlay::OverlayView>& cx) {
    v.hidden = 2;
    cx.notify();
  });
  w.draw();
  const gui::Bounds more = w.bounds_of("ov-more");
  // The line is laid out as a row of its own, so its edge and height are checked like a speaker's.
  EXPECT_EQ(more.size.height, 30);
  EXPECT_EQ(more.right(), 400);
  EXPECT_GT(more.top(), w.bounds_of("ov-row-c").bottom());
}

TEST(DragChip, VoiceChannelsShowTheSpeakerAndTextChannelsTheHash) {
  gui::TestApp t;
  for (bool voice : {true, false}) {
    auto chip = t.app().new_entity<comunidade::DragCh>(comunidade::DragCh{"c/geral", "geral", voice});
    auto w = t.open_window({300, 80}, [chip](gui::Window&, gui::App&) { return gui::AnyView(chip); });
    w.draw();
    // The two icon ids exclude each other: whichever one the flag picks, the other must be absent.
    EXPECT_EQ(w.bounds("drag-chip-voice").has_value(), voice);
    EXPECT_EQ(w.bounds("drag-chip-text").has_value(), !voice);
    EXPECT_EQ(w.bounds_of("drag-chip").size.height, 34);
  }
}

TEST(SettingsChange, SendsThePatchAndShowsTheSavedMarkUnder1600ms) {
  demo::Demo d;
  const std::string id = d.store().communities.at(1).id;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    comunidade::apply_settings_change(sh, cx, id, boost::json::parse(R"({"public":true})"));
  });
  EXPECT_EQ(d.sent_of("community:update"), 1u);
  EXPECT_NE(d.sent().back().find(R"("public":true)"), std::string::npos);
  // The clock has not moved since the change, so the mark shows from the first instant; 1590 ms
  // still shows it and exactly 1600 ms does not, which makes the end exclusive.
  EXPECT_TRUE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));
  d.advance(1590ms);
  EXPECT_TRUE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));
  d.advance(10ms);
  EXPECT_FALSE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));
}

}  // namespace
}  // namespace zuna
