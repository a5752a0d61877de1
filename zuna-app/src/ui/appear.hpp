// First appearance of a keyed element and the cubic-bezier easing adapter (the staggered
// entrance is `ui::stagger_in`).
//
// Thread contract: UI thread; `first_appearance` is called while a view renders.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "gui/src/window.hpp"
#include "zuna-app/src/ui/motion.hpp"

namespace zuna::ui {

// True on the first frame in which `key` is rendered after an absence: the marker lives in
// the window's element state, which a frame without the key drops.
bool first_appearance(std::string_view key, gui::Window& w);

// The easing function a framework animation takes for a cubic-bezier curve.
std::function<float(float)> bezier_easing(CubicBezier curve);

}  // namespace zuna::ui
