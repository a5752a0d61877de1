#include "gui/src/damage_splice.hpp"

#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "gui/src/text.hpp"

namespace gui {
namespace {

// Every primitive of every frame is hashed: a word at a time, not a byte at a time.
struct Hasher {
  uint64_t h = 0xcbf29ce484222325ULL;
  void word(uint64_t v) {
    h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 32;
  }
  void bytes(const void* p, size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    for (; n >= 8; c += 8, n -= 8) {
      uint64_t v;
      std::memcpy(&v, c, 8);
      word(v);
    }
    if (n) {
      uint64_t v = 0;
      std::memcpy(&v, c, n);
      word(v ^ uint64_t(n) << 56);
    }
  }
  // Only for types without padding bytes (those are indeterminate): structs with a bool or
  // an enum next to floats are hashed field by field.
  template <class T>
  void add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes(&v, sizeof v);
  }
  void add(const BoxShadow& s) { add(s.color), add(s.offset), add(s.blur), add(s.spread), add(s.inset); }
  void add(const Fill& f) {
    add(f.color);
    add(bool(f.gradient));
    if (f.gradient) {
      add(f.gradient->angle_deg);
      for (const GradientStop& s : f.gradient->stops) add(s);
    }
  }
  // Heights are hashed to 1/4096 px: a scrolled list's rows land a rounding error away from
  // their old place plus the scroll (their positions sum other rows' heights), and should key
  // as the same. So moved pixels are not exact: an antialiased edge can come out a level from
  // a fresh frame's. Snapping rows to device pixels would make them exact but would move every
  // list's rows off their layout. Every key is rounded, not only the list's, as the moved
  // frame's keys and this frame's must be hashed alike; what that hides is a move of under
  // 1/8192 px (x, sizes and every other field are hashed whole).
  void add_y(double y) { word(uint64_t(std::llround(y * 4096))); }
  void add_placed(const Bounds& b) { add(b.origin.x), add_y(b.origin.y), add(b.size); }
  void add(const QPainterPath& p, double dy = 0) {
    add(int(p.fillRule()));
    for (int i = 0; i < p.elementCount(); ++i) {
      QPainterPath::Element e = p.elementAt(i);
      add(e.x), add_y(e.y + dy), add(int(e.type));
    }
  }
};

// Device rectangle covering logical `r` grown by `pad` logical and one pixel for antialiasing.
QRect device(QRectF r, float pad, float scale) {
  // QRectF::toAlignedRect of the grown rectangle, inline: every primitive asks each frame.
  double p = pad * scale + 1;
  double x = r.left() * scale - p, y = r.top() * scale - p;
  double w = r.width() * scale + 2 * p, h = r.height() * scale + 2 * p;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  return QRect(x0, y0, int(std::ceil(x + w)) - x0, int(std::ceil(y + h)) - y0);
}

QRectF qrect(const Bounds& b) { return QRectF(b.left(), b.top(), b.size.width, b.size.height); }

// Per open clip or layer: the context hash and the device area primitives are cut to.
struct Ctx {
  uint64_t hash;
  QRect clip;
  int layers = 0;  // opacity layers open
};

constexpr uint64_t kRootContext = 0x9e3779b97f4a7c15ULL;

// The key of one primitive in the context `ctx` (which a clip or layer marker opens or closes),
// as if painted `dy` logical px lower (a scrolled frame's content keyed where it moved to).
DamageKey key_of(const Primitive& prim, std::vector<Ctx>& ctx, float scale, QRect frame, float dy = 0) {
  auto mv = [dy](Bounds b) {
    b.origin.y += dy;
    return b;
  };
  Hasher h;
  h.add(ctx.back().hash);
  h.add(prim.index());
  DamageKey k;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QuadPrim>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.radii), h.add(v.border), h.add(v.border_color), h.add(v.dashed);
          h.add(bool(v.fill));
          if (v.fill) h.add(*v.fill);
          k.rect = device(qrect(b), 0, scale);
        } else if constexpr (std::is_same_v<T, ShadowPrim>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.radii), h.add(v.shadow);
          const BoxShadow& s = v.shadow;
          // The shadow image may snap by up to a pixel to the device grid.
          k.rect = s.inset ? device(qrect(b), 0, scale)
                           : device(qrect(b).translated(s.offset.x, s.offset.y),
                                    std::max(0.f, s.spread) + s.blur + 2 + 1 / scale, scale);
        } else if constexpr (std::is_same_v<T, TextPrim>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.color), h.add(v.align);
          h.add(static_cast<const void*>(v.text.get()));
          QRectF r = qrect(b);
          float line_h = 16;
          if (v.text) {
            float w = 0;
            for (const auto& ln : v.text->lines) w = std::max(w, ln.width);
            // Lines may be wider than the box and aligned anywhere across it.
            float W = b.size.width, lo = std::min(0.f, W - w);
            r = r.united(QRectF(b.left() + lo, b.top(), std::max(W, w) - lo, v.text->size.height));
            if (!v.text->lines.empty()) line_h = v.text->size.height / float(v.text->lines.size());
          }
          // Glyphs overhang their line box (accents, italics, emoji, wavy underlines).
          k.rect = device(r, std::max(4.f, line_h * 0.5f), scale);
        } else if constexpr (std::is_same_v<T, ImagePrim>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.radii), h.add(v.source), h.add(v.opacity), h.add(v.grayscale), h.add(v.rotation_deg),
              h.add(v.in_motion);
          h.add(static_cast<const void*>(v.image.get()));
          if (v.image) h.add(v.image->cacheKey());
          QRectF r = qrect(b);
          if (v.rotation_deg != 0) {
            float d = std::hypot(float(r.width()), float(r.height())) / 2;
            QPointF c = r.center();
            r = QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d);
          }
          k.rect = device(r, 0, scale);
        } else if constexpr (std::is_same_v<T, PathPrim>) {
          h.add(v.path, dy);
          h.add(bool(v.fill));
          if (v.fill) h.add(*v.fill);
          h.add(bool(v.stroke));
          float pad = 0;
          if (v.stroke) {
            h.add(v.stroke->color), h.add(v.stroke->width), h.add(v.stroke->cap), h.add(v.stroke->join);
            h.add(v.stroke->miter_limit);
            // A miter reaches at most half the limit in widths from its corner.
            pad = v.stroke->width *
                  (v.stroke->join == Qt::MiterJoin ? std::max(1.f, v.stroke->miter_limit / 2) : 1.f);
          }
          k.rect = device(v.path.controlPointRect().translated(0, dy), pad, scale);
        } else if constexpr (std::is_same_v<T, BackdropBlurPrim>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.radii), h.add(v.radius);
          k.rect = device(qrect(b), 0, scale);
          k.source = device(qrect(b), v.radius + 1 / scale, scale).intersected(frame);
          k.reach = ctx.back().layers ? 0 : backdrop_reach(v.radius, scale);
        } else if constexpr (std::is_same_v<T, ClipPush>) {
          const Bounds b = mv(v.bounds);
          h.add_placed(b), h.add(v.radii);
          ctx.push_back({h.h, ctx.back().clip.intersected(device(qrect(b), 0, scale)), ctx.back().layers});
        } else if constexpr (std::is_same_v<T, OpacityPush>) {
          h.add(v.opacity);
          ctx.push_back({h.h, ctx.back().clip, ctx.back().layers + 1});
        } else {
          if (ctx.size() > 1) ctx.pop_back();
        }
      },
      prim);
  k.hash = h.h;
  k.rect = k.rect.intersected(ctx.back().clip);
  return k;
}

}  // namespace

void damage_keys_into(const Scene& scene, float scale, QSize target, std::vector<DamageKey>& keys) {
  keys.clear();
  keys.reserve(scene.size());
  QRect frame(QPoint(0, 0), target);
  std::vector<Ctx> ctx{{kRootContext, frame}};
  for (const Primitive& prim : scene.primitives()) keys.push_back(key_of(prim, ctx, scale, frame));
}

std::vector<DamageKey> damage_keys(const Scene& scene, float scale, QSize target) {
  std::vector<DamageKey> keys;
  damage_keys_into(scene, scale, target, keys);
  return keys;
}

namespace {
// A kept primitive has its old key; a kept marker still opens or closes its context, whose hash
// is the marker's own key.
void take_key(const Primitive& prim, const DamageKey& k, std::vector<Ctx>& ctx, float scale) {
  if (const auto* c = std::get_if<ClipPush>(&prim))
    ctx.push_back({k.hash, ctx.back().clip.intersected(device(qrect(c->bounds), 0, scale)), ctx.back().layers});
  else if (std::holds_alternative<OpacityPush>(prim))
    ctx.push_back({k.hash, ctx.back().clip, ctx.back().layers + 1});
  else if ((std::holds_alternative<ClipPop>(prim) || std::holds_alternative<OpacityPop>(prim)) && ctx.size() > 1)
    ctx.pop_back();
}
}  // namespace

void damage_keys_kept(const Scene& scene, float scale, QSize target, const std::vector<DamageKey>& before,
                      const std::vector<SceneSplice>& kept, std::vector<DamageKey>& keys) {
  const auto& prims = scene.primitives();
  QRect frame(QPoint(0, 0), target);
  keys.clear();
  keys.reserve(prims.size());
  std::vector<Ctx> ctx{{kRootContext, frame}};
  size_t at = 0;
  for (const SceneSplice& k : kept) {
    if (k.first < at || k.first >= k.last || k.last > prims.size() || k.old_last > before.size() ||
        k.last - k.first != k.old_last - k.old_first)
      continue;  // hashed with the rest
    for (; at < k.first; ++at) keys.push_back(key_of(prims[at], ctx, scale, frame));
    DamageKey first = key_of(prims[at++], ctx, scale, frame);
    const DamageKey& was = before[k.old_first];
    bool same = first.hash == was.hash && first.rect == was.rect && first.source == was.source;
    keys.push_back(first);
    if (!same) continue;
    for (size_t o = k.old_first + 1; at < k.last; ++at, ++o) {
      take_key(prims[at], before[o], ctx, scale);
      keys.push_back(before[o]);
    }
  }
  for (; at < prims.size(); ++at) keys.push_back(key_of(prims[at], ctx, scale, frame));
}

std::vector<DamageKey> damage_keys_spliced(const Scene& scene, float scale, QSize target,
                                           const std::vector<DamageKey>& before,
                                           const std::vector<SceneSplice>& splices) {
  const auto& prims = scene.primitives();
  QRect frame(QPoint(0, 0), target);
  std::vector<DamageKey> keys;
  keys.reserve(prims.size());
  std::vector<Ctx> ctx{{kRootContext, frame}};
  size_t at = 0, old_at = 0;
  auto keep = [&](size_t n) {
    for (size_t e = at + n; at < e; ++at, ++old_at) {
      take_key(prims[at], before[old_at], ctx, scale);
      keys.push_back(before[old_at]);
    }
  };
  for (const SceneSplice& sp : splices) {
    bool ordered = sp.old_first >= old_at && sp.old_last >= sp.old_first && sp.old_last <= before.size() &&
                   sp.last >= sp.first && sp.last <= prims.size() && sp.first - at == sp.old_first - old_at;
    if (!ordered) return damage_keys(scene, scale, target);
    keep(sp.first - at);
    size_t depth = ctx.size();
    for (; at < sp.last; ++at) keys.push_back(key_of(prims[at], ctx, scale, frame));
    if (ctx.size() != depth) return damage_keys(scene, scale, target);
    old_at = sp.old_last;
  }
  if (prims.size() - at != before.size() - old_at) return damage_keys(scene, scale, target);
  keep(prims.size() - at);
  return keys;
}

namespace {

int64_t area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

// How damage rectangles are merged. `per_rect`: what one more rectangle costs, in pixels
// repainted (a pass walks the whole scene and sets up its painter again); pairs whose union
// adds fewer pixels than that are merged even when few remain. `overlap_counts`: whether an
// overlap is painted twice (the raster renderer's passes each paint their whole rectangle).
struct MergeRule {
  size_t max_rects = 4;
  int64_t per_rect = 0;
  bool overlap_counts = false;
};

// A raster pass walks the whole scene and sets up each primitive its rectangle crosses: over
// the voice room (545 primitives, a dozen frosted tiles) it costs about what repainting 25,000
// of its pixels does (callgrind per frame: 20.5 M instructions with four rectangles, 19.1 M
// at 3,000 px a pass, 18.0 M at 25,000 and at 40,000), so about 46 px a primitive.
constexpr size_t kRasterMaxRects = 16;
constexpr int64_t kPassPixelsPerPrimitive = 46;

void merge(std::vector<QRect>& rs, const MergeRule& rule) {
  std::erase_if(rs, [](const QRect& r) { return r.isEmpty(); });
  if (rs.size() > 64) {
    QRect all;
    for (const QRect& r : rs) all = all.united(r);
    rs.assign(1, all);
    return;
  }
  // Merge the pair whose union wastes least; stop when every pair is apart and few remain.
  // Each pair's waste is reckoned once and again only for the rectangle a merge grew (a frame
  // of sixty changed primitives reckoned every pair for every merge), and pairs are visited in
  // the order of the rectangles as given, so ties go to the same pair as always.
  const size_t n = rs.size();
  const bool twice = rule.overlap_counts;
  auto waste_of = [twice](const QRect& a, const QRect& b) {
    const int64_t ul = std::min(a.left(), b.left()), ur = std::max(a.right(), b.right());
    const int64_t ut = std::min(a.top(), b.top()), ub = std::max(a.bottom(), b.bottom());
    const int64_t iw = int64_t(std::min(a.right(), b.right())) - std::max(a.left(), b.left()) + 1;
    const int64_t ih = int64_t(std::min(a.bottom(), b.bottom())) - std::max(a.top(), b.top()) + 1;
    const int64_t once = !twice && iw > 0 && ih > 0 ? iw * ih : 0;
    return (ur - ul + 1) * (ub - ut + 1) - area(a) - area(b) + once;
  };
  thread_local std::vector<int64_t> waste;
  thread_local std::vector<char> alive;
  waste.assign(n * n, 0);
  alive.assign(n, 1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) waste[i * n + j] = waste_of(rs[i], rs[j]);
  for (size_t left = n;;) {
    int64_t best = INT64_MAX;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!alive[i]) continue;
      for (size_t j = i + 1; j < n; ++j)
        if (alive[j] && waste[i * n + j] < best) best = waste[i * n + j], bi = i, bj = j;
    }
    if (left < 2 || (best > rule.per_rect && left <= rule.max_rects)) break;
    rs[bi] = rs[bi].united(rs[bj]);
    alive[bj] = 0;
    --left;
    for (size_t k = 0; k < n; ++k)
      if (alive[k] && k != bi) waste[std::min(k, bi) * n + std::max(k, bi)] = waste_of(rs[std::min(k, bi)], rs[std::max(k, bi)]);
  }
  size_t out = 0;
  for (size_t i = 0; i < n; ++i)
    if (alive[i]) rs[out++] = rs[i];
  rs.resize(out);
}

// Unmatched primitives the side-by-side walk may leave, and how far it looks to meet again.
constexpr size_t kAlignedLimit = 64;
constexpr size_t kAlignWindow = 8;

bool aligned_damage(const std::vector<DamageKey>& before, const std::vector<DamageKey>& after, size_t pre,
                    size_t suf, std::vector<QRect>& rects, std::vector<char>& changed_before,
                    std::vector<char>& changed_after) {
  size_t i = pre, j = pre, ie = before.size() - suf, je = after.size() - suf, unmatched = 0;
  auto drop_before = [&](size_t to) {
    for (; i < to; ++i) rects.push_back(before[i].rect), changed_before[i] = 1, ++unmatched;
  };
  auto drop_after = [&](size_t to) {
    for (; j < to; ++j) rects.push_back(after[j].rect), changed_after[j] = 1, ++unmatched;
  };
  while (i < ie && j < je && unmatched <= kAlignedLimit) {
    if (before[i].hash == after[j].hash) {
      ++i, ++j;
      continue;
    }
    // The nearest meeting point: fewest primitives stepped over on both sides together.
    size_t skip_b = 1, skip_a = 1;
    for (size_t d = 1; d <= kAlignWindow; ++d) {
      bool met = false;
      for (size_t a = 0; a <= d && !met; ++a) {
        size_t b = d - a;
        if (i + a < ie && j + b < je && before[i + a].hash == after[j + b].hash) skip_b = a, skip_a = b, met = true;
      }
      if (met) break;
    }
    drop_before(i + skip_b);
    drop_after(j + skip_a);
  }
  if (unmatched > kAlignedLimit) return false;
  drop_before(ie);
  drop_after(je);
  return unmatched <= kAlignedLimit;
}

// The middles matched as multisets: unmatched keys damage their rectangles; a changed order of
// the matched ones damages the whole middle.
void multiset_damage(const std::vector<DamageKey>& before, const std::vector<DamageKey>& after, size_t pre,
                     size_t suf, std::vector<QRect>& rects, std::vector<char>& changed_before,
                     std::vector<char>& changed_after) {
  std::unordered_map<uint64_t, int> in_after;
  for (size_t i = pre; i < after.size() - suf; ++i) ++in_after[after[i].hash];
  std::unordered_map<uint64_t, int> in_before;
  for (size_t i = pre; i < before.size() - suf; ++i) ++in_before[before[i].hash];
  std::vector<uint64_t> kept_before, kept_after;
  for (size_t i = pre; i < before.size() - suf; ++i) {
    auto it = in_after.find(before[i].hash);
    if (it != in_after.end() && it->second > 0) {
      --it->second;
      kept_before.push_back(before[i].hash);
    } else {
      rects.push_back(before[i].rect);
      changed_before[i] = 1;
    }
  }
  for (size_t i = pre; i < after.size() - suf; ++i) {
    auto it = in_before.find(after[i].hash);
    if (it != in_before.end() && it->second > 0) {
      --it->second;
      kept_after.push_back(after[i].hash);
    } else {
      rects.push_back(after[i].rect);
      changed_after[i] = 1;
    }
  }
  if (kept_before != kept_after) {
    for (size_t i = pre; i < before.size() - suf; ++i) rects.push_back(before[i].rect), changed_before[i] = 1;
    for (size_t i = pre; i < after.size() - suf; ++i) rects.push_back(after[i].rect), changed_after[i] = 1;
  }
}

// What each blur must repaint when it may be blurred again in part (see damage.hpp): per
// blur whose input changed, one rectangle holding the change inside its source and the part of
// its box within its reach of it. The blurs' unchanged keys are matched in order between the
// two frames (the walks keep the matched keys' order), so the changes of the old frame painted
// before a blur count for its twin in the new one.
void blur_repaints(const std::vector<DamageKey>& before, const std::vector<DamageKey>& after,
                   const std::vector<char>& changed_before, const std::vector<char>& changed_after,
                   std::vector<QRect>& out) {
  // The changes painted before each unchanged blur of the old frame, in its source.
  std::vector<QRect> old_changes;
  for (size_t j = 0; j < before.size(); ++j) {
    if (before[j].source.isEmpty()) continue;
    if (changed_before[j]) {
      out.push_back(before[j].source);
      continue;
    }
    QRect c;
    for (size_t i = 0; i < j; ++i)
      if (changed_before[i]) c |= before[i].rect & before[j].source;
    old_changes.push_back(c);
  }
  // Blurred pixels that move count as a change for the blurs painted after them.
  std::vector<std::pair<size_t, QRect>> moved;
  size_t twin = 0;
  for (size_t j = 0; j < after.size(); ++j) {
    const DamageKey& b = after[j];
    if (b.source.isEmpty()) continue;
    if (changed_after[j]) {
      out.push_back(b.source);
      moved.emplace_back(j, b.rect);
      continue;
    }
    QRect c = twin < old_changes.size() ? old_changes[twin] : b.source;
    ++twin;
    for (size_t i = 0; i < j; ++i)
      if (changed_after[i]) c |= after[i].rect & b.source;
    for (const auto& [at, r] : moved) c |= r & b.source;
    if (c.isEmpty()) continue;
    const QRect shows = c.adjusted(-b.reach, -b.reach, b.reach, b.reach) & b.rect;
    if (b.reach <= 0 || shows.isEmpty()) {
      out.push_back(b.source);
      moved.emplace_back(j, b.rect);
      continue;
    }
    out.push_back(c | shows);
    moved.emplace_back(j, shows);
  }
}

}  // namespace

std::vector<QRect> frame_damage(const std::vector<DamageKey>& before, const std::vector<DamageKey>& after, QSize target,
                                bool blurs_in_part, const std::vector<QRect>& stale) {
  QRect frame(QPoint(0, 0), target);
  size_t pre = 0;
  while (pre < before.size() && pre < after.size() && before[pre].hash == after[pre].hash) ++pre;
  size_t suf = 0;
  while (suf < before.size() - pre && suf < after.size() - pre &&
         before[before.size() - 1 - suf].hash == after[after.size() - 1 - suf].hash)
    ++suf;
  std::vector<QRect> rects;
  // Which primitives of each frame changed (for the blurs below); kept between frames for
  // their storage, as each frame asks.
  thread_local std::vector<char> changed_before, changed_after;
  changed_before.assign(before.size(), 0);
  changed_after.assign(after.size(), 0);
  // Most frames change a few primitives here and there (a hover fill and the border it adds, a
  // caret, a badge): the two middles are walked side by side, stepping over a few unmatched
  // primitives of either to meet again. The matched ones keep their order, so every pixel
  // outside the unmatched ones' rectangles sees the same primitives, which makes this sound
  // whatever changed. A walk that finds many unmatched (a long run inserted) gives way to the
  // multiset, which matches primitives that only shifted.
  if (!aligned_damage(before, after, pre, suf, rects, changed_before, changed_after)) {
    rects.clear();
    std::fill(changed_before.begin(), changed_before.end(), 0);
    std::fill(changed_after.begin(), changed_after.end(), 0);
    multiset_damage(before, after, pre, suf, rects, changed_before, changed_after);
  }
  rects.insert(rects.end(), stale.begin(), stale.end());
  for (QRect& r : rects) r = r.intersected(frame);
  // The GPU's damage stays in a few rectangles (a GL window repaints all past eight). The raster
  // renderer paints each rectangle as a pass of its own, an overlap twice: there two
  // rectangles merge when their union adds fewer pixels than a pass costs, and rectangles that
  // lie further apart stay apart, up to a bound.
  const MergeRule merging = blurs_in_part
                                ? MergeRule{kRasterMaxRects, kPassPixelsPerPrimitive * int64_t(after.size()), true}
                                : MergeRule{};
  merge(rects, merging);
  if (rects.empty()) return {};
  // A blur whose input changed (a primitive painted before it, inside its source, or the blur
  // itself) is made again from fresh pixels: its whole source repaints. Other blurs the damage
  // crosses are drawn from the renderer's copy of their last result (see renderer.hpp).
  auto input_changed = [&](const std::vector<DamageKey>& keys, const std::vector<char>& changed, size_t j) {
    if (changed[j]) return true;
    for (size_t i = 0; i < j; ++i)
      if (changed[i] && keys[i].rect.intersects(keys[j].source)) return true;
    return false;
  };
  std::vector<QRect> sources;
  if (blurs_in_part) {
    blur_repaints(before, after, changed_before, changed_after, sources);
  } else {
    for (size_t j = 0; j < after.size(); ++j)
      if (!after[j].source.isEmpty() && input_changed(after, changed_after, j)) sources.push_back(after[j].source);
    for (size_t j = 0; j < before.size(); ++j)
      if (!before[j].source.isEmpty() && input_changed(before, changed_before, j)) sources.push_back(before[j].source);
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const QRect& src : sources) {
      bool touches = false, inside = false;
      for (const QRect& r : rects) {
        touches |= r.intersects(src);
        inside |= r.contains(src);
      }
      if (touches && !inside) {
        rects.push_back(src);
        merge(rects, merging);
        grew = true;
      }
    }
  }
  int64_t total = 0;
  for (const QRect& r : rects) total += area(r);
  if (total * 2 > area(frame)) return {frame};
  return rects;
}

namespace {

// Device pixels a logical rectangle touches at all, and those it covers whole.
QRect touched_px(QRectF r) {
  const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
  return QRect(QPoint(l, t), QPoint(int(std::ceil(r.right())) - 1, int(std::ceil(r.bottom())) - 1));
}
QRect covered_px(QRectF r) {
  const int l = int(std::ceil(r.left())), t = int(std::ceil(r.top()));
  return QRect(QPoint(l, t), QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
}
QRectF device_f(const Bounds& b, float scale) {
  return QRectF(double(b.left()) * scale, double(b.top()) * scale, double(b.size.width) * scale,
                double(b.size.height) * scale);
}
float max_radius(const Corners& c) { return std::max({c.top_left, c.top_right, c.bottom_right, c.bottom_left}); }

// The clips open before primitive `first`: the rectangle keys are cut to, the pixels they let
// content touch and those they pass whole (a rounded clip's corners taken out all round).
struct OpenClips {
  QRect keyed, touched, covered;
  bool layer = false;  // an opacity layer is open
  friend bool operator==(const OpenClips&, const OpenClips&) = default;
};

OpenClips open_clips(const std::vector<Primitive>& prims, size_t first, float scale, QRect frame) {
  struct Open {
    bool layer;
    QRect keyed, touched, covered;
  };
  std::vector<Open> open;
  for (size_t i = 0; i < first && i < prims.size(); ++i) {
    const Primitive& p = prims[i];
    if (const auto* c = std::get_if<ClipPush>(&p)) {
      const QRectF r = device_f(c->bounds, scale);
      const double in = double(max_radius(c->radii)) * scale;
      open.push_back({false, device(qrect(c->bounds), 0, scale), touched_px(r), covered_px(r.adjusted(in, in, -in, -in))});
    } else if (std::holds_alternative<OpacityPush>(p)) {
      open.push_back({true, {}, {}, {}});
    } else if ((std::holds_alternative<ClipPop>(p) || std::holds_alternative<OpacityPop>(p)) && !open.empty()) {
      open.pop_back();
    }
  }
  OpenClips at{frame, frame, frame};
  for (const Open& o : open) {
    if (o.layer) {
      at.layer = true;
      continue;
    }
    at.keyed &= o.keyed, at.touched &= o.touched, at.covered &= o.covered;
  }
  return at;
}

// Where a primitive may not paint the same colour over every pixel of `area`: nothing for a
// plain fill whose inside, clear of its border, holds it (but its rounded corners); all of its
// `rect` otherwise.
void uneven_parts(const Primitive& p, QRect rect, QRect area, float scale, std::vector<QRect>& out) {
  const auto* q = std::get_if<QuadPrim>(&p);
  const QRectF r = q ? device_f(q->bounds, scale) : QRectF();
  const double bw = q ? double(std::max({q->border.top, q->border.right, q->border.bottom, q->border.left})) * scale : 0;
  if (!q || (q->fill && q->fill->gradient) || !covered_px(r.adjusted(bw, bw, -bw, -bw)).contains(area)) {
    out.push_back(rect);
    return;
  }
  const double rad = double(max_radius(q->radii)) * scale;
  if (rad <= 0) return;
  const double c = bw + rad;
  for (const QRectF& corner : {QRectF(r.left(), r.top(), c, c), QRectF(r.right() - c, r.top(), c, c),
                               QRectF(r.left(), r.bottom() - c, c, c), QRectF(r.right() - c, r.bottom() - c, c, c)})
    out.push_back(touched_px(corner));
}

bool blur_reads(const Primitive& p, float scale, QRect frame, QRect area) {
  const auto* b = std::get_if<BackdropBlurPrim>(&p);
  return b && device(qrect(b->bounds), b->radius + 1 / scale, scale).intersected(frame).intersects(area);
}

// The moved pixels whose old place (`dy` down) or new place a primitive outside the content
// touches where it is not even.
void stale_from(const Primitive& p, QRect rect, int dy, const MovePlan& plan, float scale, std::vector<QRect>& out) {
  if ((rect.translated(0, dy) & plan.dest).isEmpty()) return;
  thread_local std::vector<QRect> parts;
  parts.clear();
  uneven_parts(p, rect, plan.dest | plan.dest.translated(0, -plan.dy_px), scale, parts);
  for (const QRect& part : parts)
    if (const QRect r = part.translated(0, dy) & plan.dest; !r.isEmpty()) out.push_back(r);
}

}  // namespace

std::optional<MovePlan> plan_scroll_move(const Scene& before, std::vector<DamageKey>& before_keys, const Scene& after,
                                         float scale, QSize target, const ScrollMove& mv) {
  const auto& old = before.primitives();
  const auto& now = after.primitives();
  if (before_keys.size() != old.size() || mv.old_first >= mv.old_last || mv.old_last > old.size() ||
      mv.first >= mv.last || mv.last > now.size())
    return std::nullopt;
  const double shift = double(mv.dy) * scale;
  const int dy = int(std::lround(shift));
  // Rows' places carry rounding errors of their own (see add_y): the step is whole device pixels
  // within a thousandth, and keyed as the whole step.
  if (dy == 0 || std::abs(shift - dy) > 1e-3) return std::nullopt;
  const QRect frame(QPoint(0, 0), target);
  const OpenClips clip = open_clips(now, mv.first, scale, frame);
  if (clip.layer || !(clip == open_clips(old, mv.old_first, scale, frame))) return std::nullopt;
  MovePlan plan;
  plan.dy_px = dy;
  plan.dest = clip.covered & clip.covered.translated(0, dy);
  if (plan.dest.isEmpty()) return std::nullopt;
  // A blur's kept result would hold the old pixels under it.
  for (const Primitive& p : now)
    if (blur_reads(p, scale, frame, clip.touched)) return std::nullopt;
  for (const DamageKey& k : before_keys)
    if (!k.source.isEmpty() && k.source.intersects(clip.touched)) return std::nullopt;

  for (const QRect& r : QRegion(clip.touched).subtracted(QRegion(plan.dest))) plan.stale.push_back(r);
  for (size_t i = 0; i < old.size(); ++i) {
    if (i == mv.old_first) i = mv.old_last;
    if (i >= old.size()) break;
    if (!before_keys[i].rect.isEmpty()) stale_from(old[i], before_keys[i].rect, dy, plan, scale, plan.stale);
  }
  // Content over a picture or a gradient: moving pixels that are then painted again saves nothing.
  int64_t stale_area = 0;
  for (const QRect& r : plan.stale) stale_area += area(r & plan.dest);
  if (stale_area * 2 > area(plan.dest)) return std::nullopt;
  // The content keyed where it moved to; the clips before it keep their keys.
  std::vector<Ctx> ctx{{kRootContext, frame}};
  for (size_t i = 0; i < mv.old_first; ++i) take_key(old[i], before_keys[i], ctx, scale);
  for (size_t i = mv.old_first; i < mv.old_last; ++i) before_keys[i] = key_of(old[i], ctx, scale, frame, float(dy) / scale);
  return plan;
}

void scroll_move_stale(const Scene& after, const std::vector<DamageKey>& after_keys, const ScrollMove& mv,
                       float scale, MovePlan& plan) {
  const auto& now = after.primitives();
  if (after_keys.size() != now.size()) {
    plan.stale.push_back(plan.dest);
    return;
  }
  for (size_t i = 0; i < now.size(); ++i) {
    if (i == mv.first) i = mv.last;
    if (i >= now.size()) break;
    if (!after_keys[i].rect.isEmpty()) stale_from(now[i], after_keys[i].rect, 0, plan, scale, plan.stale);
  }
}

}  // namespace gui
