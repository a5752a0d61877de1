// The raster renderer's frames: a full or damaged frame's passes over the scene, the opacity
// layers' images, the opaque primitives that let a pass skip what they cover, and the eviction
// of the kept shadows, copies, masks and blurs. The primitives' drawing is in renderer_*.cpp.
#include "gui/src/renderer.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "gui/src/raster.hpp"
#include "gui/src/text.hpp"

namespace gui {

using namespace raster;

namespace {

// Whether a clip leaves every pixel of `region` (device pixels) alone: the region lies inside
// the clip's box away from its rounded corners, so the clip can be skipped there.
bool clip_is_moot(const ClipPush& c, const QTransform& t, const QRect& region) {
  const Bounds& b = c.bounds;
  float r = std::max({c.radii.top_left, c.radii.top_right, c.radii.bottom_right, c.radii.bottom_left, 0.f});
  QRectF box(b.left(), b.top(), b.size.width, b.size.height);
  QRectF across = t.mapRect(box.adjusted(r, 0, -r, 0)), down = t.mapRect(box.adjusted(0, r, 0, -r));
  QRectF px(region);
  return across.contains(px) || down.contains(px);
}

// A layer image is mapped anew once the pages its past frames touched exceed twice what this
// frame's do by more than this.
constexpr size_t kLayerSlack = 256 * 1024;

// Bytes of the pages clearing `r` touches in an image of `bpl` bytes a row: a narrow area
// touches a page or two of every row it spans, so its rows count more than its pixels.
size_t touched_bytes(QRect r, qsizetype bpl) {
  if (r.isEmpty()) return 0;
  const size_t page = 4096;
  return size_t(r.height()) * std::min(size_t(bpl), size_t(r.width()) * 4 + page);
}

// An ARGB32 premultiplied image in an anonymous mapping of its own: untouched pages cost no
// memory, and dropping it returns the pages at once (from the heap, a window-sized image would
// stay resident after it is freed: the allocator raises its mapping threshold to the size of
// the last mapping it freed).
QImage mapped_image(QSize size) {
  const qsizetype bpl = qsizetype(size.width()) * 4;
  const size_t bytes = size_t(bpl) * size_t(size.height());
  if (bytes == 0) return {};
  void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return QImage(size, QImage::Format_ARGB32_Premultiplied);
  struct Mapping {
    void* mem;
    size_t bytes;
  };
  auto* m = new Mapping{mem, bytes};
  return QImage(
      static_cast<uchar*>(mem), size.width(), size.height(), bpl, QImage::Format_ARGB32_Premultiplied,
      [](void* info) {
        auto* m = static_cast<Mapping*>(info);
        ::munmap(m->mem, m->bytes);
        delete m;
      },
      m);
}

// Sets device pixels of `img` to a premultiplied value (QPainter hands large fills to its
// thread pool, and the wake-ups cost more than the fill).
void fill_device(QImage& img, QRect r, uint32_t px) {
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    fill_px(reinterpret_cast<uint32_t*>(img.scanLine(y)) + r.left(), r.width(), px);
}

// Keys of the kept blurs: the blur's own parameters, its layer depth, and how many identical
// blurs came before it in the scene.
struct BlurKeys {
  std::unordered_map<uint64_t, uint64_t> seen;
  uint64_t next(const BackdropBlurPrim& b, float scale, int depth) {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&](float f) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      h = (h ^ u) * 1099511628211ULL;
    };
    for (float f : {b.bounds.left(), b.bounds.top(), b.bounds.size.width, b.bounds.size.height, b.radius, scale,
                    float(depth)})
      mix(f);
    return h + 0x9e3779b97f4a7c15ULL * seen[h]++;
  }
};

}  // namespace

void QPainterRenderer::draw(const Scene& scene, QImage& target, float scale, Hsla background,
                            const std::vector<DamageKey>* keys) {
  ++frame_;
  paint(scene, target, scale, background, nullptr, keys && keys->size() == scene.size() ? keys : nullptr);
  settle_layers();
  keep_blurs(scene, scale);
  evict(true);
}

bool QPainterRenderer::draw_damage(const Scene& scene, QImage& target, float scale, Hsla background,
                                   const std::vector<QRect>& damage, const std::vector<DamageKey>& keys) {
  ++frame_;
  missed_blur_ = false;
  for (const QRect& r : damage) paint(scene, target, scale, background, &r, keys.size() == scene.size() ? &keys : nullptr);
  settle_layers();
  keep_blurs(scene, scale);
  evict(false);
  return !missed_blur_;
}

// A layer image stays resident wherever a frame cleared it: after a full frame across the
// window, or an entrance whose rows faded in down the page (each area small, their rows many),
// the frames after it (a spinner, typing dots, a faded button) use it only in small corners:
// it is mapped anew and holds only their pixels. Frames that keep clearing most of it keep it.
void QPainterRenderer::settle_layers() {
  for (LayerImage& l : layer_images_) {
    const qsizetype bpl = l.image.bytesPerLine();
    if (!l.image.isNull() && touched_bytes(l.touched, bpl) > 2 * touched_bytes(l.cleared, bpl) + kLayerSlack) {
      l.image = QImage();
      l.touched = QRect();
    }
    l.cleared = QRect();
  }
}

size_t QPainterRenderer::layer_resident_bytes() const {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  size_t n = 0;
  for (const LayerImage& l : layer_images_) {
    if (l.image.isNull()) continue;
    const auto first = reinterpret_cast<uintptr_t>(l.image.constBits()) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(l.image.constBits()) + size_t(l.image.sizeInBytes());
    std::vector<unsigned char> in((end - first + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0) return size_t(l.image.sizeInBytes());
    for (unsigned char c : in) n += (c & 1) ? page : 0;
  }
  return n;
}

void QPainterRenderer::keep_blurs(const Scene& scene, float scale) {
  std::unordered_set<uint64_t> live;
  BlurKeys seen;
  int depth = 0;
  for (const Primitive& prim : scene.primitives()) {
    if (auto* b = std::get_if<BackdropBlurPrim>(&prim)) live.insert(seen.next(*b, scale, depth));
    else if (std::holds_alternative<OpacityPush>(prim)) ++depth;
    else if (std::holds_alternative<OpacityPop>(prim)) depth = std::max(0, depth - 1);
  }
  std::erase_if(blurs_, [&](const auto& kv) { return !live.count(kv.first); });
}

void QPainterRenderer::evict(bool full) {
  // A damaged frame draws only what its rectangles touch: what it skipped is still on screen
  // and likely needed again soon (a bouncing dot's neighbours), so it ages more slowly.
  uint64_t keep = full ? 2 : 240;
  // Scanning the caches was the largest cost of a small animation's frame: damaged frames
  // scan them only now and then.
  if (!full && frame_ % 16 != 0) return;
  std::erase_if(shadows_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  for (auto& [k, cs] : shadows_)
    std::erase_if(cs.masked, [&](const MaskedShadow& m) { return m.used + keep < frame_; });
  std::erase_if(scaled_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  trim_scaled();
  std::erase_if(masks_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(opacity_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(text_masks_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
  std::erase_if(moving_, [&](const auto& kv) { return kv.second.used + keep < frame_; });
}

void QPainterRenderer::paint(const Scene& scene, QImage& target, float scale, Hsla background, const QRect* region,
                             const std::vector<DamageKey>* keys) {
  // Skip clearing when the first primitive is an opaque box over the whole frame.
  bool covered = false;
  if (!scene.primitives().empty())
    if (auto* q = std::get_if<QuadPrim>(&scene.primitives().front()))
      covered = q->fill && !q->fill->gradient && q->fill->color.to_rgba().a == 255 && q->radii.is_zero() &&
                q->bounds.left() <= 0 && q->bounds.top() <= 0 && q->bounds.right() * scale >= float(target.width()) &&
                q->bounds.bottom() * scale >= float(target.height());
  const auto& prims = scene.primitives();
  const QRect pass = (region ? *region : target.rect()) & target.rect();
  occluders_.clear();
  if (keys) find_occluders(prims, *keys, scale, pass);
  if (region || !covered) {
    // Not under the opaque primitive that paints most of the pass anyway (the page's picture).
    hole_ = occluders_.empty() ? QRect() : hidden_part(-1, pass);
    const uint32_t px = premultiplied(background);
    uchar* bits = target.bits();
    const qsizetype bpl = target.bytesPerLine();
    for (int y = pass.top(); y <= pass.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
      around_hole(y, pass.left(), pass.right() + 1, 0, [&](int a, int e) { fill_px(row + a, e - a, px); });
    }
    hole_ = QRect();
  }
  // Each opacity layer's reach (device pixels its content can touch) and where it ends: a
  // layer clears and composites only that, and one outside the repainted region is skipped.
  struct LayerSpan {
    size_t pop;
    QRect reach;
  };
  std::unordered_map<size_t, LayerSpan> spans;
  if (keys) {
    std::vector<size_t> open;
    for (size_t ix = 0; ix < prims.size(); ++ix) {
      const Primitive& prim = prims[ix];
      if (std::holds_alternative<OpacityPush>(prim)) {
        open.push_back(ix);
        spans[ix] = {prims.size(), QRect()};
      } else if (std::holds_alternative<OpacityPop>(prim)) {
        if (open.empty()) continue;
        LayerSpan& s = spans[open.back()];
        s.pop = ix;
        open.pop_back();
        if (!open.empty()) spans[open.back()].reach |= s.reach;
      } else if (prim.index() < 6 && !open.empty()) {
        spans[open.back()].reach |= (*keys)[ix].rect;
      }
    }
  }
  struct Layer {
    QImage* image;
    std::unique_ptr<QPainter> painter;
    float opacity;
    QRect area;  // device pixels cleared and to composite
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
  if (region) {
    p->setClipRect(*region);
    clips_.push_back(*region);
  }
  setup(*p);
  BlurKeys blur_keys;  // identical blurs: one kept copy each
  std::vector<bool> saved;  // per open clip: whether it saved the painter's state
  for (size_t ix = 0; ix < prims.size(); ++ix) {
    const Primitive& prim = prims[ix];
    // Counted before any skip, so a blur has the same key in every pass.
    uint64_t blur_key = 0;
    if (auto* b = std::get_if<BackdropBlurPrim>(&prim)) blur_key = blur_keys.next(*b, scale, int(layers.size()));
    // Outside the repainted region (or clipped away whole) nothing but the clip and layer
    // markers matters.
    if (keys && prim.index() < 6 && !(region ? (*keys)[ix].rect.intersects(*region) : !(*keys)[ix].rect.isEmpty()))
      continue;
    hole_ = QRect();
    if (!occluders_.empty() && prim.index() < 6) {
      const QRect mine = (*keys)[ix].rect & pass;
      hole_ = hidden_part(ptrdiff_t(ix), mine);
      // Painted over whole. A blur still runs: it keeps its copy up to date with its source.
      if (!hole_.isEmpty() && hole_ == mine && !std::holds_alternative<BackdropBlurPrim>(prim)) continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QuadPrim>) {
            draw_quad(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, ShadowPrim>) {
            draw_shadow(*p, *surface, v, scale);
          } else if constexpr (std::is_same_v<T, TextPrim>) {
            draw_text(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, ImagePrim>) {
            draw_image(*p, *surface, v);
          } else if constexpr (std::is_same_v<T, PathPrim>) {
            if (v.fill) p->fillPath(v.path, qcolor(*v.fill));
            if (v.stroke) {
              Qt::PenJoinStyle join = v.stroke->join == Qt::MiterJoin ? Qt::SvgMiterJoin : v.stroke->join;
              QPen pen(qcolor(v.stroke->color), v.stroke->width, Qt::SolidLine, v.stroke->cap, join);
              pen.setMiterLimit(v.stroke->miter_limit);
              p->strokePath(v.path, pen);
            }
          } else if constexpr (std::is_same_v<T, BackdropBlurPrim>) {
            draw_backdrop(*p, *surface, v, scale, blur_key, region, layers.empty());
          } else if constexpr (std::is_same_v<T, ClipPush>) {
            // The painter's state is saved only for the clips that set one: a damage pass went
            // through a save and a restore for each of the scene's clips, most of them far away.
            saved.push_back(true);
            QTransform t = p->transform();
            QRectF box(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height);
            if (keys && region && t.type() <= QTransform::TxScale &&
                ((!clips_.empty() && clips_.back() && clips_.back()->isEmpty()) ||
                 !t.mapRect(box).toAlignedRect().adjusted(-2, -2, 2, 2).intersects(*region))) {
              // A clip away from the repainted region: everything inside it is skipped by its
              // key, so its path (rasterised into a mask as large as the window) is not set.
              clips_.push_back(QRect());
              saved.back() = false;
            } else if (region && t.type() <= QTransform::TxScale && clip_is_moot(v, t, *region)) {
              // Setting a rounded clip rasterises its whole path: a spinner inside a card or a
              // scroller paid for the card's outline on every frame.
              QRect r = *region;
              if (!clips_.empty()) r = clips_.back() ? r.intersected(*clips_.back()) : r;
              clips_.push_back((!clips_.empty() && !clips_.back()) ? std::nullopt : std::optional<QRect>(r));
              saved.back() = false;
            } else if (v.radii.is_zero() && t.type() <= QTransform::TxScale) {
              p->save();
              // Qt clips a rectangle off the pixel grid at its edges rounded to the nearest pixel;
              // the direct paths (glyph masks, copies) clip to the same pixels, or a text row
              // half under a scroller's edge showed one row more once its mask was made.
              const QRectF d = t.mapRect(QRectF(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height));
              QRect r(QPoint(qRound(d.left()), qRound(d.top())), QPoint(qRound(d.right()) - 1, qRound(d.bottom()) - 1));
              if (!clips_.empty()) r = clips_.back() ? r.intersected(*clips_.back()) : r;
              clips_.push_back((!clips_.empty() && !clips_.back()) ? std::nullopt : std::optional<QRect>(r));
              p->setClipRect(QRectF(v.bounds.left(), v.bounds.top(), v.bounds.size.width, v.bounds.size.height), Qt::IntersectClip);
            } else {
              p->save();
              if (!push_round_clip(*p, *surface, v)) {
                clips_.push_back(std::nullopt);
                p->setClipPath(rounded_path(v.bounds, v.radii), Qt::IntersectClip);
              }
            }
          } else if constexpr (std::is_same_v<T, ClipPop>) {
            if (!rounds_.empty() && rounds_.back().depth == clips_.size()) pop_round_clip();
            if (!clips_.empty()) clips_.pop_back();
            if (saved.empty() || saved.back()) p->restore();
            if (!saved.empty()) saved.pop_back();
          } else if constexpr (std::is_same_v<T, OpacityPush>) {
            // Layer images are kept from frame to frame, one per nesting depth; a pass clears
            // and composites only the part of them the layer's content can reach.
            QRect area = region ? *region : target.rect();
            if (auto it = spans.find(ix); it != spans.end()) {
              area = area.intersected(it->second.reach);
              if (area.isEmpty() || v.opacity <= 0) {
                // Balanced inside: nothing of it shows here (an entrance's first step is at 0). Its blurs still count, so later
                // ones keep the keys they have in other passes.
                int depth = int(layers.size()) + 1;
                for (size_t j = ix + 1; j < it->second.pop && j < prims.size(); ++j) {
                  if (auto* b = std::get_if<BackdropBlurPrim>(&prims[j])) blur_keys.next(*b, scale, depth);
                  else if (std::holds_alternative<OpacityPush>(prims[j])) ++depth;
                  else if (std::holds_alternative<OpacityPop>(prims[j])) --depth;
                }
                ix = it->second.pop;
                return;
              }
            }
            auto l = std::make_unique<Layer>();
            while (layer_images_.size() <= layers.size()) layer_images_.emplace_back();
            LayerImage& held = layer_images_[layers.size()];
            if (held.image.size() != target.size()) held = {mapped_image(target.size())};
            QImage& img = held.image;
            held.cleared |= area;
            held.touched |= area;
            fill_device(img, area, 0);
            l->image = &img;
            l->area = area;
            l->painter = std::make_unique<QPainter>(l->image);
            setup(*l->painter);
            // Keep the clip in force inside the layer.
            if (p->hasClipping()) l->painter->setClipPath(p->clipPath());
            l->opacity = v.opacity;
            p = l->painter.get();
            surface = l->image;
            layers.push_back(std::move(l));
          } else if constexpr (std::is_same_v<T, OpacityPop>) {
            if (layers.empty()) return;
            std::unique_ptr<Layer> l = std::move(layers.back());
            layers.pop_back();
            l->painter->end();
            p = layers.empty() ? painter.get() : layers.back()->painter.get();
            surface = layers.empty() ? &target : layers.back()->image;
            composite(*surface, *l->image, l->area, l->opacity);
          }
        },
        prim);
  }
  layers.clear();
  clips_.clear();
  rounds_.clear();
  hole_ = QRect();
  occluders_.clear();
  painter->end();
}

namespace {
QRectF device_box(const Bounds& b, float scale) {
  return QRectF(double(b.left()) * scale, double(b.top()) * scale, double(b.size.width) * scale,
                double(b.size.height) * scale);
}
// The device pixels a rectangle covers whole.
QRect whole_px(QRectF r) {
  const int l = int(std::ceil(r.left())), t = int(std::ceil(r.top()));
  return QRect(QPoint(l, t), QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
}
float max_radius(const Corners& c) { return std::max({c.top_left, c.top_right, c.bottom_right, c.bottom_left}); }
int64_t px_area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }
}  // namespace

void QPainterRenderer::find_occluders(const std::vector<Primitive>& prims, const std::vector<DamageKey>& keys,
                                      float scale, QRect pass) {
  // Smaller ones spare less than looking them up costs.
  constexpr int64_t kMinPixels = 1024;
  struct Open {
    QRect clip;
    bool layer;
  };
  thread_local std::vector<Open> open;
  thread_local std::vector<std::pair<size_t, QRect>> reads;  // the blurs so far, by what they read
  open.clear();
  reads.clear();
  QRect clip = pass;  // pixels the open clips pass whole
  int layers = 0;
  for (size_t ix = 0; ix < prims.size(); ++ix) {
    const Primitive& prim = prims[ix];
    if (const auto* c = std::get_if<ClipPush>(&prim)) {
      open.push_back({clip, false});
      const QRectF r = device_box(c->bounds, scale);
      const double in = double(max_radius(c->radii)) * scale;
      const QRect wide = whole_px(r.adjusted(0, in, 0, -in)), tall = whole_px(r.adjusted(in, 0, -in, 0));
      clip &= px_area(wide) >= px_area(tall) ? wide : tall;
      continue;
    }
    if (std::holds_alternative<OpacityPush>(prim)) {
      open.push_back({clip, true});
      ++layers;
      continue;
    }
    if (std::holds_alternative<ClipPop>(prim) || std::holds_alternative<OpacityPop>(prim)) {
      if (open.empty()) continue;
      clip = open.back().clip;
      layers -= open.back().layer;
      open.pop_back();
      continue;
    }
    if (std::holds_alternative<BackdropBlurPrim>(prim)) {
      if (const QRect s = keys[ix].source & pass; !s.isEmpty()) reads.emplace_back(ix, s);
      continue;
    }
    // In a layer the primitive paints the layer, which is blended onto the frame.
    if (layers > 0 || clip.isEmpty() || !keys[ix].rect.intersects(clip)) continue;
    QRectF box;
    double rad = 0;
    if (const auto* q = std::get_if<QuadPrim>(&prim)) {
      // Its border is painted over the fill, which covers the whole box.
      if (!q->fill || q->fill->gradient || q->fill->color.to_rgba().a != 255) continue;
      box = device_box(q->bounds, scale);
      rad = double(max_radius(q->radii)) * scale;
    } else if (const auto* i = std::get_if<ImagePrim>(&prim)) {
      // A picture in motion may be shown from a copy a pixel or so off its box.
      if (!i->image || i->opacity < 1 || i->grayscale || i->rotation_deg != 0 || i->in_motion || i->source.isEmpty() ||
          i->image->format() != QImage::Format_ARGB32_Premultiplied || !QRectF(i->image->rect()).contains(i->source) ||
          !opaque(*i->image))
        continue;
      // A copy may be placed at the nearest whole pixel.
      box = device_box(i->bounds, scale).adjusted(1, 1, -1, -1);
      rad = double(max_radius(i->radii)) * scale;
    } else {
      continue;
    }
    // A rounded box covers its cross whole: the box less its corners' width, and less their height.
    for (QRect arm : {whole_px(box.adjusted(0, rad, 0, -rad)), whole_px(box.adjusted(rad, 0, -rad, 0))}) {
      arm &= clip;
      if (px_area(arm) >= kMinPixels) {
        ptrdiff_t barrier = -1;
        for (const auto& [at, src] : reads)
          if (src.intersects(arm)) barrier = ptrdiff_t(at);
        occluders_.push_back({ix, barrier, arm});
      }
      if (rad <= 0) break;
    }
  }
}

QRect QPainterRenderer::hidden_part(ptrdiff_t ix, QRect mine) const {
  QRect best;
  int64_t most = 0;
  // In the scene's order: only those after `ix`.
  auto o = std::upper_bound(occluders_.begin(), occluders_.end(), ix,
                            [](ptrdiff_t i, const Occluder& oc) { return i < ptrdiff_t(oc.at); });
  for (; o != occluders_.end(); ++o) {
    if (o->barrier > ix) continue;
    const QRect c = o->px & mine;
    if (const int64_t a = px_area(c); a > most) most = a, best = c;
  }
  return best;
}

void move_rows(QImage& img, QRect dest, int dy) {
  dest &= img.rect() & img.rect().translated(0, dy);
  if (dest.isEmpty() || dy == 0) return;
  const int bpp = img.depth() / 8;
  const qsizetype bpl = img.bytesPerLine();
  uchar* bits = img.bits();
  const size_t n = size_t(dest.width()) * size_t(bpp);
  const qsizetype x = qsizetype(dest.left()) * bpp;
  // Rows differ (dy != 0), so a row never overlaps its source; moving down copies from the
  // bottom up so no source is overwritten before it is read.
  auto row = [&](int y) { std::memcpy(bits + y * bpl + x, bits + (y - dy) * bpl + x, n); };
  if (dy > 0)
    for (int y = dest.bottom(); y >= dest.top(); --y) row(y);
  else
    for (int y = dest.top(); y <= dest.bottom(); ++y) row(y);
}

}  // namespace gui
