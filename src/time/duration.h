#pragma once
// Durations as signed 64-bit counts of nanoseconds, with the text forms users type and read.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::time {

using Duration = std::chrono::nanoseconds;

// Parses an optionally signed sequence of decimal numbers, each with an optional fraction and a unit
// among ns, us, µs, ms, s, m, h ("90s", "1.5h", "1h30m", "-5s"); "0" alone is allowed. The error
// texts are those of the duration parser users know: time: invalid duration "abc", time: missing
// unit in duration "1", time: unknown unit "x" in duration "1x". A total beyond the range of 64
// bits is an invalid duration.
Result<Duration> parseDuration(std::string_view text);

// Hours, minutes and seconds as in 1h30m0s, 1m10s, 55s; fractions of a second as in 1.5s, 100ms,
// 2µs; "0" for zero.
std::string durationText(Duration d);

}  // namespace korvane::time

namespace korvane {
// Durations are spoken of everywhere, so the name is also known in korvane itself.
using time::Duration;
}  // namespace korvane
