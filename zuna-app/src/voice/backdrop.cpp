/*
 * Paints a room's art as a darkened backdrop that fills its box. The canvas first fetches the art,
 * then its paint step looks for a finished picture in a small per-thread store and composes one
 * only when the art, the device size or the scale has changed. Repaints in between just draw the
 * stored picture.
 */
#include "zuna-app/src/voice/backdrop.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <deque>

#include "gui/src/renderer.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/voice/helpers.hpp"

namespace zuna::voice {

namespace {

// Logical pixels by which the art reaches past each side, so its outermost edges fall outside the
// picture.
constexpr float kBleed = 40;
constexpr uint32_t kShadeColor = 0x0E0E0F;

struct Composed {
  std::string art;
  int width = 0, height = 0;
  float scale = 1;  // the bleed and the shade are laid out in logical pixels
  // Holding the art, not just its address, keeps a later image from reusing that address and
  // passing for this one.
  std::shared_ptr<const QImage> art_image;  // what it was made from (assets can be replaced)
  std::shared_ptr<gui::ImageData> image;
};

std::deque<Composed>& kept() {
  thread_local std::deque<Composed> k;
  return k;
}

// Takes the size in device pixels but draws in logical ones through the painter's scale. Without
// art the ground colour and the shades still make a full picture.
std::shared_ptr<gui::ImageData> compose(const std::shared_ptr<const QImage>& art, int w, int h, float scale) {
  auto out = std::make_shared<gui::ImageData>();
  out->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  out->image.fill(gui::qcolor(gui::hsla(0.1667f, 0.0244f, 0.0804f, 1)));
  QPainter p(&out->image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.scale(scale, scale);
  float lw = float(w) / scale, lh = float(h) / scale;
  if (art && !art->isNull()) {
    // Cover-fit into the bled box, as the page's picture element would.
    float bw = lw + 2 * kBleed, bh = lh + 2 * kBleed;
    float iw = float(art->width()), ih = float(art->height());
    // The larger ratio fills the box both ways and the excess is cut evenly. A box of 880 by 680
    // with art of 1000 by 1000 gives 0.88, so the full width is used and about 773 rows, starting
    // near row 114.
    float s = std::max(bw / iw, bh / ih);
    float sw = bw / s, sh = bh / s;
    p.drawImage(QRectF(-kBleed, -kBleed, bw, bh), *art, QRectF((iw - sw) / 2, (ih - sh) / 2, sw, sh));
  }
  p.fillRect(QRectF(0, 0, lw, lh), QColor(0, 0, 0, int(std::lround(0.16f * 255))));
  // Darker at the top, deeper at the bottom, and a little at either side.
  struct Shade {
    gui::Bounds box;
    float angle, from, to;
  };
  // Each pair meets where both shades are at 0, at 30% of the height and at half the width, so no
  // seam shows.
  const Shade shades[] = {
      {{{0, 0}, {lw, lh * 0.3f}}, 180, 0.34f, 0},
      {{{0, lh * 0.3f}, {lw, lh * 0.7f}}, 180, 0, 0.5f},
      {{{0, 0}, {lw / 2, lh}}, 90, 0.22f, 0},
      {{{lw / 2, 0}, {lw / 2, lh}}, 90, 0, 0.22f},
  };
  for (const Shade& sh : shades) {
    const QRectF box(sh.box.origin.x, sh.box.origin.y, sh.box.size.width, sh.box.size.height);
    p.fillRect(box, gui::fill_brush(gui::Fill{{}, edge_shade(kShadeColor, sh.angle, sh.from, sh.to)}, sh.box));
  }
  return out;
}

}  // namespace

gui::AnyElement room_backdrop(std::string art) {
  auto load = [art](gui::Bounds, gui::Window& w, gui::App&) { return w.asset_image(art); };
  auto paint = [art](gui::Bounds b, std::shared_ptr<const QImage>& source, gui::Window& w, gui::App&) {
    float scale = w.scale_factor();
    int pw = int(std::lround(b.size.width * scale)), ph = int(std::lround(b.size.height * scale));
    if (pw <= 0 || ph <= 0) return;
    auto& k = kept();
    auto it = std::find_if(k.begin(), k.end(), [&](const Composed& c) {
      return c.art == art && c.width == pw && c.height == ph && c.scale == scale && c.art_image == source;
    });
    std::shared_ptr<gui::ImageData> image;
    if (it != k.end()) {
      image = it->image;
    } else {
      image = compose(source, pw, ph, scale);
      k.push_front({art, pw, ph, scale, source, image});
      // Drops the picture composed longest ago, even if it was the last one used.
      if (k.size() > 2) k.pop_back();
    }
    // This pointer refers to the inner QImage but shares ownership of the whole ImageData, so the
    // pixels outlive their removal from the store while the renderer holds them.
    w.paint_image({b, {}, std::shared_ptr<const QImage>(image, &image->image),
                   QRectF(0, 0, image->image.width(), image->image.height())});
  };
  // Its picture follows the box and the art alone.
  return gui::canvas(std::move(load), std::move(paint))
      .still().absolute().top(0).left(0).size_full();
}

}  // namespace zuna::voice
