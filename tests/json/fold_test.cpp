#include "json/fold.h"

#include <gtest/gtest.h>

namespace korvane::json {
namespace {

TEST(EqualFold, FoldsAsciiLettersAndTheTwoSpecialSigns) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"current_phase", "CURRENT_PHASE", true},
      {"_id", "_ID", true},
      {"group_A", "group_a", true},
      {"message", "Message", true},
      {"", "", true},
      {"label", "labels", false},
      {"label", "labe", false},
      {"a_b", "a-b", false},  // punctuation is compared exactly
      {"@", "`", false},      // bytes that differ only in the case bit but are not letters
      {"[", "{", false},
      {"status", "\xC5\xBFtatus", true},  // LONG S
      {"STATUS", "\xC5\xBFtatu\xC5\xBF", true},
      {"kind", "\xE2\x84\xAAind", true},  // KELVIN SIGN
      {"\xE2\x84\xAA", "\xE2\x84\xAA", true},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // other non-ASCII letters: exact only
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true},
      {"s", "\xC5", false},  // a cut-off sequence is not a fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equalFold(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace korvane::json
