// Decimal integers as settings and option values are written.
#include "text/decimal.h"

#include <gtest/gtest.h>

namespace korvane::text {
namespace {

// Leading zeros do not switch the base: "007" is 7. Both ends of the 64-bit range are included.
TEST(DecimalInteger, OneOptionalSignThenDigitsWithinSixtyFourBits) {
  const struct {
    const char* text;
    std::int64_t value;
  } good[] = {{"105", 105},
              {"+7", 7},
              {"-3", -3},
              {"007", 7},
              {"0", 0},
              {"-9223372036854775808", INT64_MIN},
              {"9223372036854775807", INT64_MAX}};
  for (const auto& c : good) {
    EXPECT_EQ(parseDecimalInteger(c.text), c.value) << c.text;
  }
  // 9223372036854775808 is one past INT64_MAX, yet the same digits after a minus are accepted
  // above, so the limit depends on the sign.
  for (const char* bad : {"", "dev", "1.2", "12a", "+", "-", "+-1", "--1", " 1", "1 ", "9223372036854775808",
                          "99999999999999999999"}) {
    EXPECT_FALSE(parseDecimalInteger(bad)) << bad;
  }
}

}  // namespace
}  // namespace korvane::text
