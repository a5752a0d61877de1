// Test helpers: a view whose render is a function, frame comparison, waiting on the event loop.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QElapsedTimer>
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

// Pixels that differ between two frames; -1 when their sizes differ.
inline int differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int bad = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) bad += a.pixel(x, y) != b.pixel(x, y);
  return bad;
}

// Runs the event loop until `done` holds, for at most 5 s.
inline void pump_until(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline void pump_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace gui::test
