// Letter case of protocol texts: only A-Z and a-z change, whatever the bytes around them.
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "text/join.h"

namespace korvane {
namespace {

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(text::asciiLower("IN_PROGRESS Ab-Z@[`{"), "in_progress ab-z@[`{");
  EXPECT_EQ(text::asciiUpper("rolled back az@[`{"), "ROLLED BACK AZ@[`{");
  EXPECT_EQ(text::asciiLower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays: not ASCII
  EXPECT_EQ(text::asciiUpper(""), "");
}

TEST(Ascii, ComparisonsIgnoreOnlyAsciiCase) {
  EXPECT_TRUE(text::equalIgnoringCase("Content-Type", "content-TYPE"));
  EXPECT_FALSE(text::equalIgnoringCase("Content-Type", "Content-Typ"));
  EXPECT_FALSE(text::equalIgnoringCase("@", "`"));  // 0x40 and 0x60 differ by the case bit but are no letters
  EXPECT_FALSE(text::equalIgnoringCase("\xC3\xA9", "\xC3\x89"));
  EXPECT_TRUE(text::startsWithIgnoringCase("AUTHORIZATION: bearer x", "Authorization:"));
  EXPECT_TRUE(text::startsWithIgnoringCase("HTTPS://a", "https:"));
  EXPECT_FALSE(text::startsWithIgnoringCase("http", "https:"));
}

// Every byte value at every position of a word and around its edges, after runs of every length:
// the first byte that is not printable ASCII ends the prefix, and nothing before it does.
TEST(Ascii, PrintablePrefixEndsAtTheFirstOtherByte) {
  for (std::size_t run = 0; run < 20; ++run) {
    for (int value = 0; value < 256; ++value) {
      std::string text(run, 'a');
      text += static_cast<char>(value);
      text += "\x01zz\x7f";  // bytes after it never move the end back
      const bool printable = value >= 0x20 && value < 0x7F;
      EXPECT_EQ(text::plainAsciiPrefix(text), printable ? run + 1 : run) << run << " " << value;
    }
  }
  EXPECT_EQ(text::plainAsciiPrefix(""), 0u);
  EXPECT_EQ(text::plainAsciiPrefix(" ~ ~ ~ ~ ~ ~"), 12u);
  EXPECT_EQ(text::plainAsciiPrefix(std::string_view("abcdefgh\0", 9)), 8u);
}

TEST(Ascii, AnyByteFrom0x80MakesATextNonAscii) {
  for (std::size_t at = 0; at < 18; ++at) {
    std::string text(18, '\x7f');
    EXPECT_TRUE(text::isAscii(text));
    text[at] = '\x80';
    EXPECT_FALSE(text::isAscii(text)) << at;
  }
  EXPECT_TRUE(text::isAscii(""));
}

TEST(Join, SeparatorOnlyBetweenNeighbours) {
  EXPECT_EQ(text::joinTexts(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(text::joinTexts(std::vector<std::string>{"web.apps"}, ","), "web.apps");
  EXPECT_EQ(text::joinTexts(std::vector<std::string>{"a", "", "c"}, ","),
            "a,,c");  // empty items keep their place
  EXPECT_EQ(text::joinTexts(std::array<std::string_view, 2>{"rb", "rorb"}, ", "), "rb, rorb");
}

}  // namespace
}  // namespace korvane
