// A view whose render is a function, for tests.
#pragma once

#include <functional>

#include "gui/src/testing.hpp"

namespace gui::test {

struct Probe {
  std::function<AnyElement(Window&, Context<Probe>&)> fn;
  AnyElement render(Window& w, Context<Probe>& cx) { return fn(w, cx); }
};

inline TestWindow open_probe(TestApp& t, Size size, std::function<AnyElement(Window&, Context<Probe>&)> fn,
                             Entity<Probe>* out = nullptr, float scale = 1) {
  auto e = t.app().new_entity<Probe>(Probe{std::move(fn)});
  if (out) *out = e;
  return t.open_window(size, [e](Window&, App&) { return AnyView(e); }, scale);
}

}  // namespace gui::test
