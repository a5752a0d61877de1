// A canvas whose pixels follow only its bounds and what its callbacks hold (a picture and its
// framing, a blur radius): unlike `gui::canvas`, it lets the view it sits in be kept between
// frames, since the view's last primitives are then exactly what it would paint again. Nothing
// that changes without a render (the clock, a shared cell) may be read in its callbacks, and
// it asks for no frames.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna::ui {

template <class S>
class StillCanvas final : public gui::Element, public gui::StyleMethods<StillCanvas<S>> {
 public:
  using Prepaint = std::function<S(gui::Bounds, gui::Window&, gui::App&)>;
  using Paint = std::function<void(gui::Bounds, S&, gui::Window&, gui::App&)>;
  StillCanvas(Prepaint pre, Paint paint) : pre_(std::move(pre)), paint_(std::move(paint)) {}
  gui::Style& style() { return style_; }

  gui::LayoutId request_layout(gui::Window& w) override {
    lid_ = w.layout_engine().add(style_, {}, nullptr, true);
    return lid_;
  }
  void prepaint(gui::Window& w, gui::Point origin) override {
    const gui::Bounds b = w.layout_engine().bounds(lid_);
    bounds_ = {origin + b.origin, b.size};
    state_.emplace(pre_(bounds_, w, w.app()));
  }
  void paint(gui::Window& w) override {
    if (state_) paint_(bounds_, *state_, w, w.app());
  }

 private:
  Prepaint pre_;
  Paint paint_;
  gui::Style style_;
  std::optional<S> state_;
  gui::LayoutId lid_ = 0;
  gui::Bounds bounds_;
};

template <class Pre, class P>
auto still_canvas(Pre pre, P paint) {
  using S = std::invoke_result_t<Pre, gui::Bounds, gui::Window&, gui::App&>;
  return StillCanvas<S>(std::move(pre), std::move(paint));
}

}  // namespace zuna::ui
