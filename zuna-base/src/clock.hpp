// Time and randomness behind interfaces, so store code and engines run under a fake clock and a
// seeded random source in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

namespace zuna {

using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;       // monotonic
  virtual WallTime wall() const = 0;     // calendar time
  int64_t wall_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wall().time_since_epoch()).count();
  }
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall() const override { return std::chrono::system_clock::now(); }
};

// Moves only when told to. Both faces advance together.
class FakeClock final : public Clock {
 public:
  FakeClock() : mono_(std::chrono::hours(1)), wall_(std::chrono::milliseconds(1'700'000'000'000)) {}
  Instant now() const override {
    std::lock_guard l(mu_);
    return mono_;
  }
  WallTime wall() const override {
    std::lock_guard l(mu_);
    return wall_;
  }
  template <typename Rep, typename Period>
  void advance(std::chrono::duration<Rep, Period> d) {
    std::lock_guard l(mu_);
    mono_ += std::chrono::duration_cast<Instant::duration>(d);
    wall_ += std::chrono::duration_cast<WallTime::duration>(d);
  }
  void set_wall(WallTime t) {
    std::lock_guard l(mu_);
    wall_ = t;
  }

 private:
  mutable std::mutex mu_;
  Instant mono_;
  WallTime wall_;
};

// The process clock; tests may swap it before anything reads it.
std::shared_ptr<Clock> system_clock();

class Random {
 public:
  virtual ~Random() = default;
  virtual uint64_t next_u64() = 0;
  // Uniform in [0, 1).
  double next_f64() { return static_cast<double>(next_u64() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [lo, hi].
  uint64_t range(uint64_t lo, uint64_t hi) { return lo + next_u64() % (hi - lo + 1); }
};

// Not for secrets: persist::new_secret and tokens use the OS source.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : eng_(seed) {}
  uint64_t next_u64() override {
    std::lock_guard l(mu_);
    return eng_();
  }

 private:
  std::mutex mu_;
  std::mt19937_64 eng_;
};

// Seeded once from the OS; for jitter and ids.
std::shared_ptr<Random> default_random();

}  // namespace zuna
