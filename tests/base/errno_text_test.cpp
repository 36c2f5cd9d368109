/*
 * Checks that errnoText lowers the message's first letter but leaves a leading abbreviation such
 * as RFS alone.
 */
#include "base/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvane {
namespace {

TEST(ErrnoText, StartsInLowerCaseUnlessTheMessageStartsWithAnAbbreviation) {
  EXPECT_EQ(errnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(errnoText(ECONNREFUSED), "connection refused");
  EXPECT_EQ(errnoText(EDOTDOT), "RFS specific error");
}

}  // namespace
}  // namespace korvane
