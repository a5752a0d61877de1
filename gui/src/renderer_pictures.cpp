// The raster renderer's pictures: copies scaled to the device size, kept by picture and place
// within a budget, copies of pictures in motion moved by whole pixels, and each picture's
// opacity, kept while it is drawn.
#include "gui/src/renderer.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/src/picture_scalings.hpp"
#include "gui/src/raster.hpp"

namespace gui {

using namespace raster;

namespace {
thread_local uint64_t scalings = 0;
}  // namespace

uint64_t detail::picture_scalings() { return scalings; }
namespace {
// Keys of the scaled copies: the picture's cache key as raw bytes and '|' (the prefix every
// copy of one picture shares), then the source rectangle in hundredths, the device size and the
// sub-pixel place in thousandths. Packed, not printed: formatting nine numbers was most of a
// small animation's picture draws.
constexpr size_t kPicturePrefix = sizeof(qint64) + 1;

std::string picture_prefix(qint64 cache_key) {
  std::string k(kPicturePrefix, '|');
  std::memcpy(k.data(), &cache_key, sizeof cache_key);
  return k;
}

std::string scaled_key(qint64 cache_key, const QRectF& source, int w, int h, const QRectF& place) {
  const int32_t v[10] = {int32_t(std::llround(source.x() * 100)),    int32_t(std::llround(source.y() * 100)),
                         int32_t(std::llround(source.width() * 100)), int32_t(std::llround(source.height() * 100)),
                         w,
                         h,
                         int32_t(std::llround(place.x() * 1000)),     int32_t(std::llround(place.y() * 1000)),
                         int32_t(std::llround(place.width() * 1000)), int32_t(std::llround(place.height() * 1000))};
  std::string k = picture_prefix(cache_key);
  k.append(reinterpret_cast<const char*>(v), sizeof v);
  return k;
}
}  // namespace

void QPainterRenderer::release(qint64 cache_key) {
  const std::string p = picture_prefix(cache_key);
  std::erase_if(scaled_, [&](const auto& kv) { return std::string_view(kv.first).starts_with(p); });
  moving_.erase(cache_key);
}

bool QPainterRenderer::opaque(const QImage& img) {
  auto [it, made] = opacity_.try_emplace(img.cacheKey(), KnownOpacity{false, frame_});
  if (made) it->second.opaque = all_opaque(img);
  it->second.used = frame_;
  return it->second.opaque;
}

// Scaled copies past their budget go oldest first: a camera tile makes a copy of each new frame,
// and damaged frames keep copies long.
void QPainterRenderer::trim_scaled() {
  qsizetype bytes = scaled_cache_bytes();
  if (bytes <= kScaledBudget) return;
  std::vector<std::pair<uint64_t, std::string>> by_age;
  by_age.reserve(scaled_.size());
  for (const auto& [k, s] : scaled_) by_age.emplace_back(s.used, k);
  std::sort(by_age.begin(), by_age.end());
  for (const auto& [used, k] : by_age) {
    if (bytes <= kScaledBudget * 3 / 4 || used == frame_) break;
    auto it = scaled_.find(k);
    bytes -= it->second.image.sizeInBytes();
    scaled_.erase(it);
  }
}
// A zooming picture's copy of the last frame, which this frame's replaces, lends its pixels to
// the new one when they are enough: a new window-sized block each frame cost its page faults.
QImage QPainterRenderer::reused_copy(std::string_view picture, int w, int h, std::shared_ptr<QImage>& backing) {
  const qsizetype need = qsizetype(w) * h * 4;
  for (auto it = scaled_.begin(); it != scaled_.end(); ++it) {
    if (it->second.used == frame_ || !std::string_view(it->first).starts_with(picture)) continue;
    ScaledImage& old = it->second;
    backing = old.backing ? std::move(old.backing) : std::make_shared<QImage>(std::move(old.image));
    scaled_.erase(it);
    if (backing->sizeInBytes() < need || backing->format() != QImage::Format_ARGB32_Premultiplied) break;
    return QImage(backing->bits(), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied);
  }
  backing.reset();
  return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
}

// A zoom changes a picture's size every frame, and a smooth scale of the whole source each
// frame was most of a zoom frame. In motion, the copy made for a size within a device pixel of
// this one is shown instead, moved by whole pixels to the same centre, as long as it covers
// every pixel of the box the clip lets through; else one is made at this size, stretched to its
// whole pixels (no half-covered edges to land inside the clip when it is moved). The motion's
// frames are off by up to a pixel; its last frame comes at rest and is drawn exactly.
bool QPainterRenderer::draw_moving(QPainter& p, QImage& surface, const ImagePrim& i, const QRectF& dev, QRect box) {
  QTransform t;
  if (!writes_directly(p, surface, t)) return false;
  // Only the part on the surface is copied: a cover's overflow past the window is never shown.
  const QRect part = box & surface.rect();
  // What the copy must cover: that part, inside the clip.
  QRect shown = part;
  if (!clips_.empty()) shown = shown.intersected(*clips_.back());
  if (shown.isEmpty()) return true;
  auto [it, made] = moving_.try_emplace(i.image->cacheKey());
  MovingCopy& m = it->second;
  QRect at;
  // A source worked out from the box each frame wobbles by rounding: a 64th of a source pixel
  // is the same part of the picture.
  auto near = [](const QRectF& a, const QRectF& b) {
    constexpr qreal kTol = 1.0 / 64;
    return std::abs(a.left() - b.left()) < kTol && std::abs(a.top() - b.top()) < kTol &&
           std::abs(a.width() - b.width()) < kTol && std::abs(a.height() - b.height()) < kTol;
  };
  if (!made && near(m.source, i.source) && std::abs(m.dev.width() - dev.width()) < 1 &&
      std::abs(m.dev.height() - dev.height()) < 1) {
    const QPointF d = dev.center() - m.dev.center();
    at = m.box.translated(int(std::round(d.x())), int(std::round(d.y())));
  }
  if (!at.contains(shown)) {
    // Drawn into the last copy's pixels when they are enough: a new block each time cost its
    // page faults.
    if (m.image.size() != part.size()) {
      if (m.store.sizeInBytes() < qsizetype(part.width()) * part.height() * 4)
        m.store = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
      m.image = QImage(m.store.bits(), part.width(), part.height(), qsizetype(part.width()) * 4,
                       QImage::Format_ARGB32_Premultiplied);
    }
    // Every pixel is written, and an opaque picture's are all opaque: nothing to clear first,
    // nothing to look for after.
    stretch_into(m.image, *i.image, i.source, QRectF(box), part);
    ++scalings;
    m.source = i.source;
    m.dev = dev;
    m.box = part;
    m.opaque = opaque(*i.image) || all_opaque(m.image);
    at = part;
  }
  m.used = frame_;
  return blit(p, surface, m.image, QPointF((at.left() - t.dx()) / t.m11(), (at.top() - t.dy()) / t.m22()),
              i.radii.is_zero() ? nullptr : &i.bounds, &i.radii, false, i.opacity, true, m.opaque);
}

void QPainterRenderer::draw_image(QPainter& p, QImage& surface, const ImagePrim& i) {
  QTransform t = p.transform();
  if (i.rotation_deg == 0 && !i.grayscale && t.type() <= QTransform::TxScale && i.image->format() == QImage::Format_ARGB32_Premultiplied) {
    // Scale once to the device size (cached), then composite with the rounded mask.
    QRectF dev = t.mapRect(QRectF(i.bounds.left(), i.bounds.top(), i.bounds.size.width, i.bounds.size.height));
    int w = int(std::round(dev.width())), h = int(std::round(dev.height()));
    // A picture made at its device size (a glow, a frame drawn to fit) needs no copy: keeping
    // one per picture would hold every frame's picture until the cache ages it out. One whose
    // box is exactly its size but off the pixel grid (a camera frame in a centred grid's tile)
    // is copied, box and mask alike, to the nearest whole pixel: resampling it at its sub-pixel
    // place only to blur its edges by half a pixel cost a scaled draw at every new frame.
    if (i.source == QRectF(i.image->rect()) && i.image->size() == QSize(w, h)) {
      const bool exact = std::abs(dev.width() - w) < 0.01 && std::abs(dev.height() - h) < 0.01;
      Bounds box = i.bounds;
      if (exact && t.m11() > 0 && t.m22() > 0) {
        box.origin.x += float((std::round(dev.left()) - dev.left()) / t.m11());
        box.origin.y += float((std::round(dev.top()) - dev.top()) / t.m22());
      }
      if (blit(p, surface, *i.image, QPointF(box.left(), box.top()), i.radii.is_zero() ? nullptr : &box, &i.radii,
               false, i.opacity, exact, opaque(*i.image)))
        return;
    }
    // Other pictures are scaled once to the device pixels their box touches, then copied. Off
    // the pixel grid (a centred grid's tiles) the copy is drawn by Qt at the box's sub-pixel
    // place, with its anti-aliased edges, as a direct draw would, and a rounded box's mask trims
    // it: a row copy instead of a scaled draw under a clip path each frame.
    const int x0 = int(std::floor(dev.left() + 0.01)), y0 = int(std::floor(dev.top() + 0.01));
    const int sw = int(std::ceil(dev.right() - 0.01)) - x0, sh = int(std::ceil(dev.bottom() - 0.01)) - y0;
    const bool on_grid = std::abs(dev.left() - x0) < 0.01 && std::abs(dev.top() - y0) < 0.01 &&
                         std::abs(dev.right() - (x0 + sw)) < 0.01 && std::abs(dev.bottom() - (y0 + sh)) < 0.01;
    if (sw > 0 && sh > 0 && i.in_motion && draw_moving(p, surface, i, dev, QRect(x0, y0, sw, sh))) return;
    // At rest again: the exact copy below replaces the one the motion showed.
    if (!moving_.empty() && !i.in_motion) moving_.erase(i.image->cacheKey());
    if (sw > 0 && sh > 0) {
      // The sub-pixel place in sixteenths: a picture drifting by hundredths keeps its copy.
      auto sixteenth = [](qreal v) { return std::round(v * 16) / 16; };
      const QRectF place(on_grid ? 0 : sixteenth(dev.left() - x0), on_grid ? 0 : sixteenth(dev.top() - y0),
                         on_grid ? sw : dev.width(), on_grid ? sh : dev.height());
      const std::string key = scaled_key(i.image->cacheKey(), i.source, sw, sh, place);
      auto it = scaled_.find(key);
      if (it == scaled_.end()) {
        const std::string_view picture(key.data(), kPicturePrefix);
        QImage device;
        std::shared_ptr<QImage> backing;  // the pixels `device` draws into when it reuses a copy's
        if (on_grid) {
          QImage part = i.source == QRectF(i.image->rect()) ? *i.image : i.image->copy(i.source.toAlignedRect());
          QImage sc = part.size() == QSize(sw, sh) ? part : part.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          device = sc.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
          device = reused_copy(picture, sw, sh, backing);
          device.fill(0);
          QPainter q(&device);
          q.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
          q.drawImage(place, *i.image, i.source);
        }
        ++scalings;
        const bool opaque = all_opaque(device);
        // A picture that changes size (a slow zoom) makes a copy a frame, each used once: its
        // copies this frame did not draw go now rather than fill the budget. One shown at
        // several sizes at once keeps those drawn in the same frame.
        std::erase_if(scaled_, [&](const auto& kv) {
          return kv.second.used != frame_ && std::string_view(kv.first).starts_with(picture);
        });
        it = scaled_.emplace(key, ScaledImage{std::move(device), frame_, opaque, std::move(backing)}).first;
      }
      it->second.used = frame_;
      if (blit(p, surface, it->second.image, QPointF((x0 - t.dx()) / t.m11(), (y0 - t.dy()) / t.m22()),
               i.radii.is_zero() ? nullptr : &i.bounds, &i.radii, false, i.opacity, true, it->second.opaque))
        return;
    }
  }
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
}  // namespace gui
