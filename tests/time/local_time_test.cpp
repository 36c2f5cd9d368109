// The local time of the trace's markers, with its offset.
#include "time/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/child_process.h"

namespace korvane::time {
namespace {

TEST(LocalTime, UtcShowsZAndOtherZonesTheirOffset) {
  auto result = testing::runInChild([] {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return rfc3339LocalNow().back() == 'Z' ? 0 : 1;
  });
  EXPECT_EQ(result.status, 0);
  auto shifted = testing::runInChild([] {
    ::setenv("TZ", "ABC-05:30", 1);
    ::tzset();
    return rfc3339LocalNow().ends_with("+05:30") ? 0 : 1;
  });
  EXPECT_EQ(shifted.status, 0);
}

}  // namespace
}  // namespace korvane::time
