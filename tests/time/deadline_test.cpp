// Deadlines never wrap round the clock, however long or negative the wait.
#include "time/deadline.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A result past either end of the clock's range is held at that end, while a result inside the
// range must be the exact sum.
TEST(Deadline, HeldAtTheLimitsOfTheClock) {
  const time::SteadyTime now = std::chrono::steady_clock::now();
  EXPECT_EQ(time::deadlineAfter(now, std::chrono::seconds(10)), now + std::chrono::seconds(10));
  EXPECT_EQ(time::deadlineAfter(now, Duration::zero()), now);
  EXPECT_EQ(time::deadlineAfter(now, Duration::max()), time::SteadyTime::max());
  EXPECT_EQ(time::deadlineAfter(time::SteadyTime::max(), Duration(1)), time::SteadyTime::max());
  // Five ticks above the minimum, less ten, would fall below the range, so the minimum itself is
  // expected.
  EXPECT_EQ(time::deadlineAfter(time::SteadyTime::min() + Duration(5), Duration(-10)),
            time::SteadyTime::min());
  EXPECT_EQ(time::deadlineAfter(time::SteadyTime::min(), Duration::min()), time::SteadyTime::min());
  // The latest time and the most negative wait nearly cancel out, so this sum stays in range and
  // must not be clamped.
  EXPECT_EQ(time::deadlineAfter(time::SteadyTime::max(), Duration::min()),
            time::SteadyTime::max() + Duration::min());
}

}  // namespace
}  // namespace korvane
