// Simulated receive loss for tests of the voice path: drops come in bursts of 1 to 3 packets,
// started with probability p / 2. Deterministic from its fixed seed.
#pragma once

#include <cstdint>

namespace zuna::net {

class LossSim {
 public:
  bool should_drop(float p) {
    if (!(p > 0.0f)) return false;
    if (burst_ != 0) {
      --burst_;
      return true;
    }
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    const float u = static_cast<float>(x_ >> 11) * 0x1p-53f;
    if (p * 0.5f > u) {
      burst_ = static_cast<uint32_t>(x_ % 3);
      return true;
    }
    return false;
  }
  uint64_t state() const { return x_; }

 private:
  uint64_t x_ = 0x9e3779b97f4a7c15ull;
  uint32_t burst_ = 0;
};

}  // namespace zuna::net
