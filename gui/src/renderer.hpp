// QPainterRenderer: draws a Scene into a raster image with QPainter.
//
// Decisions:
// - Rounded shapes are painter paths with per-corner radii; per-side borders are the ring
//   between the outer shape and the inner shape (radii shrunk by the border widths).
// - Blurred shadows are rendered once into an image per (size, radii, blur, spread, colour,
//   inset) and reused; the blur is three box blurs, close to a Gaussian of sigma = blur / 2.
// - Opacity layers paint into an offscreen image that is composited once, so overlapping
//   children do not show through each other.
// - Backdrop blur copies the already painted pixels under the shape, blurs them (downscaled for
//   large radii) and draws them back clipped to the rounded shape.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "gui/src/scene.hpp"

class QPainter;

namespace gui {

QPainterPath rounded_path(const Bounds& b, const Corners& r);
// Blurs a premultiplied ARGB32 image in place (three box passes per axis).
void blur_image(QImage& img, float radius);

class QPainterRenderer {
 public:
  // Paints `scene` into `target` (logical coordinates scaled by `scale`), clearing it to
  // `background` first.
  void draw(const Scene& scene, QImage& target, float scale, Hsla background);
  size_t shadow_cache_size() const { return shadows_.size(); }

 private:
  std::shared_ptr<QImage> shadow_image(const ShadowPrim& s, float scale, QPointF& origin);
  void draw_quad(QPainter& p, const QuadPrim& q);
  void draw_shadow(QPainter& p, const ShadowPrim& s, float scale);
  void draw_text(QPainter& p, const TextPrim& t);
  void draw_image(QPainter& p, const ImagePrim& i);
  void draw_backdrop(QPainter& p, QImage& surface, const BackdropBlurPrim& b, float scale);

  struct CachedShadow {
    std::shared_ptr<QImage> image;
    QPointF origin;  // offset of the image's top-left from the box's top-left, logical px
    uint64_t used;
  };
  std::unordered_map<std::string, CachedShadow> shadows_;
  uint64_t frame_ = 0;
};

}  // namespace gui
