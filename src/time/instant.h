#pragma once
// Instants as the service writes them (RFC 3339 texts) and the spans between them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "time/duration.h"

namespace korvane::time {

// A point in time: seconds since 1970-01-01T00:00:00Z and nanoseconds within the second (0 to
// 999999999). Covers the years 0000 to 9999 that the text form can name.
struct Instant {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  // The current time of the system clock.
  static Instant now();
  auto operator<=>(const Instant&) const = default;
};

// Parses "2016-03-01T14:05:09Z", "2016-03-01T14:05:09.5+01:00" and the like: date, "T", time,
// an optional fraction of any length (digits beyond nanoseconds are dropped), then "Z" or an offset
// +hh:mm / -hh:mm. Nothing when the text is empty, malformed or names a date or time that does not
// exist (February 30th, hour 24, second 60).
std::optional<Instant> parseRfc3339(std::string_view text);

// later minus earlier, clamped to the range of a duration (so spans of centuries stay ordered).
Duration sub(Instant later, Instant earlier);

// The instant plus a whole number of seconds.
Instant addSeconds(Instant at, std::int64_t seconds);

}  // namespace korvane::time
