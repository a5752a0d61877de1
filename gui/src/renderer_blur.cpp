// The raster renderer's blurs: blur_image's three box passes per axis, and backdrop blurs,
// whose blurred copies are kept with the pixels they were made from and blurred again only
// around the part of them that changed.
#include "gui/src/renderer.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/src/raster.hpp"

namespace gui {

using namespace raster;

int backdrop_reach(float radius, float scale) {
  // As `draw_backdrop` and `reblur_part` reckon: a large radius blurs a copy shrunk `down`
  // times, each of whose pixels reads `reach` cells each way; growing it back mixes the two
  // cells about a pixel, and the last partial blocks follow the last cells to the edge.
  const float r = radius * scale;
  const int down = r > 8 ? std::min(4, int(r / 4)) : 1;
  const int reach = 3 * std::min(box_radius(r / float(down)), 128);
  return down > 1 ? (reach + 3) * down : reach;
}
namespace {
using Pixels = std::unique_ptr<uint32_t[]>;

// The set-up and copy both blurs share: `passes(a, b, w, h, r)` starts from the pixels in `a`,
// may use `b` as scratch, and leaves the blurred pixels in `a`.
template <class Passes>
void blur_pixels(QImage& img, float radius, Passes passes) {
  if (radius <= 0 || img.isNull()) return;
  if (img.format() != QImage::Format_ARGB32_Premultiplied)
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = img.width(), h = img.height();
  // Left uninitialised: every pass writes all of its output.
  Pixels a(new uint32_t[size_t(w) * h]), b(new uint32_t[size_t(w) * h]);
  for (int y = 0; y < h; ++y) std::memcpy(&a[size_t(y) * w], img.constScanLine(y), size_t(w) * 4);
  passes(a, b, w, h, box_radius(radius));
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), &a[size_t(y) * w], size_t(w) * 4);
}
}  // namespace

void blur_image_scalar(QImage& img, float radius, bool extend_edges) {
  blur_pixels(img, radius, [extend_edges](Pixels& a, Pixels& b, int w, int h, int r) {
    for (int i = 0; i < 3; ++i) {
      box_blur_h(a.get(), b.get(), w, h, r, extend_edges);
      a.swap(b);
    }
    transpose(a.get(), b.get(), w, h);
    a.swap(b);
    for (int i = 0; i < 3; ++i) {
      box_blur_h(a.get(), b.get(), h, w, r, extend_edges);
      a.swap(b);
    }
    transpose(a.get(), b.get(), h, w);
    a.swap(b);
  });
}

void blur_image(QImage& img, float radius, bool extend_edges) {
#if defined(__SSE2__)
  blur_pixels(img, radius, [extend_edges](Pixels& a, Pixels& b, int w, int h, int r) {
    // The passes along rows run down the columns of the transposed image, four pixels at once.
    transpose(a.get(), b.get(), w, h);
    a.swap(b);
    for (int i = 0; i < 3; ++i) {
      box_blur_v(a.get(), b.get(), h, w, r, extend_edges);
      a.swap(b);
    }
    transpose(a.get(), b.get(), h, w);
    a.swap(b);
    for (int i = 0; i < 3; ++i) {
      box_blur_v(a.get(), b.get(), w, h, r, extend_edges);
      a.swap(b);
    }
  });
#else
  blur_image_scalar(img, radius, extend_edges);
#endif
}
bool QPainterRenderer::reblur_part(KeptBlur& k, const QImage& surface, QRect changed, float radius, int down,
                                   QRect part) {
  // A box blur's pixel reads `reach` pixels each way, so blurring the changed pixels with twice
  // that around them gives every pixel within `reach` of them exactly as a whole blur would
  // (where the area meets the copy's edge, both extend the same edge pixels).
  const int reach = 3 * std::min(box_radius(radius / float(down)), 128);
  const QRect grid = down > 1 ? k.small.rect() : k.raw.rect();
  // The changed pixels in the blurred copy's grid; a change inside the last, partial blocks
  // (which the shrunk copy leaves out) changes nothing there.
  const QRect cells = down > 1 ? QRect(QPoint(changed.left() / down, changed.top() / down),
                                       QPoint(changed.right() / down, changed.bottom() / down)) & grid
                               : changed;
  const QRect out = cells.adjusted(-reach, -reach, reach, reach) & grid;
  const QRect in = out.adjusted(-reach, -reach, reach, reach) & grid;
  if (qint64(in.width()) * in.height() * 4 > qint64(grid.width()) * grid.height() * 3) return false;
  copy_into(k.raw, surface, changed, changed.topLeft() + k.source.topLeft());
  if (cells.isEmpty()) return true;
  QRect redrawn;  // of the piece's pixels, relative to the source
  if (down > 1) {
    shrink_into(k.raw, down, k.small, cells);
    QImage sub = k.small.copy(in);
    blur_image(sub, radius / float(down), true);
    copy_into(k.blurred, sub, out, out.topLeft() - in.topLeft());
    // A grown pixel mixes the two cells about it: the pixels over `out` and one cell around,
    // and past the last cells every pixel to the edge (they all mix the last two).
    const int sw = grid.width(), sh = grid.height();
    const int x0 = std::max(0, (out.left() - 1) * down), y0 = std::max(0, (out.top() - 1) * down);
    const int x1 = out.right() >= sw - 2 ? k.raw.width() - 1 : (out.right() + 2) * down;
    const int y1 = out.bottom() >= sh - 2 ? k.raw.height() - 1 : (out.bottom() + 2) * down;
    redrawn = QRect(QPoint(x0, y0), QPoint(x1, y1)) & part;
    if (redrawn.isEmpty()) return true;
    grow_into(k.piece, redrawn.topLeft() - part.topLeft(), k.blurred, down, redrawn);
  } else {
    redrawn = out & part;
    if (redrawn.isEmpty()) return true;
    QImage sub = k.raw.copy(in);
    blur_image(sub, radius, true);
    copy_into(k.piece, sub, redrawn.translated(-part.topLeft()), redrawn.topLeft() - in.topLeft());
  }
  const QRect piece_area = redrawn.translated(-part.topLeft());
  k.opaque = k.opaque ? all_opaque(k.piece, piece_area) : all_opaque(k.piece);
  return true;
}

void QPainterRenderer::reblur_whole(KeptBlur& k, float radius, int down, QRect part) {
  QImage small = down > 1 ? shrink(k.raw, down) : QImage();
  QImage made = down > 1 ? small : k.raw;
  blur_image(made, radius / float(down), true);
  k.blurred = down > 1 ? made : QImage();
  k.small = std::move(small);
  k.piece = down > 1 ? grow(made, down, part) : made.copy(part);
  k.opaque = all_opaque(k.piece);
}

void QPainterRenderer::draw_backdrop(QPainter& p, QImage& surface, const BackdropBlurPrim& b, float scale, uint64_t key,
                                     const QRect* region, bool on_target) {
  // The painter may be active on `surface`; read the pixels painted so far.
  QRectF dev = p.transform().mapRect(QRectF(b.bounds.left(), b.bounds.top(), b.bounds.size.width, b.bounds.size.height));
  int pad = int(std::ceil(b.radius * scale));
  QRect src = dev.toAlignedRect().adjusted(-pad, -pad, pad, pad).intersected(surface.rect());
  // Only the box's own pixels are shown: the pad around it is read, never drawn.
  const QRect shown = dev.toAlignedRect().intersected(src);
  if (shown.isEmpty()) return;
  bool fresh = !region || region->contains(src);
  // Large radii blur a downscaled copy: same look, a fraction of the cost.
  const float r = b.radius * scale;
  const int down = r > 8 ? std::min(4, int(r / 4)) : 1;
  const QRect part = shown.translated(-src.topLeft());
  auto kept = blurs_.find(key);
  if (kept != blurs_.end() && kept->second.source != src) kept = blurs_.end();
  // A pass that holds the whole source sees this frame's pixels under the blur: the kept blur
  // still holds when they are the ones it was made from (a popover over a still page), and
  // where only part of them changed (a neighbour's glow), only that part is blurred again.
  // A pass over part of the source, on the frame itself, holds this frame's pixels inside its
  // region and the last frame's outside it, where nothing under the blur changed unless the
  // damage took it in (damage.hpp: a blur's change and its reach lie in one pass): the kept
  // source is brought up to date from the region alone.
  const QRect live = !fresh && on_target ? (*region & src).translated(-src.topLeft()) : QRect();
  if (kept != blurs_.end() && (fresh || !live.isEmpty())) {
    KeptBlur& k = kept->second;
    const QRect changed = changed_box(k.raw, surface, src.topLeft(), fresh ? k.raw.rect() : live);
    if (!changed.isEmpty() && !reblur_part(k, surface, changed, r, down, part)) {
      if (fresh) {
        kept = blurs_.end();
      } else {
        copy_into(k.raw, surface, changed, changed.topLeft() + src.topLeft());
        reblur_whole(k, r, down, part);
      }
    }
  }
  const QImage* piece;
  bool opaque = false;
  const QPoint at = shown.topLeft();
  QImage made;
  if (kept != blurs_.end()) {
    kept->second.used = frame_;
    piece = &kept->second.piece;
    opaque = kept->second.opaque;
  } else {
    QImage raw = surface.copy(src);
    QImage small = down > 1 ? shrink(raw, down) : QImage();
    made = down > 1 ? small : raw;
    blur_image(made, r / float(down), true);
    QImage blurred = down > 1 ? made : QImage();
    // Kept at device size, so drawing it again is a masked copy.
    made = down > 1 ? grow(made, down, part) : made.copy(part);
    if (!fresh) missed_blur_ = true;
    piece = &made;
    opaque = all_opaque(made);
    if (fresh) {
      KeptBlur& k = blurs_[key];
      k = {std::move(raw), std::move(made), src, frame_, opaque, std::move(small), std::move(blurred)};
      piece = &k.piece;
    }
  }
  QTransform t = p.transform();
  if (t.m11() > 0 && t.m22() > 0 &&
      blit(p, surface, *piece, QPointF((at.x() - t.dx()) / t.m11(), (at.y() - t.dy()) / t.m22()), &b.bounds,
           &b.radii, false, 1, true, opaque))
    return;
  p.save();
  p.resetTransform();
  p.setClipPath(t.map(rounded_path(b.bounds, b.radii)), Qt::IntersectClip);
  p.drawImage(at, *piece);
  p.restore();
}
}  // namespace gui
