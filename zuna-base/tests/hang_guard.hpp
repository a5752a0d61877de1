// The bound of a test's wait for work on another thread (a pool job, a child process, a peer).
#pragma once

#include <chrono>

namespace zuna::test_support {

// True until the limit has passed. It only stops a hang: a loaded debug or sanitized run takes
// seconds over what takes milliseconds alone, so a wait ends on its condition, never on a count
// of short sleeps:
//   for (HangGuard guard; !done() && guard;) pump();
class HangGuard {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HangGuard(Clock::duration limit = std::chrono::seconds(120)) : end_(Clock::now() + limit) {}
  explicit operator bool() const { return Clock::now() < end_; }

 private:
  Clock::time_point end_;
};

}  // namespace zuna::test_support
