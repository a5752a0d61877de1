// Damage keys of a paint frame's scene: the last frame's scene with some ranges of primitives
// (the canvases that repainted) replaced, so only those ranges need hashing.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "gui/src/damage.hpp"

namespace gui {

// damage_keys into `out` (its storage reused: a window hashes every frame's scene).
void damage_keys_into(const Scene& scene, float scale, QSize target, std::vector<DamageKey>& out);

// One replaced range, each balanced in its clips and layers.
struct SceneSplice {
  size_t old_first, old_last;  // in the scene `before` was made for
  size_t first, last;          // in the new scene
};

// The keys of the new scene: outside the splices they are taken from `before`, so a frame that
// repainted a spinner hashes the spinner, not the page. Splices that are unbalanced, overlap or
// are out of order fall back to damage_keys.
std::vector<DamageKey> damage_keys_spliced(const Scene& scene, float scale, QSize target,
                                           const std::vector<DamageKey>& before,
                                           const std::vector<SceneSplice>& splices);

// The keys of a scene into which kept views copied ranges of `before`'s scene (each `kept`
// range: old_first..old_last copied to first..last, in order). A range takes its old keys when
// its first primitive's key is the same in its new place (the clips and layers around it are
// then the same); all else is hashed.
void damage_keys_kept(const Scene& scene, float scale, QSize target, const std::vector<DamageKey>& before,
                      const std::vector<SceneSplice>& kept, std::vector<DamageKey>& keys);

}  // namespace gui

namespace gui {

// A scrolled list's content: its primitives in the last frame's scene and in this one, and how
// far (logical px, down) it moved between them.
struct ScrollMove {
  size_t old_first = 0, old_last = 0, first = 0, last = 0;
  float dy = 0;
};

// The last frame's pixels made a start for this one by moving the content's: each row of `dest`
// takes the pixels `dy_px` device rows above it. `stale` is what that leaves wrong: the strip
// that came into view, edges the clip covers in part, and whatever paints under or over the
// content without looking the same all across it.
struct MovePlan {
  QRect dest;
  int dy_px = 0;
  std::vector<QRect> stale;
};

// A plan when the move is sound: the content sits under rectangular clips that did not move,
// in no opacity layer, moved by whole device pixels, and no backdrop blur reads it. `before_keys`
// then become the keys of the moved last frame (its content keyed where it moved to), to be
// compared with this frame's as usual.
std::optional<MovePlan> plan_scroll_move(const Scene& before, std::vector<DamageKey>& before_keys, const Scene& after,
                                         float scale, QSize target, const ScrollMove& mv);
// Adds to `plan.stale` what this frame paints under or over the moved content (from its keys).
void scroll_move_stale(const Scene& after, const std::vector<DamageKey>& after_keys, const ScrollMove& mv,
                       float scale, MovePlan& plan);

}  // namespace gui
