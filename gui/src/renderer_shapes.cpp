// The raster renderer's rounded shapes: the kept coverage masks, rounded clips set as their
// rectangle with the partly covered pixels blended back, solid and rounded fills written
// straight into the image, masked picture copies (blit), and the brushes and paths QPainter
// draws the rest with.
#include "gui/src/renderer.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/src/raster.hpp"

namespace gui {

using namespace raster;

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
std::shared_ptr<const QPainterRenderer::RoundMask> QPainterRenderer::round_mask(const float (&shape)[16], bool ring,
                                                                              QPoint at) {
  std::string key(reinterpret_cast<const char*>(shape), sizeof shape);
  key += char(ring);
  if (!at.isNull()) key.append(reinterpret_cast<const char*>(&at), sizeof at);
  auto it = masks_.find(key);
  if (it != masks_.end()) {
    it->second.used = frame_;
    return it->second.mask;
  }
  RRect o{shape[0], shape[1], shape[2], shape[3], shape[4], shape[5], shape[6], shape[7]};
  RRect in{shape[8], shape[9], shape[10], shape[11], shape[12], shape[13], shape[14], shape[15]};
  auto m = std::make_shared<RoundMask>();
  int rows = std::max(0, int(std::ceil(o.b)) - at.y());
  m->rows.resize(size_t(rows));
  std::vector<uint16_t> ks;
  for (int ry = 0; ry < rows; ++ry) {
    RoundMask::Row& row = m->rows[size_t(ry)];
    const int y = ry + at.y();
    int f0, f1, z0, z1, s0 = 1, s1 = 0;
    row_spans(o, y, f0, f1, z0, z1);
    if (z1 < z0) continue;
    if (ring) full_span(in, y, s0, s1);  // fully inside the hole: nothing to paint
    auto k_at = [&](int x) -> uint16_t {
      if (x >= s0 && x < s1) return 0;
      float cov = x >= f0 && x < f1 ? 1.f : coverage(o, x, y);
      if (ring) cov -= coverage(in, x, y);
      if (cov <= 0.002f) return 0;
      return uint16_t(std::min(256u, uint32_t(cov * 256 + 0.5f)));
    };
    // Pixels [z0, z1] as: partial ones, then a run that is all covered (or, in a ring, all
    // hole), then partial ones again.
    int m0, m1;
    uint16_t mid;
    if (!ring && f1 > f0) {
      m0 = std::max(f0, z0), m1 = std::min(f1, z1 + 1), mid = 256;
    } else if (ring && s1 > s0) {
      m0 = std::max(s0, z0), m1 = std::min(s1, z1 + 1), mid = 0;
    } else {
      // A row across a straight top or bottom edge (or a ring's row with no hole) covers its
      // middle evenly but not wholly: one coverage for the run, not one reckoned per pixel
      // across the width of every bubble's edge rows.
      int a, b;
      if (f1 > f0) a = std::max(f0, z0), b = std::min(f1, z1 + 1);
      else flat_span(o, z0, z1 + 1, a, b);
      if (ring) {
        int ia, ib;
        flat_span(in, a, std::max(a, b), ia, ib);
        a = ia, b = ib;
      }
      if (b - a >= 2) m0 = a, m1 = b, mid = k_at(a);
      else m0 = m1 = z1 + 1, mid = 0;
    }
    if (m1 < m0) m0 = m1 = z1 + 1;
    ks.clear();
    for (int x = z0; x < m0; ++x) ks.push_back(k_at(x));
    for (int x = m1; x <= z1; ++x) ks.push_back(k_at(x));
    row = {z0 - at.x(), m0 - at.x(), m1 - at.x(), z1 + 1 - at.x(), mid, uint32_t(m->cov.size())};
    m->cov.insert(m->cov.end(), ks.begin(), ks.end());
  }
  masks_[key] = {m, frame_};
  return m;
}

// Calls `f(x0, x1, k, flat)` for the runs of row `mr` (mask coordinates) clipped to [L, R): `k`
// holds the run's coverage per pixel, or is null for a run all of coverage `flat`.
template <class F>
void QPainterRenderer::mask_runs(const RoundMask& m, const RoundMask::Row& mr, int L, int R, F&& f) {
  const uint16_t* k = m.cov.data() + mr.offset;
  auto run = [&](int a, int b, const uint16_t* ka, uint32_t flat) {
    int x0 = std::max(a, L), x1 = std::min(b, R);
    if (x0 < x1) f(x0, x1, ka ? ka + (x0 - a) : nullptr, flat);
  };
  run(L, std::min(mr.z0, R), nullptr, 0);
  run(mr.z0, mr.m0, k, 0);
  run(mr.m0, mr.m1, nullptr, mr.mid);
  run(mr.m1, mr.z1, k + (mr.m0 - mr.z0), 0);
  run(std::max(mr.z1, L), R, nullptr, 0);
}

bool QPainterRenderer::push_round_clip(QPainter& p, QImage& surface, const ClipPush& c) {
  if ((!clips_.empty() && !clips_.back()) || surface.format() != QImage::Format_ARGB32_Premultiplied) return false;
  QTransform t = p.transform();
  if (t.type() > QTransform::TxScale) return false;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
  if (std::abs(sx - sy) > 1e-4f) return false;
  const Bounds& b = c.bounds;
  Corners k = c.radii.clamped(b.size);
  float ox = std::floor(b.left() * sx + dx), oy = std::floor(b.top() * sy + dy);
  const float shape[16] = {b.left() * sx + dx - ox, b.top() * sy + dy - oy, b.right() * sx + dx - ox,
                           b.bottom() * sy + dy - oy, k.top_left * sx, k.top_right * sx, k.bottom_right * sx,
                           k.bottom_left * sx};
  QPoint origin{int(ox), int(oy)};
  QRect box(origin, QPoint(int(std::ceil(shape[2])) - 1 + origin.x(), int(std::ceil(shape[3])) - 1 + origin.y()));
  QRect area = box.intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  RoundClip rc{clips_.size() + 1, &surface, area, origin, round_mask(shape, false), {}};
  // Only pixels short of full coverage are kept: the edges and corner squares.
  const int L = area.left() - origin.x(), R = area.right() + 1 - origin.x();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(surface.constScanLine(y)) + origin.x();
    size_t my = size_t(y - origin.y());
    if (my >= rc.mask->rows.size()) {
      rc.kept.insert(rc.kept.end(), row + L, row + R);
      continue;
    }
    const auto& mr = rc.mask->rows[my];
    mask_runs(*rc.mask, mr, L, R, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
      if (!kv && flat >= 256) return;
      rc.kept.insert(rc.kept.end(), row + x0, row + x1);
    });
  }
  // Set in device pixels: the rectangle is exactly the pixels the kept copy surrounds.
  p.resetTransform();
  p.setClipRect(box, Qt::IntersectClip);
  p.setTransform(t);
  clips_.push_back(area);
  rounds_.push_back(std::move(rc));
  return true;
}

void QPainterRenderer::pop_round_clip() {
  RoundClip rc = std::move(rounds_.back());
  rounds_.pop_back();
  QImage& surface = *rc.surface;
  const uint32_t* old = rc.kept.data();
  auto lerp = [](uint32_t o, uint32_t n, uint32_t kv) {
    if (kv >= 256) return n;
    if (kv == 0) return o;
    // Per channel o + (n - o) * k, two channels per word.
    uint32_t orb = o & 0x00ff00ff, oag = o >> 8 & 0x00ff00ff, nrb = n & 0x00ff00ff, nag = n >> 8 & 0x00ff00ff;
    uint32_t rb = (orb * (256 - kv) + nrb * kv) >> 8 & 0x00ff00ff;
    uint32_t ag = (oag * (256 - kv) + nag * kv) >> 8 & 0x00ff00ff;
    return rb | ag << 8;
  };
  const QRect& area = rc.area;
  const int L = area.left() - rc.origin.x(), R = area.right() + 1 - rc.origin.x();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface.scanLine(y)) + rc.origin.x();
    size_t my = size_t(y - rc.origin.y());
    if (my >= rc.mask->rows.size()) {
      std::copy(old, old + (R - L), row + L);
      old += R - L;
      continue;
    }
    const auto& mr = rc.mask->rows[my];
    mask_runs(*rc.mask, mr, L, R, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
      if (!kv && flat >= 256) return;
      for (int x = x0; x < x1; ++x, ++old) row[x] = lerp(*old, row[x], kv ? kv[x - x0] : flat);
    });
  }
}

bool QPainterRenderer::fill_rounded(QPainter& p, QImage& surface, const Bounds& ob, const Corners& orad,
                                    const Bounds* ib, const Corners* irad, Hsla color) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
  if (std::abs(sx - sy) > 1e-4f) return false;
  Rgba c = color.to_rgba();
  if (c.a == 0) return true;
  // The shape's coverage depends only on its size, radii and place within a pixel: it is made
  // once, relative to the pixel holding its top-left corner, and reused (rows of equal tiles).
  float ox = std::floor(ob.left() * sx + dx), oy = std::floor(ob.top() * sy + dy);
  auto dev = [&](const Bounds& b, const Corners& c0, float* out) {
    Corners k = c0.clamped(b.size);
    const float v[8] = {b.left() * sx + dx - ox, b.top() * sy + dy - oy, b.right() * sx + dx - ox,
                        b.bottom() * sy + dy - oy, k.top_left * sx, k.top_right * sx, k.bottom_right * sx,
                        k.bottom_left * sx};
    std::copy(v, v + 8, out);
  };
  float shape[16] = {};
  dev(ob, orad, shape);
  bool ring = ib && !ib->empty();
  if (ring) dev(*ib, *irad, shape + 8);
  auto mask = round_mask(shape, ring);
  const uint32_t src = premultiplied(color);
  int X = int(ox), Y = int(oy);
  QRect area(QPoint(X, Y), QPoint(int(std::ceil(shape[2])) - 1 + X, int(std::ceil(shape[3])) - 1 + Y));
  area = area.intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  const int L = area.left() - X, R = area.right() + 1 - X;  // mask coordinates, [L, R)
  // scanLine() checks for a detach on every call: taken once, it was a fifth of a small fill.
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    size_t my = size_t(y - Y);
    if (my >= mask->rows.size()) continue;
    const RoundMask::Row& mr = mask->rows[my];
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + X;
    const uint16_t* k = mask->cov.data() + mr.offset;
    auto partial = [&](int a, int b, const uint16_t* ka) {
      for (int x = std::max(a, L), e = std::min(b, R); x < e; ++x) {
        uint32_t kv = ka[x - a];
        if (!kv) continue;
        uint32_t s = kv >= 256 ? src : scale_px(src, kv);
        row[x] = blend_px(row[x], s, s >> 24);
      }
    };
    partial(mr.z0, mr.m0, k);
    if (mr.mid >= 256) {
      around_hole(y, std::max(mr.m0, L), std::min(mr.m1, R), X, [&](int a, int e) {
        if (c.a == 255) fill_px(row + a, e - a, src);
        else blend_span(row + a, e - a, src, c.a);
      });
    } else if (mr.mid) {
      // An edge row's even run: the partial pixels' blend, one scaled colour for all of it.
      const uint32_t s = scale_px(src, mr.mid);
      if (s)
        around_hole(y, std::max(mr.m0, L), std::min(mr.m1, R), X, [&](int a, int e) { blend_span(row + a, e - a, s, s >> 24); });
    }
    partial(mr.m1, mr.z1, k + (mr.m0 - mr.z0));
  }
  return true;
}

bool QPainterRenderer::blit(QPainter& p, QImage& surface, const QImage& img, QPointF pos, const Bounds* mask,
                            const Corners* mask_r, bool outside, float opacity, bool snap, bool opaque) {
  QTransform t;
  if (img.format() != QImage::Format_ARGB32_Premultiplied || !writes_directly(p, surface, t)) return false;
  QPointF d = t.map(pos);
  if (!snap && (std::abs(d.x() - std::round(d.x())) > 0.01 || std::abs(d.y() - std::round(d.y())) > 0.01)) return false;
  int ox = int(std::round(d.x())), oy = int(std::round(d.y()));
  QRect area = QRect(ox, oy, img.width(), img.height()).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  std::optional<RRect> m;
  if (mask) {
    float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()), dy = float(t.dy());
    Corners c = mask_r->clamped(mask->size);
    m = RRect{mask->left() * sx + dx, mask->top() * sy + dy, mask->right() * sx + dx, mask->bottom() * sy + dy,
              c.top_left * sx, c.top_right * sx, c.bottom_right * sx, c.bottom_left * sx};
  }
  uint32_t op = uint32_t(std::clamp(opacity, 0.f, 1.f) * 256 + 0.5f);
  if (m && !outside && op >= 256) {
    // The mask's coverage is kept per shape and place: a backdrop, camera or avatar drawn
    // again each frame reckoned its edges' coverage anew, pixel by pixel. The kept coverage is
    // what the loop below gives at full opacity (one under 0.002 it leaves out changes no pixel).
    // Made from the device coordinates the loop below reads (not from the place within a
    // pixel): coverage reckoned relative to the pixel grid differs in its last bits.
    const float shape[16] = {m->l, m->t, m->r, m->b, m->tl, m->tr, m->br, m->bl};
    const int X = int(std::floor(m->l)), Y = int(std::floor(m->t));
    auto rm = round_mask(shape, false, {X, Y});
    uchar* bits = surface.bits();
    const qsizetype bpl = surface.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const size_t ry = size_t(y - Y);
      if (ry >= rm->rows.size()) continue;
      const RoundMask::Row& mr = rm->rows[ry];
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + X;
      auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y - oy)) - ox + X;
      mask_runs(*rm, mr, area.left() - X, area.right() + 1 - X, [&](int x0, int x1, const uint16_t* kv, uint32_t flat) {
        if (!kv && flat >= 256) {
          around_hole(y, x0, x1, X, [&](int a, int e) {
            if (opaque) std::memcpy(row + a, src + a, size_t(e - a) * 4);
            else blend_row(row + a, src + a, e - a);
          });
          return;
        }
        if (!kv && flat == 0) return;
        for (int x = x0; x < x1; ++x) {
          uint32_t k = kv ? kv[x - x0] : flat, sp = src[x];
          if (!sp || k == 0) continue;
          if (k < 256) sp = scale_px(sp, k);
          row[x] = blend_px(row[x], sp, sp >> 24);
        }
      });
    }
    return true;
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface.scanLine(y));
    auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y - oy)) - ox;
    // Mask spans of this row: full cover in [f0, f1), partial in [z0, f0) and [f1, z1).
    int f0 = 1, f1 = 0, z0 = 1, z1 = 0;
    if (m) row_spans(*m, y, f0, f1, z0, z1);
    int x = area.left(), end = area.right() + 1;
    if (m && !outside) {
      x = std::max(x, z0);
      end = std::min(end, z1);
    }
    for (; x < end; ++x) {
      // What the picture fully covers at full opacity: an opaque one replaces it (a row copy),
      // a translucent one blends four pixels at a time.
      if (op >= 256 && !outside && (!m || (x >= f0 && x < f1))) {
        const int e = m ? std::min(f1, end) : end;
        around_hole(y, x, e, 0, [&](int a, int b) {
          if (opaque) std::memcpy(row + a, src + a, size_t(b - a) * 4);
          else blend_row(row + a, src + a, b - a);
        });
        x = e - 1;
        continue;
      }
      uint32_t k = op;
      if (m) {
        bool full = x >= f0 && x < f1;
        bool partial = !full && x >= z0 && x < z1;
        if (outside) {
          if (full) {
            x = std::min(f1, end) - 1;
            continue;
          }
          if (partial) k = uint32_t(float(k) * (1 - coverage(*m, x, y)) + 0.5f);
        } else if (partial) {
          k = uint32_t(float(k) * coverage(*m, x, y) + 0.5f);
        }
      }
      uint32_t sp = src[x];
      if (!sp || k == 0) continue;
      if (k < 256) sp = scale_px(sp, k);
      row[x] = blend_px(row[x], sp, sp >> 24);
    }
  }
  return true;
}

bool QPainterRenderer::fast_fill(QPainter& p, QImage& surface, const Bounds& b, Hsla color) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  QRectF r = t.mapRect(QRectF(b.left(), b.top(), b.size.width, b.size.height));
  auto integral = [](qreal v) { return std::abs(v - std::round(v)) < 0.01; };
  if (!integral(r.left()) || !integral(r.top()) || !integral(r.right()) || !integral(r.bottom())) return false;
  QRect dev(QPoint(int(std::round(r.left())), int(std::round(r.top()))),
            QPoint(int(std::round(r.right())) - 1, int(std::round(r.bottom())) - 1));
  dev = dev.intersected(surface.rect());
  if (!clips_.empty()) dev = dev.intersected(*clips_.back());
  if (dev.isEmpty()) return true;
  Rgba c = color.to_rgba();
  if (c.a == 0) return true;
  const uint32_t src = premultiplied(color);
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = dev.top(); y <= dev.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
    around_hole(y, dev.left(), dev.right() + 1, 0, [&](int a, int e) {
      if (c.a == 255) fill_px(row + a, e - a, src);
      else blend_span(row + a, e - a, src, c.a);
    });
  }
  return true;
}

void QPainterRenderer::draw_quad(QPainter& p, QImage& surface, const QuadPrim& q) {
  const Edges<float>& bw = q.border;
  bool square = q.radii.is_zero();
  if (q.fill) {
    bool done = !q.fill->gradient && (square ? fast_fill(p, surface, q.bounds, q.fill->color)
                                             : fill_rounded(p, surface, q.bounds, q.radii, nullptr, nullptr, q.fill->color));
    if (!done) p.fillPath(rounded_path(q.bounds, q.radii), fill_brush(*q.fill, q.bounds));
  }
  if (bw.top <= 0 && bw.right <= 0 && bw.bottom <= 0 && bw.left <= 0) return;
  QColor bc = qcolor(q.border_color);
  if (square && !q.dashed) {
    const Bounds& b = q.bounds;
    float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
    Bounds sides[4] = {{{x, y}, {w, bw.top}}, {{x, y + h - bw.bottom}, {w, bw.bottom}},
                       {{x, y + bw.top}, {bw.left, h - bw.top - bw.bottom}},
                       {{x + w - bw.right, y + bw.top}, {bw.right, h - bw.top - bw.bottom}}};
    for (const Bounds& sb : sides)
      if (!sb.empty() && !fast_fill(p, surface, sb, q.border_color))
        p.fillRect(QRectF(sb.left(), sb.top(), sb.size.width, sb.size.height), bc);
    return;
  }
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
  if (fill_rounded(p, surface, q.bounds, q.radii, &inner, &ir, q.border_color)) return;
  // Only Qt's fallback needs the outline: made ahead of the direct fill, a path was built for
  // every bordered rounded box and dropped.
  QPainterPath ring = rounded_path(q.bounds, q.radii);
  ring.addPath(rounded_path(inner, ir));
  ring.setFillRule(Qt::OddEvenFill);
  p.fillPath(ring, bc);
}
bool QPainterRenderer::writes_directly(QPainter& p, const QImage& surface, QTransform& t) const {
  if ((!clips_.empty() && !clips_.back()) || p.opacity() < 1 || surface.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  t = p.transform();
  return t.type() <= QTransform::TxScale;
}
}  // namespace gui
