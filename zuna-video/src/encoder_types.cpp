/*
 * Builds the fixed simulcast tables, in which a row's position equals its layer index and each
 * further row halves the width and height.
 */
#include "zuna-video/src/encoder_types.hpp"

#include <algorithm>

namespace zuna::video {

std::string_view layer_rid(uint8_t layer) {
  switch (layer) {
    case 0: return "h";
    case 1: return "m";
    default: return "l";
  }
}

LayerTable camera_layers() {
  return {SimulcastLayer{1, 1'500'000, 30, 0, true}, SimulcastLayer{2, 500'000, 30, 1, true},
          SimulcastLayer{4, 150'000, 15, 2, true}};
}

LayerTable screen_layers(uint8_t preset) {
  static constexpr uint32_t kRate[] = {30, 30, 60, 60, 60};
  static constexpr uint32_t kBitrate[] = {1'800'000, 3'500'000, 6'000'000, 7'500'000, 9'000'000};
  size_t p = std::min<size_t>(preset, 4);
  // Preset 1 gives 3,500,000 bit/s on top and 3,500,000 / 3 = 1,166,666 in the middle, by integer
  // division.
  return {SimulcastLayer{1, kBitrate[p], kRate[p], 0, true},
          SimulcastLayer{2, kBitrate[p] / 3, 30, 1, true},
          SimulcastLayer{4, 250'000, 15, 2, true}};
}

}  // namespace zuna::video
