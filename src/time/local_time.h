#pragma once
// The clock read in the user's time zone: what differs by platform of local time
// (local_time_posix.cpp: the C library's zone; local_time_windows.cpp: Windows' own time zone).
#include <ctime>

namespace korvane::time {

struct LocalTime {
  std::tm fields{};        // year, month, day, hours, minutes, seconds in the local zone
  long offsetSeconds = 0;  // east of UTC, e.g. 19800 for +05:30
};

LocalTime localNow();

}  // namespace korvane::time
