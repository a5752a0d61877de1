// Paint-only pulses: the fade's steps repaint the element alone (paint frames, or in place inside
// a kept view), at the pace asked for, and draw what rendering every view afresh draws.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "gui/src/pulse.hpp"
#include "gui/src/window.hpp"
#include "gui/tests/support.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

float fade(float phase) { return 1.f - 0.6f * phase; }

struct Label {
  int renders = 0;
  AnyElement render(Window&, Context<Label>&) {
    ++renders;
    auto text = div().id("kicker").absolute().top(10).left(12).text_color(white()).child("CHAMANDO ANA…");
    return div().relative().size_full().bg(rgb(0x202020)).child(pulse(std::move(text), "kicker-pulse", {1200ms, fade}));
  }
};

// A neighbour whose notify makes the window build a frame (the label's view is then kept).
struct Ticker {
  int n = 0;
  AnyElement render(Window&, Context<Ticker>&) {
    return div().w(60).h(24).bg(rgb(0x204060)).text_color(white()).child(std::to_string(n));
  }
};

struct Holder {
  Entity<Label> label;
  Entity<Ticker> ticker;
  AnyElement render(Window&, Context<Holder>&) {
    return div().size_full().bg(rgb(0x181818)).p(8).flex_row().gap(8).child(div().w(200).h(60).child(view(label)))
        .child(view(ticker));
  }
};

struct Scene {
  Entity<Label> label;
  Entity<Ticker> ticker;
  TestWindow w;
};

Scene open_scene(TestApp& t, bool caching) {
  App& app = t.app();
  auto label = app.new_entity<Label>();
  auto ticker = app.new_entity<Ticker>();
  auto holder = app.new_entity<Holder>(Holder{label, ticker});
  TestWindow w = t.open_window({320, 100}, [holder](Window&, App&) { return AnyView(holder); });
  w.window().set_view_caching(caching);
  w.draw();
  return {label, ticker, std::move(w)};
}

float layer_opacity(const Window& w) {
  for (const Primitive& p : w.scene().primitives())
    if (const auto* o = std::get_if<OpacityPush>(&p)) return o->opacity;
  return -1;
}

TEST(Pulse, StepsRepaintOnlyTheFadeAtItsPaceAndMatchAFreshRender) {
  struct Case {
    const char* name;
    bool neighbour_notifies;  // build frames that keep the label's view, not paint frames
  } cases[] = {{"paint frames", false}, {"kept view", true}};
  for (const Case& c : cases) {
    TestApp t;
    Scene s = open_scene(t, true);
    Scene fresh = open_scene(t, false);
    const int renders = s.label.read(t.app()).renders;
    const uint64_t paints = s.w.window().paint_frame_count(), frames = s.w.window().frame_count();
    std::set<float> seen;
    // One second in 10 ms steps: at 33 ms a step, about 30 of them.
    for (int step = 0; step < 100; ++step) {
      auto tick = [&](Scene& sc) {
        sc.ticker.update(t.app(), [](Ticker& k, Context<Ticker>& cx) {
          ++k.n;
          cx.notify();
        });
      };
      if (c.neighbour_notifies && step % 10 == 0) tick(s);
      const uint64_t drawn = s.w.window().paint_frame_count() + s.w.window().frame_count();
      t.advance(10ms);
      if (c.neighbour_notifies && step % 10 == 0) tick(fresh);
      // Between its steps the window shows the last one; each step is the fade at its instant.
      if (s.w.window().paint_frame_count() + s.w.window().frame_count() == drawn) continue;
      fresh.w.draw();
      ASSERT_EQ(s.w.image(), fresh.w.image()) << c.name << " step " << step;
      seen.insert(layer_opacity(s.w.window()));
    }
    EXPECT_EQ(s.label.read(t.app()).renders, renders) << c.name << ": the label's view was rendered for the fade";
    EXPECT_GE(seen.size(), 20u) << c.name << ": the fade stood still";
    const uint64_t steps = s.w.window().paint_frame_count() - paints + s.w.window().frame_count() - frames;
    EXPECT_GE(steps, 25u) << c.name;
    EXPECT_LE(steps, 36u) << c.name << ": faster than its pace";
  }
}

}  // namespace
}  // namespace gui
