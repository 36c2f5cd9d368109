/*
 * Checks that duration texts parse to the right nanosecond count and that counts print as the
 * right text. Both directions are driven by tables that reach the two ends of the signed 64-bit
 * range, where an overflow would show. Refused texts are compared with their whole error message,
 * so the wording is fixed here too. Printed texts are fed back into the parser, so a change to one
 * direction has to keep the other in step.
 */
#include "time/duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace korvane {
namespace {

struct ParseCase {
  std::string input;
  std::int64_t nanoseconds;  // expected value when error is empty
  std::string error;
};

TEST(ParseDuration, AcceptsTheTextFormsAndRejectsOthersWithTheirMessages) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A unit runs up to the next digit or point, which is why "1m-1s" reports "m-" and "1e3s"
  // reports "e". The expected messages are raw strings: their backslashes are part of the text,
  // since quotes, backslashes and non-ASCII bytes come out escaped. 0.3333333333333333333h lies a
  // hair under 20 minutes yet must give exactly 1'200'000'000'000, so cutting the product down to
  // 1'199'999'999'999 would fail. The negative limit reaches one nanosecond further than the
  // positive one, so 9223372036854775808ns is accepted only with a minus sign.
  const ParseCase cases[] = {
      {"0", 0, ""},
      {"+0", 0, ""},
      {"-0", 0, ""},
      {"1.5h", 5'400'000'000'000, ""},
      {"1h30m", 5'400'000'000'000, ""},
      {"-5s", -5'000'000'000, ""},
      {"90s", 90'000'000'000, ""},
      {".5s", 500'000'000, ""},
      {"5.s", 5'000'000'000, ""},
      {"00001s", 1'000'000'000, ""},
      {"1us", 1000, ""},
      {"1\xC2\xB5s", 1000, ""},  // micro sign
      {"1\xCE\xBCs", 1000, ""},  // Greek mu
      {"300ms", 300'000'000, ""},
      {"1.000000000000000000000001s", 1'000'000'000, ""},  // excess fraction digits are dropped
      {"0.3333333333333333333h", 1'200'000'000'000, ""},
      {"2562047h47m16.854775807s", kMax, ""},
      {"9223372036854775807ns", kMax, ""},
      {"-2562047h47m16.854775808s", kMin, ""},
      {"-9223372036854775808ns", kMin, ""},
      {"", 0, R"(time: invalid duration "")"},
      {"-", 0, R"(time: invalid duration "-")"},
      {"x", 0, R"(time: invalid duration "x")"},
      {".s", 0, R"(time: invalid duration ".s")"},
      {"-.s", 0, R"(time: invalid duration "-.s")"},
      {"1", 0, R"(time: missing unit in duration "1")"},
      {"1.5", 0, R"(time: missing unit in duration "1.5")"},
      {"1h1", 0, R"(time: missing unit in duration "1h1")"},
      {"1x", 0, R"(time: unknown unit "x" in duration "1x")"},
      {"1e3s", 0, R"(time: unknown unit "e" in duration "1e3s")"},
      {"1 s", 0, R"(time: unknown unit " s" in duration "1 s")"},
      {"1m-1s", 0, R"(time: unknown unit "m-" in duration "1m-1s")"},
      {"a\"b\\c", 0, R"(time: invalid duration "a\"b\\c")"},
      {"1h\xFF", 0, R"(time: unknown unit "h\xff" in duration "1h\xff")"},
      {"1\xE4\xB8\xAD", 0, R"(time: unknown unit "\xe4\xb8\xad" in duration "1\xe4\xb8\xad")"},
      // Overflow in every place it can happen.
      {"2562047h47m16.854775808s", 0, R"(time: invalid duration "2562047h47m16.854775808s")"},
      {"-2562047h47m16.854775809s", 0, R"(time: invalid duration "-2562047h47m16.854775809s")"},
      {"9223372036854775808ns", 0, R"(time: invalid duration "9223372036854775808ns")"},
      {"99999999999999999999s", 0, R"(time: invalid duration "99999999999999999999s")"},
      {"3000000h", 0, R"(time: invalid duration "3000000h")"},
      // Two maximal terms add up past 64 bits; they must not wrap around to zero.
      {"9223372036854775808ns9223372036854775808ns", 0,
       R"(time: invalid duration "9223372036854775808ns9223372036854775808ns")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = time::parseDuration(c.input);
    if (c.error.empty()) {
      // The message is evaluated only when the assertion fails, which is when an error exists to
      // read.
      ASSERT_TRUE(r.ok()) << r.err->text();
      EXPECT_EQ(r.value.count(), c.nanoseconds);
    } else {
      // This has to stop the test on failure, because the next line dereferences the error.
      ASSERT_FALSE(r.ok()) << r.value.count();
      EXPECT_EQ(r.err->text(), c.error);
    }
  }
}

TEST(DurationText, PrintsLargestUnitsFirstAndZeroAsBareZero) {
  // Below one second a single unit with a fraction is used; from one minute on, the smaller units
  // stay even when zero, so 60 s is "1m0s". For example, 3'661'001'000'000 ns is 3661.001 s, hence
  // "1h1m1.001s".
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0"},
      {1, "1ns"},
      {999, "999ns"},
      {1000, "1\xC2\xB5s"},
      {1500, "1.5\xC2\xB5s"},
      {1'000'000, "1ms"},
      {1'200'000, "1.2ms"},
      {999'999'999, "999.999999ms"},
      {1'000'000'000, "1s"},
      {1'500'000'000, "1.5s"},
      {60'000'000'000, "1m0s"},
      {90'000'000'000, "1m30s"},
      {3'600'000'000'000, "1h0m0s"},
      {3'661'001'000'000, "1h1m1.001s"},
      {-1, "-1ns"},
      {-1'500'000'000, "-1.5s"},
      {std::numeric_limits<std::int64_t>::max(), "2562047h47m16.854775807s"},
      {std::numeric_limits<std::int64_t>::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& [ns, text] : cases) {
    EXPECT_EQ(time::durationText(Duration{ns}), text) << ns;
    // Zero is left out of the round trip; the parsing table already covers "0".
    if (ns != 0) {
      const auto back = time::parseDuration(text);
      ASSERT_TRUE(back.ok()) << text;
      EXPECT_EQ(back.value.count(), ns) << text;
    }
  }
}

}  // namespace
}  // namespace korvane
