#pragma once
// A clock-driven fade's steps as the program draws them: the app's clock moved in small steps,
// what posted work runs, and a frame when one is due. A fade that is a paint-only motion shows
// as paint frames with its layer's opacity moving, and no frame built for it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <variant>

#include "gui/src/scene.hpp"
#include "gui/src/testing.hpp"
#include "gui/src/window.hpp"

namespace zuna::test {

// The opacity of the layer painted just before the first fill inside `at` in the window's
// last frame; -1 when no fill there sits right under a layer.
inline float fade_over(const gui::Window& w, gui::Bounds at) {
  const auto& prims = w.scene().primitives();
  for (size_t i = 1; i < prims.size(); ++i)
    if (const auto* q = std::get_if<gui::QuadPrim>(&prims[i]); q && at.contains(q->bounds.center()))
      if (const auto* o = std::get_if<gui::OpacityPush>(&prims[i - 1])) return o->opacity;
  return -1;
}

struct FadeSteps {
  uint64_t frames = 0;        // frames built (each renders the root)
  uint64_t paint_frames = 0;  // frames that repainted paint-only motions alone
  std::set<float> opacities;  // the fade's layer as each step left it
};

// `n` steps of `step` on the app's clock; `at` is the faded box.
inline FadeSteps step_fade(gui::App& app, gui::TestWindow& tw, const std::function<void()>& pump, gui::Bounds at, int n,
                           std::chrono::milliseconds step = std::chrono::milliseconds(33)) {
  gui::Window& w = tw.window();
  const uint64_t frames = w.frame_count(), paints = w.paint_frame_count();
  FadeSteps out;
  for (int i = 0; i < n; ++i) {
    app.advance_clock(step);
    pump();
    tw.draw_if_needed();
    out.opacities.insert(fade_over(w, at));
  }
  out.frames = w.frame_count() - frames;
  out.paint_frames = w.paint_frame_count() - paints;
  return out;
}

// What a paint-only fade's steps show: paint frames at its pace, no frame built for it (a
// once-a-second clock's may come), and its layer's opacity moving. `layered`: every step paints
// it under a layer (a fade that draws no layer at full opacity, as a box does, says false).
inline void expect_paint_only(const FadeSteps& s, uint64_t paints, bool layered = true) {
  EXPECT_GE(s.paint_frames, paints) << "the fade missed steps";
  EXPECT_LE(s.frames, 2u) << "the fade built frames";
  if (layered) { EXPECT_FALSE(s.opacities.contains(-1.f)) << "painted without its layer"; }
  EXPECT_GE(s.opacities.size(), 20u) << "the opacity stood still";
}

}  // namespace zuna::test
