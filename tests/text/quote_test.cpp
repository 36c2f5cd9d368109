#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace korvane {
namespace {

TEST(Quote, EscapesLikeTheFamiliarQuotedForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"300s", R"("300s")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\n", R"("tab\there\n")"},
      {"\a\b\f\r\v", R"("\a\b\f\r\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"\xC3\xA9", "\"\xC3\xA9\""},                  // é is printable
      {"\xCC\x81", "\"\xCC\x81\""},                  // a combining mark is printable
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // so is an emoji
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // an encoded replacement character
      {"\xC2\xA0", R"("\u00a0")"},                   // no-break space
      {"\xC2\xAD", R"("\u00ad")"},                   // soft hyphen
      {"\xE2\x80\x8B", R"("\u200b")"},               // zero-width space
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},       // language tag
      {"\xFF", R"("\xff")"},                         // invalid byte
      {"\xE4\xB8", R"("\xe4\xb8")"},                 // truncated sequence
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},         // surrogate
      {"\xC0\x80", R"("\xc0\x80")"},                 // overlong form
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(text::quote(text), quoted) << quoted;
}

}  // namespace
}  // namespace korvane
