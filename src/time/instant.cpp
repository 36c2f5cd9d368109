/*
 * Turns RFC 3339 texts into seconds and nanoseconds since 1970 and does arithmetic on them. The
 * parser walks the text once from left to right: digits and expect share one position, move it
 * only on success, and the first mismatch ends the parse with no value. The date then becomes a
 * day count, to which the time of day and the zone offset are applied. Nanoseconds count forward
 * from the second even before 1970, so comparing seconds first and nanoseconds next gives the
 * order in time.
 */
#include "time/instant.h"

#include <chrono>
#include <limits>

namespace korvane::time {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative years are
  // shifted first: January 0000 counts as year -1, giving era -1 and year 399 within it.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date yields 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isLeap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, since it indexes the table; parseRfc3339 checks it before
  // asking.
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads exactly `width` digits at text[pos], advancing pos.
std::optional<unsigned> digits(std::string_view text, size_t& pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = 0; i < width; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  pos += width;
  return value;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

Instant Instant::now() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
  std::int64_t seconds = nanos / kNanosPerSecond;
  std::int64_t rest = nanos % kNanosPerSecond;
  // Before 1970 the remainder is negative, so a second is borrowed: -1 nanosecond becomes second
  // -1 with 999999999 nanoseconds.
  if (rest < 0) rest += kNanosPerSecond, --seconds;
  return {seconds, static_cast<std::int32_t>(rest)};
}

std::optional<Instant> parseRfc3339(std::string_view text) {
  size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || *month < 1 || *month > 12 || !expect(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !expect(text, pos, 'T')) {
    return std::nullopt;
  }
  const auto hour = digits(text, pos, 2);
  if (!hour || *hour > 23 || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || *minute > 59 || !expect(text, pos, ':')) return std::nullopt;
  const auto second = digits(text, pos, 2);
  if (!second || *second > 59) return std::nullopt;

  std::int32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const size_t start = pos;
    // Weight of the first fraction digit: ".5" gives 500000000. After nine digits it reaches 0, so
    // further digits are read but add nothing.
    std::int32_t scale = 100'000'000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  std::int64_t offsetSeconds = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool negative = text[pos] == '-';
    ++pos;
    const auto offsetHours = digits(text, pos, 2);
    if (!offsetHours || *offsetHours > 23 || !expect(text, pos, ':')) return std::nullopt;
    const auto offsetMinutes = digits(text, pos, 2);
    if (!offsetMinutes || *offsetMinutes > 59) return std::nullopt;
    offsetSeconds = static_cast<std::int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
    if (negative) offsetSeconds = -offsetSeconds;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone makes the whole text invalid.
  if (pos != text.size()) return std::nullopt;

  const std::int64_t days = daysFromCivil(*year, *month, *day);
  // Local time is ahead of UTC by the offset, so it is subtracted: 14:05:09+01:00 becomes 13:05:09
  // UTC.
  const std::int64_t seconds =
      days * 86400 + static_cast<std::int64_t>(*hour * 3600 + *minute * 60 + *second) - offsetSeconds;
  return Instant{seconds, nanos};
}

Duration sub(Instant later, Instant earlier) {
  // Seconds of instants in the years 0000 to 9999 differ by far less than the 64-bit range, but their
  // nanoseconds may not fit: clamp as a span of time would.
  const std::int64_t seconds = later.seconds - earlier.seconds;
  // May be negative: 1.2 s minus 0.9 s gives 1 second and -700000000 nanoseconds, which add up to
  // 300 ms.
  const std::int64_t nanos = later.nanos - earlier.nanos;
  // One second below the limit, leaving room to add the nanosecond difference without overflow.
  constexpr std::int64_t maxSeconds = std::numeric_limits<std::int64_t>::max() / kNanosPerSecond - 1;
  if (seconds > maxSeconds) return Duration::max();
  if (seconds < -maxSeconds) return Duration::min();
  return Duration(seconds * kNanosPerSecond + nanos);
}

Instant addSeconds(Instant at, std::int64_t seconds) {
  return {at.seconds + seconds, at.nanos};
}

}  // namespace korvane::time
