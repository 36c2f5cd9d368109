// Service text made harmless: controls become visible escapes, everything else stays.
#include "text/visible.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(VisibleText, EscapesControlsAndKeepsText) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"web-v1 tab\there", "web-v1 tab\there"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\nb\rc\x01\x1f\x7f", "a\\x0ab\\x0dc\\x01\\x1f\\x7f"},
      {"\xC2\x9B"
       "31m \xC2\x85 \xC2\x9F \xC2\xA0",
       "\\u009b31m \\u0085 \\u009f \xC2\xA0"},  // C1 as UTF-8; NBSP kept
      {"\x9B"
       "2J \xFF",
       "\\x9b2J \xFF"},                  // a stray C1 byte is escaped, other stray bytes kept
      {"\xE6\x97\x9B", "\xE6\x97\x9B"},  // a continuation byte inside a character is no control
      {"back\\x1b", "back\\x1b"},        // already escaped text stays as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::visibleText(c.text), c.shown) << c.text;
    EXPECT_EQ(text::visibleText(text::visibleText(c.text)), c.shown) << c.text;
  }
}

// A message or a dumped answer keeps its lines and tabs; everything else on them is escaped as above.
TEST(VisibleText, LinesKeepTheirBreaks) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"line one\nline two", "line one\nline two"},
      {"<html>\r\n\t<p>gone</p>\n</html>\n", "<html>\r\n\t<p>gone</p>\n</html>\n"},
      {"ring\x07 \x1b[2Jclear \xC2\x9B"
       "1m\x7f",
       "ring\\x07 \\x1b[2Jclear \\u009b1m\\x7f"},
      {"HTTP/1.1 500 Internal Server Error\r\nX-Note: a\x1b[2Jb\r\n\r\n{\"message\":\"\x07\"}",
       "HTTP/1.1 500 Internal Server Error\r\nX-Note: a\\x1b[2Jb\r\n\r\n{\"message\":\"\\x07\"}"},
      {"over\rwrite\r", "over\\x0dwrite\\x0d"},  // a carriage return alone could hide what came before
      {"\xC2\x85 next line", "\\u0085 next line"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::visibleLines(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace korvane
