// The raster renderer's box shadows: each blurred once into a kept image (or stretched from a
// kept one of nearly the same width), then composited with the box's coverage taken out, from a
// masked copy kept per place of the box.
#include "gui/src/renderer.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/src/raster.hpp"

namespace gui {

using namespace raster;

// A blurred outer shadow whose box only changed its width by a little (a pill whose count
// text changed) is the cached one cut or widened at its middle column: the middle of a shadow
// that long is level along the box, and blurring it afresh cost about 2 M instructions. The
// far end moves by whole device pixels, so its blurred edge may sit a fraction of a pixel off.
std::shared_ptr<QImage> QPainterRenderer::stretched_shadow(const std::string& key, const ShadowPrim& s, float scale) {
  const BoxShadow& sh = s.shadow;
  constexpr float kMaxStretch = 32;
  const Corners& r = s.radii;
  const float ends = std::max(r.top_left + r.top_right, r.bottom_left + r.bottom_right) + 2 * std::max(sh.spread, 0.f);
  if (sh.inset || sh.blur < 4 || s.bounds.size.width < ends + 8) return nullptr;
  const float margin = sh.blur + 2;
  const int want = std::max(1, int(std::ceil((s.bounds.size.width + 2 * sh.spread + 2 * margin) * scale)));
  for (const auto& [k, cs] : shadows_) {
    // The same key but for its first part, the width.
    if (k.size() != key.size() || std::memcmp(k.data() + 4, key.data() + 4, key.size() - 4) != 0) continue;
    int32_t hundredths;
    std::memcpy(&hundredths, k.data(), 4);
    const float was = float(hundredths) / 100;
    if (was < ends + 8 || std::abs(was - s.bounds.size.width) > kMaxStretch || !cs.image) continue;
    const QImage& old = *cs.image;
    if (old.format() != QImage::Format_ARGB32_Premultiplied) continue;
    const int have = old.width(), h = old.height(), mid = have / 2;
    if (want <= mid) continue;
    auto img = std::make_shared<QImage>(want, h, QImage::Format_ARGB32_Premultiplied);
    const uchar* src = old.constBits();
    uchar* dst = img->bits();
    const qsizetype sb = old.bytesPerLine(), db = img->bytesPerLine();
    for (int y = 0; y < h; ++y) {
      const uint32_t* from = reinterpret_cast<const uint32_t*>(src + y * sb);
      uint32_t* to = reinterpret_cast<uint32_t*>(dst + y * db);
      std::memcpy(to, from, size_t(mid) * 4);
      if (want >= have) {
        std::fill(to + mid, to + mid + (want - have), from[mid]);
        std::memcpy(to + mid + (want - have), from + mid, size_t(have - mid) * 4);
      } else {
        std::memcpy(to + mid, from + mid + (have - want), size_t(want - mid) * 4);
      }
    }
    return img;
  }
  return nullptr;
}

QPainterRenderer::CachedShadow& QPainterRenderer::shadow_image(const ShadowPrim& s, float scale) {
  const BoxShadow& sh = s.shadow;
  Rgba c = sh.color.to_rgba();
  // Hundredths of a pixel tell shadows apart (formatting the key as text cost more than the
  // lookup saved on pages full of small shadows).
  auto q = [](float v) { return int32_t(std::lround(double(v) * 100)); };
  const int32_t parts[] = {q(s.bounds.size.width), q(s.bounds.size.height), q(s.radii.top_left), q(s.radii.top_right),
                           q(s.radii.bottom_right), q(s.radii.bottom_left), q(sh.blur), q(sh.spread),
                           int32_t(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a), int32_t(sh.inset),
                           q(scale), q(sh.inset ? sh.offset.x : 0.f), q(sh.inset ? sh.offset.y : 0.f)};
  std::string key(reinterpret_cast<const char*>(parts), sizeof parts);
  auto it = shadows_.find(key);
  if (it != shadows_.end()) {
    it->second.used = frame_;
    return it->second;
  }
  QPointF origin;
  float margin = sh.blur + 2;
  QColor col = qcolor(sh.color);
  std::shared_ptr<QImage> img;
  if (auto wider = stretched_shadow(key, s, scale)) {
    origin = {-sh.spread - margin, -sh.spread - margin};
    return shadows_[key] = {std::move(wider), origin, frame_, {}};
  }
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
  return shadows_[key] = {img, origin, frame_, {}};
}
namespace {

// One pixel of a shadow with its box's coverage taken out (outer) or kept (inset): what a
// masked copy holds at (x, y), given the row's spans of the box.
inline uint32_t masked_px(const RRect& box, int x, int y, uint32_t sp, int f0, int f1, int z0, int z1, bool outside) {
  uint32_t k = 256;
  const bool full = x >= f0 && x < f1, partial = !full && x >= z0 && x < z1;
  if (outside) {
    if (full) k = 0;
    else if (partial) k = uint32_t(256.f * (1 - coverage(box, x, y)) + 0.5f);
  } else if (partial) {
    k = uint32_t(256.f * coverage(box, x, y) + 0.5f);
  } else if (!full) {
    k = 0;
  }
  return !sp || k == 0 ? 0 : k < 256 ? scale_px(sp, k) : sp;
}

}  // namespace

bool QPainterRenderer::composite_shadow(QPainter& p, QImage& surface, CachedShadow& cs, const ShadowPrim& s,
                                        QPointF pos) {
  const QImage& img = *cs.image;
  QTransform t;
  if (img.format() != QImage::Format_ARGB32_Premultiplied || !writes_directly(p, surface, t)) return false;
  QPointF d = t.map(pos);
  // A blurred shadow may snap to the pixel grid; a sharp one must line up with its box.
  if (s.shadow.blur < 2 && (std::abs(d.x() - std::round(d.x())) > 0.01 || std::abs(d.y() - std::round(d.y())) > 0.01))
    return false;
  const int ox = int(std::round(d.x())), oy = int(std::round(d.y()));
  const bool outside = !s.shadow.inset;
  float sx = float(t.m11()), sy = float(t.m22()), dx = float(t.dx()) - float(ox), dy = float(t.dy()) - float(oy);
  Corners c = s.radii.clamped(s.bounds.size);
  const float place[8] = {s.bounds.left() * sx + dx, s.bounds.top() * sy + dy, s.bounds.right() * sx + dx,
                          s.bounds.bottom() * sy + dy, c.top_left * sx, c.top_right * sx, c.bottom_right * sx,
                          c.bottom_left * sx};
  auto found = std::find_if(cs.masked.begin(), cs.masked.end(),
                            [&](const MaskedShadow& m) { return std::memcmp(m.place, place, sizeof place) == 0; });
  const RRect box{place[0], place[1], place[2], place[3], place[4], place[5], place[6], place[7]};
  // A place is first only noted: its frame blends the shadow with the box's coverage taken per
  // pixel on the way. A box sliding by fractions of a pixel (an entrance, a fade with an offset)
  // is at a new place each frame and would build a masked copy a frame to use it once; a box
  // still at its place in a later frame gets its copy then.
  const bool build = found != cs.masked.end() && found->pixels.empty() && found->used != frame_;
  if (found == cs.masked.end() || build) {
    if (found == cs.masked.end()) {
      // Made once per place: the box's coverage per pixel is the costly part, and the pixels
      // it covers whole (most of an outer shadow's area) drop out of the runs. The least
      // recently used place goes first.
      constexpr size_t kPlacesKept = 8;
      if (cs.masked.size() >= kPlacesKept)
        cs.masked.erase(std::ranges::min_element(cs.masked, {}, &MaskedShadow::used));
      MaskedShadow& m = cs.masked.emplace_back();
      std::copy(place, place + 8, m.place);
      m.used = frame_;
      found = cs.masked.end() - 1;
    } else {
      MaskedShadow& m = *found;
      const int w = img.width(), h = img.height();
      m.pixels.resize(size_t(w) * h);
      m.rows.resize(size_t(h));
      for (int y = 0; y < h; ++y) {
        auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint32_t* out = m.pixels.data() + size_t(y) * w;
        int f0, f1, z0, z1;
        row_spans(box, y, f0, f1, z0, z1);
        for (int x = 0; x < w; ++x) out[x] = masked_px(box, x, y, src[x], f0, f1, z0, z1, outside);
        int first = 0, last = w;
        while (first < w && !out[first]) ++first;
        while (last > first && !out[last - 1]) --last;
        int g0 = last, g1 = last;  // the inside an outer shadow's box hides
        if (outside && f1 > f0) g0 = std::clamp(f0, first, last), g1 = std::clamp(f1, g0, last);
        m.rows[size_t(y)] = {first, g0, g1, last};
      }
    }
  }
  found->used = frame_;
  QRect area = QRect(ox, oy, img.width(), img.height()).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  const int L = area.left() - ox, R = area.right() + 1 - ox;
  const int w = img.width();
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  if (found->pixels.empty()) {
    // The same pixels the masked copy would hold, blended as they are made: only where the
    // box's edge crosses a pixel is its coverage computed.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const int iy = y - oy;
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + ox;
      auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(iy));
      int f0, f1, z0, z1;
      row_spans(box, iy, f0, f1, z0, z1);
      auto plain = [&](int a, int b) {  // the shadow as it is (outside an outer shadow's box)
        const int x = std::max(a, L), e = std::min(b, R);
        if (e > x) blend_row(row + x, src + x, e - x);
      };
      auto edge = [&](int a, int b) {
        for (int x = std::max(a, L), e = std::min(b, R); x < e; ++x)
          if (uint32_t px = masked_px(box, x, iy, src[x], f0, f1, z0, z1, outside)) row[x] = blend_px(row[x], px, px >> 24);
      };
      if (z1 <= z0) {
        if (outside) plain(L, R);
      } else if (outside) {
        plain(L, z0);
        if (f1 > f0) {
          edge(z0, f0);
          edge(f1, z1);
        } else {
          edge(z0, z1);
        }
        plain(z1, R);
      } else {
        edge(z0, z1);
      }
    }
    return true;
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const MaskedShadow::Row& r = found->rows[size_t(y - oy)];
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl) + ox;
    const uint32_t* src = found->pixels.data() + size_t(y - oy) * w;
    auto run = [&](int a, int b) {
      const int x = std::max(a, L), e = std::min(b, R);
      if (e > x) blend_row(row + x, src + x, e - x);
    };
    run(r.a0, r.a1);
    run(r.b0, r.b1);
  }
  return true;
}

void QPainterRenderer::draw_shadow(QPainter& p, QImage& surface, const ShadowPrim& s, float scale) {
  if (s.shadow.color.is_transparent()) return;
  CachedShadow& cs = shadow_image(s, scale);
  const std::shared_ptr<QImage> img = cs.image;
  QPointF at = QPointF(s.bounds.left(), s.bounds.top()) + cs.origin;
  QRectF dst(at, QSizeF(img->width() / scale, img->height() / scale));
  if (!s.shadow.inset) dst.translate(s.shadow.offset.x, s.shadow.offset.y);
  if (composite_shadow(p, surface, cs, s, dst.topLeft())) return;
  // A blurred shadow may snap to the pixel grid; a sharp one must line up with its box.
  if (blit(p, surface, *img, dst.topLeft(), &s.bounds, &s.radii, !s.shadow.inset, 1, s.shadow.blur >= 2)) return;
  if (!s.shadow.inset) {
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
}  // namespace gui
