// Damage tracking: which device pixels of a kept frame image a new scene changes.
//
// Decisions:
// - Each primitive gets a key: a hash of everything that decides its pixels (kind, bounds,
//   paint parameters, the identity of its shaped text, image or path contents, and the clip
//   and opacity layers it sits in) and the device rectangle it can touch (widened by
//   antialiasing, shadow blur and spread, text overhang; cut to its clip).
// - Text runs and images are keyed by their shared object's address. That is only sound while
//   the previous scene is alive (no address can be reused by a new object), so the window keeps
//   the previous scene with its keys.
// - Two frames are compared after dropping the common prefix and suffix. The middles are walked
//   side by side, stepping over a few unmatched keys of either to meet again; unmatched keys
//   damage their rectangles (the matched ones keep their order, so nothing else changed). When
//   that leaves many unmatched, the middles are matched as multisets instead: unmatched keys
//   damage their rectangles, a changed order of the matched ones (overlap may differ) the
//   whole middle.
// - Backdrop blur reads what lies under and around it. When that input changed (a primitive
//   painted before the blur changed inside its source area, or the blur itself), damage takes
//   in the whole source area, so the blur is made again from fresh pixels only. Otherwise the
//   renderers draw the blur's part inside the damage from their kept copy of its last result,
//   so a spinner on a glass card repaints the spinner, not the card.
// - For the raster renderer (`blurs_in_part`), a blur whose own key is unchanged takes in only
//   what changed in its source and the part of its box within the blur's reach of that, in one
//   rectangle: the renderer brings its kept source up to date from the pass's fresh pixels and
//   blurs again around the change (a neighbour's glow reaching into a frosted tile's pad
//   repaints a band of the tile, not the tile and its pad). What a blur's output changed counts
//   as a change in the sources of the blurs painted after it. A blur inside an opacity layer,
//   or a new or moved one, still takes in its whole source.
// - Rectangles are merged into at most a few; more than half the frame repaints all of it.
// - A scrolled list's old pixels are moved by the step when that is sound (whole device pixels,
//   rectangular clips, no layer or blur over it, plain fills under it) and the old frame's rows
//   are keyed where they moved to: the usual comparison then finds what else changed, and the
//   strip that came into view, the clip's partly covered edges and whatever paints unevenly
//   under or over the list are repainted besides. Heights are hashed to 1/4096 px, since a
//   moved row's place differs by a float rounding error from its old one plus the step.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

#include "gui/src/scene.hpp"

namespace gui {

struct DamageKey {
  uint64_t hash = 0;
  QRect rect;         // device pixels the primitive can change; empty for push/pop markers
  QRect source;       // backdrop blur only: the pixels it reads
  // Backdrop blur only: how far (device pixels) a change in its source can move the raster
  // renderer's blurred pixels; 0 inside an opacity layer, where its whole source repaints.
  int reach = 0;
};

// The device pixels a change in a backdrop blur's source can move in the raster renderer's
// blurred copy (gui/src/renderer.cpp reckons its passes with the same numbers).
int backdrop_reach(float radius, float scale);

std::vector<DamageKey> damage_keys(const Scene& scene, float scale, QSize target);

// Device rectangles to repaint to turn `before`'s frame into `after`'s; empty when nothing
// changed, the whole target when most of it did. `stale`: pixels known wrong besides (a scroll
// move's uncovered strip), repainted with the rest.
std::vector<QRect> frame_damage(const std::vector<DamageKey>& before, const std::vector<DamageKey>& after,
                                QSize target, bool blurs_in_part = false, const std::vector<QRect>& stale = {});

}  // namespace gui
