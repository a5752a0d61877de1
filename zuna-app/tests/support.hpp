// A view whose render is a function, on the offscreen platform with the app's fake clock.
#pragma once

#include <functional>

#include "gui/src/testing.hpp"
#include "zuna-app/src/assets/assets.hpp"

namespace zuna::ui::test {

struct Probe {
  std::function<gui::AnyElement(gui::Window&, gui::Context<Probe>&)> fn;
  gui::AnyElement render(gui::Window& w, gui::Context<Probe>& cx) { return fn(w, cx); }
};

struct Fixture {
  gui::TestApp t;
  gui::Entity<Probe> probe;
  Fixture() { t.app().set_asset_source(assets::source()); }
  gui::TestWindow open(gui::Size size, std::function<gui::AnyElement(gui::Window&, gui::Context<Probe>&)> fn) {
    probe = t.app().new_entity<Probe>(Probe{std::move(fn)});
    auto e = probe;
    auto w = t.open_window(size, [e](gui::Window&, gui::App&) { return gui::AnyView(e); });
    w.draw();
    return w;
  }
};

}  // namespace zuna::ui::test
