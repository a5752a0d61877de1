// The raster renderer's text: glyph runs blended from their coverage, kept per sub-pixel place
// of the run's origin; what the blend cannot do (colour glyphs, rotations) goes to QPainter.
#include "gui/src/renderer.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/src/raster.hpp"
#include "gui/src/text.hpp"

namespace gui {

using namespace raster;

bool QPainterRenderer::draw_glyphs(QPainter& p, QImage& surface, const TextPrim& t, const QGlyphRun& run, QPointF o,
                                   Hsla color) {
  QTransform tr;
  if (!writes_directly(p, surface, tr)) return false;
  const float sx = float(tr.m11()), sy = float(tr.m22());
  if (std::abs(sx - sy) > 1e-4f || sx <= 0) return false;
  QPointF d = tr.map(o);
  // Qt places glyphs on a grid of 64ths of a pixel: origins in the same 64th draw alike, so a
  // run scrolled by whole pixels keeps its mask even where the float sum is not exact.
  const int64_t X64 = std::llround(d.x() * 64), Y64 = std::llround(d.y() * 64);
  const int ix = int(X64 >> 6), iy = int(Y64 >> 6);
  TextMaskKey key{&run, int32_t(X64 & 63), int32_t(Y64 & 63), sx};
  auto it = text_masks_.find(key);
  if (it == text_masks_.end()) {
    // Qt draws a run the first time; the mask is made when it is drawn again, from the run
    // drawn then (so this mark need not hold the text).
    text_masks_[key].used = frame_;
    return false;
  }
  if (it->second.seen_once) {
    // Rasterised by Qt once, white on transparent: its alpha is the coverage Qt blends with.
    // Drawn where it is, moved by whole device pixels into the mask, so Qt rounds each glyph's
    // position (sub-pixel bin, baseline row) as it would on the surface.
    TextMask& m = it->second;
    m.seen_once = false;
    m.text = t.text;
    QRectF br = run.boundingRect();
    int left = int(std::floor(br.left() * sx)) - 2, top = int(std::floor(br.top() * sy)) - 2;
    m.w = std::max(1, int(std::ceil(br.right() * sx)) + 3 - left);
    m.h = std::max(1, int(std::ceil(br.bottom() * sy)) + 3 - top);
    m.at = {left, top};
    QImage img(m.w, m.h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
      QPainter q(&img);
      q.setRenderHint(QPainter::Antialiasing);
      q.setRenderHint(QPainter::SmoothPixmapTransform);
      q.setTransform(QTransform(sx, 0, 0, sy, tr.dx() - (ix + left), tr.dy() - (iy + top)));
      q.setPen(Qt::white);
      q.drawGlyphRun(o, run);
    }
    const int w = m.w, h = m.h;
    std::vector<uint8_t> cov(static_cast<size_t>(w) * h);
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(h));
    uint32_t grey = 0;  // any bit set: a pixel whose channels differ from its alpha
    const uchar* bits = img.constBits();
    const qsizetype bpl = img.bytesPerLine();
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(bits + y * bpl);
      uint8_t* out = cov.data() + size_t(y) * w;
      for (int x = 0; x < w; ++x) {
        uint32_t px = row[x], a = px >> 24;
        grey |= px ^ (a * 0x01010101u);
        out[x] = uint8_t(a);
      }
      int a = 0, b = w;
      while (a < b && !out[a]) ++a;
      while (b > a && !out[b - 1]) --b;
      spans[size_t(y)] = {a, b};
    }
    m.colored = grey != 0;
    if (!m.colored) m.cov = std::move(cov), m.spans = std::move(spans);
  }
  TextMask& m = it->second;
  m.used = frame_;
  if (m.colored) return false;
  const int X = ix + m.at.x(), Y = iy + m.at.y();
  QRect area = QRect(X, Y, m.w, m.h).intersected(surface.rect());
  if (!clips_.empty()) area = area.intersected(*clips_.back());
  if (area.isEmpty()) return true;
  const uint32_t src = premultiplied(color);
  if (!src) return true;
  const bool opaque = src >> 24 == 255;
  uchar* bits = surface.bits();
  const qsizetype bpl = surface.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto [a, b] = m.spans[size_t(y - Y)];
    const int x0 = std::max(area.left(), X + a), x1 = std::min(area.right() + 1, X + b);
    if (x0 >= x1) continue;
    auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
    const uint8_t* k = m.cov.data() + size_t(y - Y) * m.w - X;
    int x = x0;
#if defined(__SSE2__)
    for (; x + 4 <= x1; x += 4) {
      uint32_t kw;
      std::memcpy(&kw, k + x, 4);
      if (kw) glyph_blend4(row + x, k + x, src);
    }
#endif
    for (; x < x1; ++x) {
      uint32_t kv = k[x];
      if (!kv) {
        // The gaps between glyphs: skipped a word at a time.
        uint64_t w8;
        if (x + 8 <= x1 && (std::memcpy(&w8, k + x, 8), w8 == 0)) x += 7;
        continue;
      }
      if (kv == 255 && opaque) {
        row[x] = src;
        continue;
      }
      const uint32_t s = byte_mul(src, kv);
      row[x] = blend_px(row[x], s, s >> 24);
    }
  }
  return true;
}

void QPainterRenderer::draw_text(QPainter& p, QImage& surface, const TextPrim& t) {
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
      if (draw_glyphs(p, surface, t, g.run, o, g.color ? *g.color : t.color)) continue;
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
}  // namespace gui
