// The start of a character cut off at the end of a piece of text, which a console write keeps for the
// next piece: only a start that the next bytes can still complete, never an invalid byte.
#include <gtest/gtest.h>

#include "text/utf8.h"

namespace korvane::text {
namespace {

TEST(Utf8, AnIncompleteTailIsTheStartOfACharacterOnly) {
  struct Case {
    const char* what;
    std::string_view text;
    std::size_t tail;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 0},
      {"a whole two-byte character", "d\xc3\xa9", 0},
      {"the first byte of two", "d\xc3", 1},
      {"one byte of three", "x\xe6", 1},
      {"two bytes of three", "x\xe6\x97", 2},
      {"a whole three-byte character", "\xe6\x97\xa5", 0},
      {"three bytes of four", "\xf0\x9f\x98", 3},
      {"a whole four-byte character", "\xf0\x9f\x98\x80", 0},
      {"a continuation byte alone", "a\x80", 0},
      {"a byte that never starts a character", "a\xff", 0},
      {"an overlong start", "a\xc0", 0},
      {"the start of a surrogate", "a\xed\xa0", 0},
      {"the start of a code point past U+10FFFF", "a\xf4\x90", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(incompleteTail(c.text), c.tail);
  }
}

}  // namespace
}  // namespace korvane::text
