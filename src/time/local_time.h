#pragma once
// The local time as the trace's time-stamped markers show it, from the clock read in the user's time
// zone (local_time_posix.cpp: the C library's zone; local_time_windows.cpp: Windows' own time zone).
#include <ctime>
#include <string>

namespace korvane::time {

struct LocalTime {
  std::tm fields{};        // year, month, day, hours, minutes, seconds in the local zone
  long offsetSeconds = 0;  // east of UTC, e.g. 19800 for +05:30
};

// The platform's.
LocalTime localNow();

// Local time in RFC 3339 without fractional seconds: offset as +hh:mm / -hh:mm, or Z for UTC.
std::string rfc3339LocalNow();

}  // namespace korvane::time
