#pragma once
// What a window shows after its partial frames (damage rectangles, scroll moves, kept views and
// blurs) held against one fresh full render of the same state: a fault there leaves pixels no
// single full render shows, so a screenshot cannot catch it.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "gui/src/renderer.hpp"
#include "gui/src/window.hpp"

namespace zuna::test {

struct Stale {
  int px = 0;     // pixels that differ
  int level = 0;  // the largest difference of one channel
  QRect box;      // around them
  explicit operator bool() const { return px != 0; }
  std::string say() const {
    if (!px) return "no stale pixel";
    return std::to_string(px) + " px up to " + std::to_string(level) + " levels in " + std::to_string(box.x()) + "," +
           std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" + std::to_string(box.height());
  }
};

inline Stale compare_images(const QImage& a0, const QImage& b0) {
  const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
  Stale s;
  if (a.size() != b.size()) {
    s.px = -1;
    return s;
  }
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (ra[x] == rb[x]) continue;
      ++s.px;
      s.box |= QRect(x, y, 1, 1);
      s.level = std::max({s.level, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                          std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
    }
  }
  return s;
}

// The window's presented frame against a new renderer's full paint of the scene it holds.
// With `views` the window first renders every view afresh (no view or picture kept from earlier
// frames), so a kept view that should have been rendered again shows too; it then goes back to
// keeping them.
// `background` is the window's own (the main window clears to ui::on_paper); without it the
// window's own full repaint stands in for the new renderer's (its kept blurs then go unchecked).
inline Stale stale_pixels(gui::Window& w, std::optional<gui::Hsla> background, bool views = false) {
  const QImage shown = w.frame_image().copy();
  if (views || !background) {
    w.set_view_caching(false);
    w.set_damage_tracking(false);
    w.draw();
    w.set_view_caching(true);
    w.set_damage_tracking(true);
  }
  if (!background) return compare_images(shown, w.frame_image());
  // A new renderer draws each text run by Qt; one in use blends a run from the coverage it kept
  // of it, a level apart at a few pixels (callers let one level through for that).
  QImage full(shown.size(), QImage::Format_ARGB32_Premultiplied);
  gui::QPainterRenderer().draw(w.scene(), full, w.scale_factor(), *background);
  return compare_images(shown, full);
}

}  // namespace zuna::test
