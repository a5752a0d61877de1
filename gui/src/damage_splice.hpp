// Damage keys of a paint frame's scene: the last frame's scene with some ranges of primitives
// (the canvases that repainted) replaced, so only those ranges need hashing.
#pragma once

#include <cstddef>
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
