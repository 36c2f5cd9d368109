/*
 * Checks that errnoText puts the system message's first letter in lower case but leaves a leading
 * abbreviation like "RFS" alone.
 */
#include "errors/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvane {
namespace {

TEST(ErrnoText, StartsInLowerCaseUnlessTheMessageStartsWithAnAbbreviation) {
  EXPECT_EQ(errors::errnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(errors::errnoText(ECONNREFUSED), "connection refused");
  EXPECT_EQ(errors::errnoText(EDOTDOT), "RFS specific error");
}

}  // namespace
}  // namespace korvane
