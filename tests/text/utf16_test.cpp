// UTF-8 to UTF-16 and back, as text crosses the Windows boundary: characters outside the basic plane
// become surrogate pairs and come back whole; what is not valid on either side becomes U+FFFD rather
// than bytes of another meaning.
#include <gtest/gtest.h>

#include "text/utf16.h"

namespace korvane::text {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string utf8 = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80z";  // a é 日 😀 z
  const std::wstring utf16 = toUtf16(utf8);
  EXPECT_EQ(utf16, (std::wstring{L'a', 0xE9, 0x65E5, 0xD83D, 0xDE00, L'z'}));
  EXPECT_EQ(fromUtf16(utf16), utf8);
  EXPECT_EQ(fromUtf16(toUtf16("")), "");
}

TEST(Utf16, WhatIsNotValidBecomesTheReplacementCharacter) {
  const std::string replacement = "\xef\xbf\xbd";
  EXPECT_EQ(toUtf16("a\xff"
                    "b\xc3"),
            (std::wstring{L'a', 0xFFFD, L'b', 0xFFFD}));
  EXPECT_EQ(fromUtf16(std::wstring{L'x', 0xD83D}), "x" + replacement);  // a high half alone
  EXPECT_EQ(fromUtf16(std::wstring{0xDE00, L'y'}), replacement + "y");  // a low half alone
  EXPECT_EQ(fromUtf16(std::wstring{0xD83D, 0xD83D, 0xDE00}), replacement + "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace korvane::text
