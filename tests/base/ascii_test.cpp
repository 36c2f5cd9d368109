// Letter case of protocol texts: only A-Z and a-z change, whatever the bytes around them.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "base/join.h"

namespace korvane {
namespace {

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(asciiLower("IN_PROGRESS Ab-Z@[`{"), "in_progress ab-z@[`{");
  EXPECT_EQ(asciiUpper("rolled back az@[`{"), "ROLLED BACK AZ@[`{");
  EXPECT_EQ(asciiLower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays: not ASCII
  EXPECT_EQ(asciiUpper(""), "");
}

TEST(Ascii, ComparisonsIgnoreOnlyAsciiCase) {
  EXPECT_TRUE(equalIgnoringCase("Content-Type", "content-TYPE"));
  EXPECT_FALSE(equalIgnoringCase("Content-Type", "Content-Typ"));
  EXPECT_FALSE(equalIgnoringCase("@", "`"));  // 0x40 and 0x60 differ by the case bit but are no letters
  EXPECT_FALSE(equalIgnoringCase("\xC3\xA9", "\xC3\x89"));
  EXPECT_TRUE(startsWithIgnoringCase("AUTHORIZATION: bearer x", "Authorization:"));
  EXPECT_TRUE(startsWithIgnoringCase("HTTPS://a", "https:"));
  EXPECT_FALSE(startsWithIgnoringCase("http", "https:"));
}

TEST(Join, SeparatorOnlyBetweenNeighbours) {
  EXPECT_EQ(joinTexts(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(joinTexts(std::vector<std::string>{"web.apps"}, ","), "web.apps");
  EXPECT_EQ(joinTexts(std::vector<std::string>{"a", "", "c"}, ","), "a,,c");  // empty items keep their place
  EXPECT_EQ(joinTexts(std::array<std::string_view, 2>{"rb", "rorb"}, ", "), "rb, rorb");
}

}  // namespace
}  // namespace korvane
