/*
 * Hands out one process-wide clock and one random source, each built on first call.
 */
#include "zuna-base/src/clock.hpp"

namespace zuna {

std::shared_ptr<Clock> system_clock() {
  static auto c = std::make_shared<SystemClock>();
  return c;
}

std::shared_ptr<Random> default_random() {
  static auto r = std::make_shared<SeededRandom>(std::random_device{}());
  return r;
}

}  // namespace zuna
