#pragma once
// The local time as the trace's time-stamped markers show it.
#include <string>

namespace korvane::time {

// Local time in RFC 3339 without fractional seconds: offset as +hh:mm / -hh:mm, or Z for UTC.
std::string rfc3339LocalNow();

}  // namespace korvane::time
