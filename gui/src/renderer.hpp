// QPainterRenderer: draws a Scene into a raster image with QPainter.
//
// Decisions:
// - Rounded shapes are painter paths with per-corner radii; per-side borders are the ring
//   between the outer shape and the inner shape (radii shrunk by the border widths).
// - Blurred shadows are rendered once into an image per (size, radii, blur, spread, colour,
//   inset) and reused; the blur is three box blurs, close to a Gaussian of sigma = blur / 2.
//   The box's coverage is taken out of it by a masked copy per place of the box, made when a
//   later frame draws the box at the same place; a place new this frame (a card sliding or
//   fading in) is blended with the coverage computed on the way, to the same pixels.
// - Opacity layers paint into an offscreen image that is composited once, so overlapping
//   children do not show through each other; only the reach of the layer's content (from the
//   damage keys) is cleared and composited.
// - Solid rectangles, rounded rectangles and border rings are filled directly into the image
//   with analytic coverage (signed distance at the corners), kept per shape and sub-pixel
//   place: Qt's raster engine hands every fill of more than about a hundred spans to its thread
//   pool, which costs more in thread wake-ups than the fill itself. Gradients and dashes
//   still go through QPainter. A picture copied under a rounded mask at full opacity (a
//   backdrop's blurred copy, a camera frame, an avatar) takes its edges' coverage from such a
//   kept mask too, made from its device coordinates (not its place within a pixel), so its
//   values are those the per-pixel reckoning gave.
// - A rounded clip is set as its bounding rectangle (a clip path sends every fill and image
//   under it down Qt's masked paths); the pixels its shape does not fully cover are kept when
//   it is pushed and blended back by its coverage when it is popped. Nested clips compose, as
//   each pop blends over what the outer clip kept.
// - A damage pass sets no rounded clip that lies away from its rectangle (the clip's content is
//   skipped by its keys, and Qt rasterises a window-sized mask for each clip path).
// - Backdrop blur copies the already painted pixels under the shape, blurs them (downscaled for
//   large radii) and draws them back clipped to the rounded shape. The blurred copy is kept
//   with the pixels it was made from and drawn again while they are unchanged; when only part
//   of them changed (a neighbour's glow), only the pixels within the blur's reach of that part
//   are blurred again, from the kept downscaled copy, to the same values a whole blur gives.
// - A damaged frame repaints each damage rectangle as a pass over the whole scene under a
//   device clip (the fast fills honour it as their outermost clip), skipping primitives whose
//   reach misses it; the clip is pixel-aligned, so pixels inside equal a full repaint's.
// - A pass finds the opaque primitives painted on the frame itself (solid fills, pictures at
//   rest, outside opacity layers) and the pixels each covers whole; the clear and the
//   primitives before one of them leave those pixels to it (a primitive wholly under it is
//   skipped), unless a backdrop blur between them reads them. Blurs always run: they keep
//   their copies up to date.
// - Each backdrop blur's blurred copy is kept under its parameters. A pass whose rectangle does
//   not hold the blur's whole source draws the kept copy: damage tracking repaints the whole
//   source whenever the blur's input changed, so the copy is then still the blur of the same
//   pixels (the pixels around the pass are last frame's finished ones and must not be read).
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "gui/src/damage.hpp"
#include "gui/src/scene.hpp"
#include "gui/src/text.hpp"

class QPainter;

namespace gui {

QPainterPath rounded_path(const Bounds& b, const Corners& r);
QColor qcolor(Hsla c);
// A fill's brush over `b`: a gradient's line runs through the centre, long enough for the corners.
QBrush fill_brush(const Fill& f, const Bounds& b);
// Blurs a premultiplied ARGB32 image in place (three box passes per axis). Past its edges the
// image is transparent, or with `extend_edges` continues its edge pixels (a backdrop).
void blur_image(QImage& img, float radius, bool extend_edges = false);
// The same blur with every pass along rows, one pixel at a time: the pixels blur_image's
// four-at-a-time passes must give.
void blur_image_scalar(QImage& img, float radius, bool extend_edges = false);

// Each row of `dest` takes the pixels of the row `dy` above it (below for a negative `dy`): a
// scrolled frame's content moved in place.
void move_rows(QImage& img, QRect dest, int dy);

class QPainterRenderer {
 public:
  // Paints `scene` into `target` (logical coordinates scaled by `scale`), clearing it to
  // `background` first.
  // `keys` (of this scene, optional) let backdrop blurs keep their result for damaged frames.
  void draw(const Scene& scene, QImage& target, float scale, Hsla background,
            const std::vector<DamageKey>* keys = nullptr);
  // Repaints only `damage` (device rectangles) of a target that holds the previous frame;
  // `keys` (of this scene) let primitives outside each rectangle be skipped.
  // False when a blur crossed by the damage had no kept copy (its pixels may be stale): the
  // caller repaints all.
  bool draw_damage(const Scene& scene, QImage& target, float scale, Hsla background, const std::vector<QRect>& damage,
                   const std::vector<DamageKey>& keys);
  size_t shadow_cache_size() const { return shadows_.size(); }
  // Bytes of the opacity layers' images resident in memory (tests).
  size_t layer_resident_bytes() const;
  // Drops the scaled copies made of the picture with this QImage::cacheKey().
  void release(qint64 cache_key);
  size_t scaled_cache_size() const { return scaled_.size(); }
  qsizetype scaled_cache_bytes() const {
    qsizetype n = 0;
    for (const auto& [k, s] : scaled_) n += s.image.sizeInBytes();
    return n;
  }
  static constexpr qsizetype kScaledBudget = qsizetype(64) << 20;

 private:
  void paint(const Scene& scene, QImage& target, float scale, Hsla background, const QRect* region,
             const std::vector<DamageKey>* keys);
  void evict(bool full);
  void trim_scaled();
  void keep_blurs(const Scene& scene, float scale);
  // Coverage (0..256) of a rounded rectangle or ring by rows: partial pixels [z0, m0), then
  // [m0, m1) all of coverage `mid` (256 inside, 0 in a ring's hole, between on an edge row),
  // then partial [m1, z1).
  struct RoundMask {
    struct Row {
      int z0 = 0, m0 = 0, m1 = 0, z1 = 0;
      uint16_t mid = 0;
      uint32_t offset = 0;  // into cov
    };
    std::vector<Row> rows;
    std::vector<uint16_t> cov;
  };
  // `shape`: the outer and (for a ring) inner rectangles as left, top, right, bottom and four
  // radii, relative to the mask's origin pixel; or in device pixels, with that pixel `at`.
  std::shared_ptr<const RoundMask> round_mask(const float (&shape)[16], bool ring, QPoint at = {});
  // Whether the painter's state lets pixels be written straight into `surface` (no clip path,
  // no painter opacity, premultiplied ARGB, at most a scale); `t` receives its transform.
  bool writes_directly(QPainter& p, const QImage& surface, QTransform& t) const;
  struct CachedShadow;
  CachedShadow& shadow_image(const ShadowPrim& s, float scale);
  std::shared_ptr<QImage> stretched_shadow(const std::string& key, const ShadowPrim& s, float scale);
  // Composites a cached shadow with its box's coverage already applied; false: use blit.
  bool composite_shadow(QPainter& p, QImage& surface, CachedShadow& cs, const ShadowPrim& s, QPointF logical_pos);
  void draw_quad(QPainter& p, QImage& surface, const QuadPrim& q);
  bool fast_fill(QPainter& p, QImage& surface, const Bounds& b, Hsla color);
  // Anti-aliased rounded rectangle (or ring, when `inner` is given) filled straight into the
  // image; false when the painter state does not allow it (rounded clips, rotation, layers).
  bool fill_rounded(QPainter& p, QImage& surface, const Bounds& outer, const Corners& outer_r,
                    const Bounds* inner, const Corners* inner_r, Hsla color);
  void draw_shadow(QPainter& p, QImage& surface, const ShadowPrim& s, float scale);
  void draw_text(QPainter& p, QImage& surface, const TextPrim& t);
  // One glyph run blended from its kept coverage; false when Qt must draw it (colour glyphs,
  // rotations, clip paths, layers with opacity).
  bool draw_glyphs(QPainter& p, QImage& surface, const TextPrim& t, const QGlyphRun& run, QPointF origin, Hsla color);
  void draw_image(QPainter& p, QImage& surface, const ImagePrim& i);
  // Composites a device-resolution image at an integral device position, optionally masked by
  // a rounded rectangle (kept inside it, or outside when `outside`). False: use QPainter.
  // `opaque`: every pixel of `img` has full alpha (fully covered runs become row copies).
  bool blit(QPainter& p, QImage& surface, const QImage& img, QPointF logical_pos, const Bounds* mask,
            const Corners* mask_r, bool outside, float opacity, bool snap = false, bool opaque = false);
  // `on_target`: `surface` is the frame itself (no opacity layer open), whose pixels outside
  // the region are the last frame's.
  void draw_backdrop(QPainter& p, QImage& surface, const BackdropBlurPrim& b, float scale, uint64_t key,
                     const QRect* region, bool on_target);

  // The shadow image with the box's coverage taken out (outer) or kept (inset), for one place
  // of the box relative to the image's pixels, and each row's non-zero runs [a0, a1), [b0, b1).
  // No pixels yet: the place was seen in one frame only.
  struct MaskedShadow {
    float place[8];  // the box in image pixels: left, top, right, bottom and four radii
    std::vector<uint32_t> pixels;
    struct Row {
      int a0, a1, b0, b1;
    };
    std::vector<Row> rows;
    uint64_t used;
  };
  struct CachedShadow {
    std::shared_ptr<QImage> image;
    QPointF origin;  // offset of the image's top-left from the box's top-left, logical px
    uint64_t used;
    std::vector<MaskedShadow> masked;  // boxes of one size at several sub-pixel places share the image
  };
  std::unordered_map<std::string, CachedShadow> shadows_;
  struct ScaledImage {
    QImage image;
    uint64_t used;
    bool opaque;
    std::shared_ptr<QImage> backing;  // owns `image`'s pixels when it reuses an earlier copy's
  };
  std::unordered_map<std::string, ScaledImage> scaled_;
  // A picture in motion (by QImage::cacheKey()): the copy last made for it, filling the device
  // box `box` it was made for (stretched to whole pixels), from `dev`, its exact device rect.
  struct MovingCopy {
    QImage store, image;  // `image` is a view of `store`'s first pixels
    QRectF source, dev;
    QRect box;
    bool opaque;
    uint64_t used;
  };
  std::unordered_map<qint64, MovingCopy> moving_;
  // Draws a picture in motion from its moving copy, made again when it no longer fits; false
  // when the painter state needs Qt's draw.
  bool draw_moving(QPainter& p, QImage& surface, const ImagePrim& i, const QRectF& dev, QRect box);
  // Whether a picture (by QImage::cacheKey()) is opaque, kept while it is drawn.
  struct KnownOpacity {
    bool opaque;
    uint64_t used;
  };
  std::unordered_map<qint64, KnownOpacity> opacity_;
  bool opaque(const QImage& img);
  QImage reused_copy(std::string_view picture, int w, int h, std::shared_ptr<QImage>& backing);
  struct CachedMask {
    std::shared_ptr<const RoundMask> mask;
    uint64_t used;
  };
  std::unordered_map<std::string, CachedMask> masks_;
  // A glyph run's coverage as Qt rasterises it, per sub-pixel place of its origin, so a frame
  // blends it instead of walking Qt's glyph cache.
  struct TextMaskKey {
    const QGlyphRun* run;
    int32_t fx, fy;  // the origin's device position in 64ths of a pixel (Qt's own grid), less its floor
    float scale;
    bool operator==(const TextMaskKey&) const = default;
  };
  struct TextMaskHash {
    size_t operator()(const TextMaskKey& k) const {
      return std::hash<const void*>()(k.run) ^ size_t(k.fx << 6 | k.fy) * 0x9e3779b97f4a7c15ULL ^ std::hash<float>()(k.scale);
    }
  };
  struct TextMask {
    std::shared_ptr<const ShapedText> text;  // once made: holds the run, so its address is not reused
    std::vector<uint8_t> cov;
    std::vector<std::pair<int, int>> spans;  // per row, the columns [first, last) not zero
    int w = 0, h = 0;
    QPoint at;             // the mask's top-left from the origin's device pixel
    bool colored = false;  // colour glyphs: drawn by Qt
    bool seen_once = true;  // not made yet: a run drawn once (scrolled in, typed) costs no mask
    uint64_t used = 0;
  };
  std::unordered_map<TextMaskKey, TextMask, TextMaskHash> text_masks_;
  struct KeptBlur {
    QImage raw;    // the pixels it was made from
    QImage piece;  // blurred, device size, over the box's own pixels only
    QRect source;  // the box's pixels and the pad read around them
    uint64_t used;
    bool opaque;  // its pixels all have full alpha
    // A blur of a downscaled copy: that copy before and after its blur, so a change to part of
    // the source blurs again only around that part.
    QImage small, blurred;
  };
  // Brings `k` up to the pixels of `surface` under its source when they differ from `raw` only
  // within `changed` (relative to the source); false when so much changed that a whole blur is
  // as cheap.
  bool reblur_part(KeptBlur& k, const QImage& surface, QRect changed, float radius, int down, QRect part);
  // Blurs `k.raw` whole again into its piece and shrunk copies.
  static void reblur_whole(KeptBlur& k, float radius, int down, QRect part);
  std::unordered_map<uint64_t, KeptBlur> blurs_;
  // Opacity layers by nesting depth, each in a mapping of its own, so only the pixels a layer
  // touched are resident.
  struct LayerImage {
    QImage image;
    QRect cleared;  // device pixels this frame cleared (their union)
    QRect touched;  // device pixels cleared since it was mapped
  };
  void settle_layers();
  std::deque<LayerImage> layer_images_;
  // Device-space clip rectangles; nullopt marks a clip path (no fast fills beneath it).
  std::vector<std::optional<QRect>> clips_;
  // A rounded clip set as its rectangle: the pixels outside its full coverage before content.
  struct RoundClip {
    size_t depth;  // clips_.size() once pushed
    QImage* surface;
    QRect area;
    QPoint origin;  // device pixel of the mask's origin
    std::shared_ptr<const RoundMask> mask;
    std::vector<uint32_t> kept;
  };
  std::vector<RoundClip> rounds_;
  bool push_round_clip(QPainter& p, QImage& surface, const ClipPush& c);
  void pop_round_clip();
  template <class F>
  static void mask_runs(const RoundMask& m, const RoundMask::Row& mr, int L, int R, F&& f);
  // An opaque primitive on the frame itself and the device pixels of the pass it paints whole
  // (whatever lay there); `barrier`: the last blur before it that reads some of them, or -1.
  struct Occluder {
    size_t at;
    ptrdiff_t barrier;
    QRect px;
  };
  std::vector<Occluder> occluders_;
  void find_occluders(const std::vector<Primitive>& prims, const std::vector<DamageKey>& keys, float scale, QRect pass);
  // The largest part of `mine` that an occluder after primitive `ix` paints over with no blur
  // reading it between them (`ix` -1: before the first primitive).
  QRect hidden_part(ptrdiff_t ix, QRect mine) const;
  // Pixels of the primitive being drawn that a later opaque one paints over whole: the direct
  // fills and copies leave them (a page's background under its picture, a tile under its camera).
  QRect hole_;
  // Calls `f(a, e)` for the parts of row `y`'s columns [a, e) outside `hole_`, columns counted
  // from device column `x0`.
  template <class F>
  void around_hole(int y, int a, int e, int x0, F&& f) const {
    const int hl = hole_.left() - x0, hr = hole_.right() + 1 - x0;
    if (y < hole_.top() || y > hole_.bottom() || hr <= a || hl >= e) {
      f(a, e);
      return;
    }
    if (a < hl) f(a, hl);
    if (hr < e) f(hr, e);
  }
  uint64_t frame_ = 0;
  bool missed_blur_ = false;
};

}  // namespace gui
