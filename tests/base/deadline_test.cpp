// Deadlines never wrap round the clock, however long or negative the wait.
#include "base/deadline.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Deadlines are expected to equal the exact sum wherever the clock can hold it.
TEST(Deadline, HeldAtTheLimitsOfTheClock) {
  const SteadyTime now = std::chrono::steady_clock::now();
  EXPECT_EQ(deadlineAfter(now, std::chrono::seconds(10)), now + std::chrono::seconds(10));
  EXPECT_EQ(deadlineAfter(now, Duration::zero()), now);
  // A plain sum would overflow the signed tick count here.
  EXPECT_EQ(deadlineAfter(now, Duration::max()), SteadyTime::max());
  EXPECT_EQ(deadlineAfter(SteadyTime::max(), Duration(1)), SteadyTime::max());
  // Five ticks above the minimum, less ten, would land below it.
  EXPECT_EQ(deadlineAfter(SteadyTime::min() + Duration(5), Duration(-10)), SteadyTime::min());
  EXPECT_EQ(deadlineAfter(SteadyTime::min(), Duration::min()), SteadyTime::min());
  // Opposite extremes give -1 tick, which fits, so no limit applies.
  EXPECT_EQ(deadlineAfter(SteadyTime::max(), Duration::min()), SteadyTime::max() + Duration::min());
}

}  // namespace
}  // namespace korvane
