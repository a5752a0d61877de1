#include "gui/src/renderer.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <vector>

#include "gui/src/text.hpp"

namespace gui {
namespace {

QColor qcolor(Hsla c) {
  Rgba r = c.to_rgba();
  return QColor(r.r, r.g, r.b, r.a);
}

QBrush fill_brush(const Fill& f, const Bounds& b) {
  if (!f.gradient) return QBrush(qcolor(f.color));
  const LinearGradient& g = *f.gradient;
  // CSS gradient line: through the centre at the given angle, long enough to reach the corners.
  double a = g.angle_deg * M_PI / 180.0;
  double dx = std::sin(a), dy = -std::cos(a);
  double len = std::abs(b.size.width * dx) + std::abs(b.size.height * dy);
  QPointF c(b.center().x, b.center().y);
  QLinearGradient lg(c - QPointF(dx, dy) * len / 2, c + QPointF(dx, dy) * len / 2);
  for (const GradientStop& s : g.stops) lg.setColorAt(std::clamp(s.position, 0.f, 1.f), qcolor(s.color));
  return QBrush(lg);
}

void box_blur_h(const uint32_t* src, uint32_t* dst, int w, int h, int r) {
  float inv = 1.f / float(2 * r + 1);
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src + size_t(y) * w;
    uint32_t* d = dst + size_t(y) * w;
    int acc[4] = {0, 0, 0, 0};
    auto add = [&](int x, int sign) {
      if (x < 0 || x >= w) return;
      uint32_t p = s[x];
      acc[0] += sign * int(p & 0xff);
      acc[1] += sign * int((p >> 8) & 0xff);
      acc[2] += sign * int((p >> 16) & 0xff);
      acc[3] += sign * int(p >> 24);
    };
    for (int x = -r; x <= r; ++x) add(x, 1);
    for (int x = 0; x < w; ++x) {
      d[x] = uint32_t(acc[0] * inv + 0.5f) | uint32_t(acc[1] * inv + 0.5f) << 8 |
             uint32_t(acc[2] * inv + 0.5f) << 16 | uint32_t(acc[3] * inv + 0.5f) << 24;
      add(x + r + 1, 1);
      add(x - r, -1);
    }
  }
}

void transpose(const uint32_t* src, uint32_t* dst, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[size_t(x) * h + y] = src[size_t(y) * w + x];
}

}  // namespace

QPainterPath rounded_path(const Bounds& b, const Corners& rr) {
  Corners r = rr.clamped(b.size);
  QPainterPath p;
  float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
  if (r.is_zero()) {
    p.addRect(QRectF(x, y, w, h));
    return p;
  }
  p.moveTo(x + r.top_left, y);
  p.lineTo(x + w - r.top_right, y);
  if (r.top_right > 0) p.arcTo(QRectF(x + w - 2 * r.top_right, y, 2 * r.top_right, 2 * r.top_right), 90, -90);
  p.lineTo(x + w, y + h - r.bottom_right);
  if (r.bottom_right > 0)
    p.arcTo(QRectF(x + w - 2 * r.bottom_right, y + h - 2 * r.bottom_right, 2 * r.bottom_right, 2 * r.bottom_right), 0, -90);
  p.lineTo(x + r.bottom_left, y + h);
  if (r.bottom_left > 0) p.arcTo(QRectF(x, y + h - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left), 270, -90);
  p.lineTo(x, y + r.top_left);
  if (r.top_left > 0) p.arcTo(QRectF(x, y, 2 * r.top_left, 2 * r.top_left), 180, -90);
  p.closeSubpath();
  return p;
}

void blur_image(QImage& img, float radius) {
  if (radius <= 0 || img.isNull()) return;
  if (img.format() != QImage::Format_ARGB32_Premultiplied)
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int w = img.width(), h = img.height();
  // Three box blurs of width ~ sigma * sqrt(12 / 3 + 1) approximate a Gaussian.
  float sigma = radius / 2;
  int r = std::max(1, int(std::lround(std::sqrt(12.f * sigma * sigma / 3.f + 1.f) / 2.f)));
  std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&a[size_t(y) * w], img.constScanLine(y), size_t(w) * 4);
  for (int i = 0; i < 3; ++i) {
    box_blur_h(a.data(), b.data(), w, h, r);
    a.swap(b);
  }
  transpose(a.data(), b.data(), w, h);
  a.swap(b);
  for (int i = 0; i < 3; ++i) {
    box_blur_h(a.data(), b.data(), h, w, r);
    a.swap(b);
  }
  transpose(a.data(), b.data(), h, w);
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), &b[size_t(y) * w], size_t(w) * 4);
}

void QPainterRenderer::draw(const Scene& scene, QImage& target, float scale, Hsla background) {
  ++frame_;
  target.fill(qcolor(background));
  struct Layer {
    QImage image;
    std::unique_ptr<QPainter> painter;
    float opacity;
  };
  std::vector<std::unique_ptr<Layer>> layers;  // stable addresses: painters point at them
  auto painter = std::make_unique<QPainter>(&target);
  QPainter* p = painter.get();
  QImage* surface = &target;
  auto setup = [&](QPainter& pp) {
    pp.setRenderHint(QPainter::Antialiasing);
    pp.setRenderHint(QPainter::SmoothPixmapTransform);
    pp.scale(scale, scale);
  };
  setup(*p);
  for (const Primitive& prim : scene.primitives()) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QuadPrim>) {
            draw_quad(*p, v);
          } else if constexpr (std::is_same_v<T, ShadowPrim>) {
            draw_shadow(*p, v, scale);
          } else if constexpr (std::is_same_v<T, TextPrim>) {
            draw_text(*p, v);
          } else if constexpr (std::is_same_v<T, ImagePrim>) {
            draw_image(*p, v);
          } else if constexpr (std::is_same_v<T, PathPrim>) {
            if (v.fill) p->fillPath(v.path, qcolor(*v.fill));
            if (v.stroke) {
              QPen pen(qcolor(v.stroke->color), v.stroke->width, Qt::SolidLine, v.stroke->cap, v.stroke->join);
              p->strokePath(v.path, pen);
            }
          } else if constexpr (std::is_same_v<T, BackdropBlurPrim>) {
            draw_backdrop(*p, *surface, v, scale);
          } else if constexpr (std::is_same_v<T, ClipPush>) {
            p->save();
            p->setClipPath(rounded_path(v.bounds, v.radii), Qt::IntersectClip);
          } else if constexpr (std::is_same_v<T, ClipPop>) {
            p->restore();
          } else if constexpr (std::is_same_v<T, OpacityPush>) {
            auto l = std::make_unique<Layer>();
            l->image = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
            l->image.fill(Qt::transparent);
            l->painter = std::make_unique<QPainter>(&l->image);
            setup(*l->painter);
            // Keep the clip in force inside the layer.
            if (p->hasClipping()) l->painter->setClipPath(p->clipPath());
            l->opacity = v.opacity;
            p = l->painter.get();
            surface = &l->image;
            layers.push_back(std::move(l));
          } else if constexpr (std::is_same_v<T, OpacityPop>) {
            if (layers.empty()) return;
            std::unique_ptr<Layer> l = std::move(layers.back());
            layers.pop_back();
            l->painter->end();
            p = layers.empty() ? painter.get() : layers.back()->painter.get();
            surface = layers.empty() ? &target : &layers.back()->image;
            p->save();
            p->resetTransform();
            p->setOpacity(l->opacity);
            p->drawImage(0, 0, l->image);
            p->restore();
          }
        },
        prim);
  }
  layers.clear();
  painter->end();
  std::erase_if(shadows_, [&](const auto& kv) { return kv.second.used + 2 < frame_; });
}

void QPainterRenderer::draw_quad(QPainter& p, const QuadPrim& q) {
  QPainterPath outer = rounded_path(q.bounds, q.radii);
  if (q.fill) p.fillPath(outer, fill_brush(*q.fill, q.bounds));
  const Edges<float>& bw = q.border;
  if (bw.top <= 0 && bw.right <= 0 && bw.bottom <= 0 && bw.left <= 0) return;
  QColor bc = qcolor(q.border_color);
  if (q.dashed) {
    float wv = std::max({bw.top, bw.right, bw.bottom, bw.left});
    QPen pen(bc, wv);
    pen.setDashPattern({4, 3});
    pen.setCapStyle(Qt::FlatCap);
    p.strokePath(rounded_path(q.bounds.inset(wv / 2), q.radii.shrunk(wv / 2)), pen);
    return;
  }
  Bounds inner{{q.bounds.left() + bw.left, q.bounds.top() + bw.top},
               {std::max(0.f, q.bounds.size.width - bw.left - bw.right),
                std::max(0.f, q.bounds.size.height - bw.top - bw.bottom)}};
  Corners r = q.radii;
  Corners ir{std::max(0.f, r.top_left - std::max(bw.top, bw.left)),
             std::max(0.f, r.top_right - std::max(bw.top, bw.right)),
             std::max(0.f, r.bottom_right - std::max(bw.bottom, bw.right)),
             std::max(0.f, r.bottom_left - std::max(bw.bottom, bw.left))};
  QPainterPath ring = outer;
  ring.addPath(rounded_path(inner, ir));
  ring.setFillRule(Qt::OddEvenFill);
  p.fillPath(ring, bc);
}

std::shared_ptr<QImage> QPainterRenderer::shadow_image(const ShadowPrim& s, float scale, QPointF& origin) {
  const BoxShadow& sh = s.shadow;
  Rgba c = sh.color.to_rgba();
  char key[256];
  std::snprintf(key, sizeof key, "%.2f|%.2f|%.2f,%.2f,%.2f,%.2f|%.2f|%.2f|%02x%02x%02x%02x|%d|%.2f|%.2f,%.2f",
                s.bounds.size.width, s.bounds.size.height, s.radii.top_left, s.radii.top_right,
                s.radii.bottom_right, s.radii.bottom_left, sh.blur, sh.spread, c.r, c.g, c.b, c.a,
                int(sh.inset), scale, sh.inset ? sh.offset.x : 0.f, sh.inset ? sh.offset.y : 0.f);
  auto it = shadows_.find(key);
  if (it != shadows_.end()) {
    it->second.used = frame_;
    origin = it->second.origin;
    return it->second.image;
  }
  float margin = sh.blur + 2;
  QColor col = qcolor(sh.color);
  std::shared_ptr<QImage> img;
  if (!sh.inset) {
    Bounds shape{{-sh.spread, -sh.spread},
                 {s.bounds.size.width + 2 * sh.spread, s.bounds.size.height + 2 * sh.spread}};
    Corners rr{s.radii.top_left + sh.spread, s.radii.top_right + sh.spread,
               s.radii.bottom_right + sh.spread, s.radii.bottom_left + sh.spread};
    if (sh.spread < 0) rr = s.radii.shrunk(-sh.spread);
    origin = {shape.left() - margin, shape.top() - margin};
    int w = int(std::ceil((shape.size.width + 2 * margin) * scale));
    int h = int(std::ceil((shape.size.height + 2 * margin) * scale));
    img = std::make_shared<QImage>(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img->fill(Qt::transparent);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-origin);
    p.fillPath(rounded_path(shape, rr), col);
    p.end();
  } else {
    // Everything outside the offset, shrunk shape, blurred, later clipped to the box.
    origin = {-margin, -margin};
    int w = int(std::ceil((s.bounds.size.width + 2 * margin) * scale));
    int h = int(std::ceil((s.bounds.size.height + 2 * margin) * scale));
    img = std::make_shared<QImage>(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img->fill(col);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-origin);
    Bounds hole{{sh.offset.x + sh.spread, sh.offset.y + sh.spread},
                {std::max(0.f, s.bounds.size.width - 2 * sh.spread),
                 std::max(0.f, s.bounds.size.height - 2 * sh.spread)}};
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(rounded_path(hole, s.radii.shrunk(sh.spread)), Qt::black);
    p.end();
  }
  blur_image(*img, sh.blur * scale);
  shadows_[key] = {img, origin, frame_};
  return img;
}

void QPainterRenderer::draw_shadow(QPainter& p, const ShadowPrim& s, float scale) {
  if (s.shadow.color.is_transparent()) return;
  QPointF origin;
  auto img = shadow_image(s, scale, origin);
  QPointF at = QPointF(s.bounds.left(), s.bounds.top()) + origin;
  QRectF dst(at, QSizeF(img->width() / scale, img->height() / scale));
  if (!s.shadow.inset) {
    dst.translate(s.shadow.offset.x, s.shadow.offset.y);
    // The box itself covers its shadow; clip it out so translucent boxes stay clean.
    p.save();
    QPainterPath outside;
    outside.addRect(dst.adjusted(-1, -1, 1, 1));
    outside.addPath(rounded_path(s.bounds, s.radii));
    outside.setFillRule(Qt::OddEvenFill);
    p.setClipPath(outside, Qt::IntersectClip);
    p.drawImage(dst, *img);
    p.restore();
  } else {
    p.save();
    p.setClipPath(rounded_path(s.bounds, s.radii), Qt::IntersectClip);
    p.drawImage(dst, *img);
    p.restore();
  }
}

void QPainterRenderer::draw_text(QPainter& p, const TextPrim& t) {
  const ShapedText& st = *t.text;
  QColor base = qcolor(t.color);
  for (const auto& ln : st.lines) {
    float dx = 0;
    if (t.align == TextAlign::Center) dx = (t.bounds.size.width - ln.width) / 2;
    else if (t.align == TextAlign::Right) dx = t.bounds.size.width - ln.width;
    QPointF o(t.bounds.left() + dx, t.bounds.top());
    for (const auto& bg : ln.backgrounds)
      p.fillRect(QRectF(o.x() + bg.rect.left(), o.y() + bg.rect.top(), bg.rect.size.width, bg.rect.size.height),
                 qcolor(bg.color));
    for (const auto& g : ln.glyphs) {
      p.setPen(g.color ? qcolor(*g.color) : base);
      p.drawGlyphRun(o, g.run);
    }
    for (const auto& d : ln.decorations) {
      QColor c = d.use_text_color ? base : qcolor(d.color);
      QRectF r(o.x() + d.rect.left(), o.y() + d.rect.top(), d.rect.size.width, d.rect.size.height);
      if (!d.wavy) {
        p.fillRect(r, c);
      } else {
        QPainterPath wave;
        float amp = 1.5f, period = 4;
        wave.moveTo(r.left(), r.top());
        for (float x = 0; x <= r.width(); x += period / 2)
          wave.lineTo(r.left() + x, r.top() + (int(x / (period / 2)) % 2 ? amp : -amp));
        p.strokePath(wave, QPen(c, d.rect.size.height));
      }
    }
  }
}

void QPainterRenderer::draw_image(QPainter& p, const ImagePrim& i) {
  p.save();
  p.setOpacity(p.opacity() * i.opacity);
  QRectF dst(i.bounds.left(), i.bounds.top(), i.bounds.size.width, i.bounds.size.height);
  if (i.rotation_deg != 0) {
    QPointF c = dst.center();
    p.translate(c);
    p.rotate(i.rotation_deg);
    p.translate(-c);
  }
  if (!i.radii.is_zero()) p.setClipPath(rounded_path(i.bounds, i.radii), Qt::IntersectClip);
  if (i.grayscale) {
    QImage g = i.image->copy(i.source.toAlignedRect()).convertToFormat(QImage::Format_Grayscale8);
    p.drawImage(dst, g);
  } else {
    p.drawImage(dst, *i.image, i.source);
  }
  p.restore();
}

void QPainterRenderer::draw_backdrop(QPainter& p, QImage& surface, const BackdropBlurPrim& b, float scale) {
  // The painter may be active on `surface`; read the pixels painted so far.
  QRectF dev = p.transform().mapRect(QRectF(b.bounds.left(), b.bounds.top(), b.bounds.size.width, b.bounds.size.height));
  int pad = int(std::ceil(b.radius * scale));
  QRect src = dev.toAlignedRect().adjusted(-pad, -pad, pad, pad).intersected(surface.rect());
  if (src.isEmpty()) return;
  QImage piece = surface.copy(src);
  // Large radii blur a downscaled copy: same look, a fraction of the cost.
  float r = b.radius * scale;
  int down = r > 8 ? std::min(4, int(r / 4)) : 1;
  if (down > 1)
    piece = piece.scaled(std::max(1, piece.width() / down), std::max(1, piece.height() / down),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  blur_image(piece, r / float(down));
  p.save();
  p.setClipPath(rounded_path(b.bounds, b.radii), Qt::IntersectClip);
  QTransform t = p.transform();
  p.resetTransform();
  QPainterPath clip = t.map(rounded_path(b.bounds, b.radii));
  p.setClipPath(clip, Qt::IntersectClip);
  p.drawImage(QRectF(src), piece);
  p.restore();
}

}  // namespace gui
