// Recolouring of a pet sprite by the pet's look: hue, saturation and value, and a seeded coat
// pattern. Deterministic: the same sprite and look give the same bytes.
//
// Decision: a look value that is not finite (a JSON number such as 1e999) counts as neutral
// (shift 0, factors 1, mark hue 0), and float-to-byte conversions saturate.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zuna::images {

struct PetLook {
  float hue_shift = 0;  // degrees
  float saturation = 1;
  float value = 1;
  std::string mark;  // "freckles", "spots", "patch", "stripes"; else none
  float mark_hue = 0;
  uint32_t mark_seed = 0;
};

// In place over straight RGBA8 pixels (tightly packed rows); alpha never changes.
void recolour(std::span<uint8_t> rgba, int width, int height, const PetLook& look);

}  // namespace zuna::images
