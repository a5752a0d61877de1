#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "zuna-base/src/deadline.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

TEST(Deadline, ServerWaitsOfAnySizeStopAtTheClocksEnd) {
  const Instant now{std::chrono::hours(1)};
  EXPECT_EQ(deadline_after(now, 600), now + 600s);
  EXPECT_EQ(deadline_after(now, uint64_t{0}), now);
  EXPECT_EQ(deadline_after(now, int64_t{-5}), now);  // a negative wait is none, not the past
  EXPECT_EQ(deadline_after<std::chrono::milliseconds>(now, 1500), now + 1500ms);
  // Seconds whose nanoseconds wrap a signed 64-bit number, and one that wraps as a signed number
  // itself (2^64 - 72854966535): the latest instant, never one before now.
  for (uint64_t huge : {uint64_t{9'300'000'000}, uint64_t{18'446'744'000'854'585'081u}, UINT64_MAX})
    EXPECT_EQ(deadline_after(now, huge), Instant::max()) << huge;
  EXPECT_EQ(deadline_after(now, std::numeric_limits<int64_t>::max()), Instant::max());
  EXPECT_EQ(deadline_after<std::chrono::milliseconds>(now, INT64_MAX), Instant::max());
  // A large wait that fits still counts exactly; the sum near the end saturates.
  EXPECT_EQ(deadline_after(now, uint64_t{1} << 32), now + std::chrono::seconds(int64_t{1} << 32));
  EXPECT_EQ(deadline_after(Instant::max() - 1s, 2), Instant::max());
}

TEST(Deadline, WaitsSaturateBeforeTheClocksTicks) {
  EXPECT_EQ(wait_of(7), 7s);
  EXPECT_EQ(wait_of(-7), Instant::duration::zero());
  EXPECT_EQ(wait_of(UINT64_MAX), Instant::duration::max());
  EXPECT_EQ(wait_of<std::chrono::hours>(uint64_t{3'000'000}), Instant::duration::max());
  EXPECT_EQ(wait_of<std::chrono::milliseconds>(uint64_t{9'223'372'036'854}), 9'223'372'036'854ms);
}

}  // namespace
}  // namespace zuna
