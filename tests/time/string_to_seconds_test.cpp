// The seconds of a phase duration option: durations with units first, then plain integers.
#include "time/string_to_seconds.h"

#include <gtest/gtest.h>

namespace korvane::time {
namespace {

// "300" has no unit and so fails as a duration, then succeeds as an integer. Fractions of a second
// are cut toward zero on both sides: "90.9s" gives 90 and "-1.5s" gives -1.
TEST(StringToSeconds, ReadsDurationsThenIntegers) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"300", 300},
      {"300s", 300},
      {"5m", 300},
      {"1.5h", 5400},
      {"1h30m", 5400},
      {"0", 0},
      {"-5", -5},
      {"-5s", -5},
      {"+7", 7},
      {"100ms", 0},
      {"90.9s", 90},
      {"-1.5s", -1},
      {"2562047h", 9223369200},
  };
  for (const auto& c : cases) {
    const auto result = StringToSeconds(c.text);
    EXPECT_TRUE(result.ok()) << c.text;
    EXPECT_EQ(result.value, c.seconds) << c.text;
  }
  // "1.5" fails both ways: it lacks a unit and is no integer.
  for (const char* text : {"abc", "", "5x", "1.5", "+-5", "99999999999999999999", " 5"}) {
    const auto result = StringToSeconds(text);
    ASSERT_FALSE(result.ok()) << text;
    // A valid "-1.5s" also yields -1, so callers must look at the error, not the value, to
    // recognise a failure.
    EXPECT_EQ(result.value, -1) << text;
    EXPECT_EQ(result.err->text(), std::string("Invalid duration ") + text);
  }
}

}  // namespace
}  // namespace korvane::time
