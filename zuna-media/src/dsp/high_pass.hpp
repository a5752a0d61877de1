// The capture chain's 80 Hz high-pass: a biquad for 48 kHz whose resonance gives +0.7 dB at
// the cut-off. Coefficients and state are f64 so the low cut-off stays stable; samples are f32.
#pragma once

#include <span>

namespace zuna::dsp {

class HighPassFilter {
 public:
  static constexpr double sample_rate = 48000.0;
  static constexpr double resonance_db = 0.7;
  static constexpr double b0 = 0.9951654534758723;
  static constexpr double b1 = -1.9903309069517445;
  static constexpr double b2 = 0.9951654534758723;
  static constexpr double a1 = -1.990276339902537;
  static constexpr double a2 = 0.9903854740009519;

  void process(std::span<float> block) {
    for (float& s : block) {
      double x = s;
      double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      s = static_cast<float>(y);
    }
  }

  double z1 = 0.0, z2 = 0.0;
};

}  // namespace zuna::dsp
