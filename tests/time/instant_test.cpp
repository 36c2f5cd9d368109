// Service times: what is accepted, what each text means, and spans between them.
#include <gtest/gtest.h>

#include "time/instant.h"

namespace korvane::time {
namespace {

// An offset is taken away from the written time to reach UTC: 15:05:09+01:00 and 08:35:09-05:30
// both mean 14:05:09Z. The nanoseconds count forward from the whole second even before 1970, so a
// quarter second before the epoch is -1 s plus 750000000 ns.
TEST(Rfc3339, ReadsTheInstantWithFractionAndOffset) {
  const struct {
    const char* text;
    std::int64_t seconds;
    std::int32_t nanos;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2016-03-01T14:05:09Z", 1456841109, 0},
      {"2016-03-01T15:05:09+01:00", 1456841109, 0},
      {"2016-03-01T08:35:09-05:30", 1456841109, 0},
      {"2016-03-01T14:05:09.5Z", 1456841109, 500000000},
      {"2016-03-01T14:05:09.123456789Z", 1456841109, 123456789},
      {"2016-03-01T14:05:09.1234567891234Z", 1456841109, 123456789},  // beyond nanoseconds: dropped
      {"2016-02-29T00:00:00Z", 1456704000, 0},                        // leap day
      {"1969-12-31T23:59:59.75Z", -1, 750000000},
      {"0000-01-01T00:00:00Z", -62167219200, 0},
      {"9999-12-31T23:59:59Z", 253402300799, 0},
  };
  for (const auto& c : cases) {
    const auto instant = parseRfc3339(c.text);
    // Stops the test when nothing was parsed, since the lines below dereference the result.
    ASSERT_TRUE(instant) << c.text;
    EXPECT_EQ(instant->seconds, c.seconds) << c.text;
    EXPECT_EQ(instant->nanos, c.nanos) << c.text;
  }
}

TEST(Rfc3339, RefusesWhatIsNotAnInstant) {
  // Besides broken shapes, these cover dates the calendar lacks (29 February 2015, 31 April), a
  // seconds field of 60, a lowercase "z", an offset without its colon and text after a complete
  // instant.
  for (const char* text :
       {"", "2016-03-01", "2016-03-01T14:05:09", "2016-03-01 14:05:09Z", "2016-03-01T14:05:09z",
        "2016-3-01T14:05:09Z", "2015-02-29T00:00:00Z", "2016-04-31T00:00:00Z", "2016-13-01T00:00:00Z",
        "2016-00-01T00:00:00Z", "2016-03-01T24:00:00Z", "2016-03-01T14:60:00Z", "2016-03-01T14:05:60Z",
        "2016-03-01T14:05:09.Z", "2016-03-01T14:05:09+0100", "2016-03-01T14:05:09+24:00",
        "2016-03-01T14:05:09Zjunk", "garbage"}) {
    EXPECT_FALSE(parseRfc3339(text)) << text;
  }
}

TEST(InstantSpan, SubtractsAcrossSecondsAndClampsCenturies) {
  // One second less 800 ns: 1'000'000'000 + 100 - 900 = 999'999'200.
  EXPECT_EQ(sub({10, 100}, {9, 900}), Duration(999999200));
  EXPECT_EQ(sub({9, 900}, {10, 100}), Duration(-999999200));
  const auto early = *parseRfc3339("0001-01-01T00:00:00Z");
  const auto late = *parseRfc3339("9999-01-01T00:00:00Z");
  // Almost ten thousand years lie between the two, while 64 bits of nanoseconds hold about 292.
  EXPECT_EQ(sub(late, early), Duration::max());
  EXPECT_EQ(sub(early, late), Duration::min());
  EXPECT_EQ(addSeconds({5, 7}, -10), (Instant{-5, 7}));
}

}  // namespace
}  // namespace korvane::time
