// A list answer cut into parts while it arrives stays within bounds whatever it holds: white space
// is thinned out, and a member past its limit ends the cutting, with the fault of a malformed one
// left for the reading to find.
#include "json/list_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::json {
namespace {

constexpr std::size_t kPart = 128 << 10;
constexpr std::size_t kMember = 1 << 20;

struct Split {
  std::vector<std::string> documents;  // each part as the reading parses it
  std::size_t largest = 0;             // the longest text of a part
  bool refused = false;
  bool lastWasLast = false;
};

// Feeds the texts in turn, each size bytes at a time, then ends the body.
Split split(const std::vector<std::string>& texts, std::size_t size = 64 << 10) {
  Split result;
  ListSplitter splitter(
      [&](ListPart&& part) {
        result.largest = std::max(result.largest, part.length);
        result.lastWasLast = part.last;
        result.documents.emplace_back(part.document());
      },
      kPart, kMember);
  for (const auto& text : texts) {
    for (std::size_t at = 0; at < text.size(); at += size) {
      if (!splitter.feed(std::string_view(text).substr(at, size))) result.refused = true;
    }
  }
  splitter.finish();
  return result;
}

std::string whiteSpace(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += " \t\r\n  ";
  return s;
}

TEST(ListSplitter, WhiteSpaceOutsideStringsIsThinnedOut) {
  // 8 MiB of white space inside a member and between members; the strings keep theirs.
  const Split s = split({"{\"a\":{\"x\":1", whiteSpace(4 << 20), "}", whiteSpace(4 << 20),
                         ",\"b\":{\"label\":\"two  spaces\\\"  \"}\n\n}"});
  EXPECT_FALSE(s.refused);
  EXPECT_LT(s.largest, std::size_t{256} << 10);
  // Of a run the first byte stays, the only one a fault could name; what came since the last
  // thinning may stay too.
  ASSERT_EQ(s.documents.size(), 1u);
  EXPECT_EQ(s.documents[0].substr(0, 13), "{\"a\":{\"x\":1 }");
  EXPECT_NE(s.documents[0].find("\"two  spaces\\\"  \""), std::string::npos) << s.documents[0].substr(0, 200);

  // A string that thinning passes meet halfway keeps all of its white space, after an escaped quote
  // and before an escaped backslash; the white space after it is thinned as before.
  const std::string inside = "a\\\"" + std::string(300 << 10, ' ') + "\\\\";
  const Split t = split({"{\"a\":{\"label\":\"" + inside + "\"", whiteSpace(300 << 10), "}}"});
  EXPECT_FALSE(t.refused);
  ASSERT_EQ(t.documents.size(), 1u);
  EXPECT_NE(t.documents[0].find("\"" + inside + "\""), std::string::npos);
  EXPECT_LT(t.documents[0].size(), inside.size() + (200 << 10));
}

TEST(ListSplitter, AMemberPastItsLimitEndsTheCutting) {
  const std::string big(2 << 20, 'x');
  // Well formed as far as it goes: refused, after the part before it went out.
  const Split tooLarge = split({R"({"a":{},"b":{"description":")", big, "\"}}"});
  EXPECT_TRUE(tooLarge.refused);
  ASSERT_EQ(tooLarge.documents.size(), 1u);
  EXPECT_EQ(tooLarge.documents[0], R"({"a":{}})");
  EXPECT_FALSE(tooLarge.lastWasLast);

  // Malformed before the limit: the member goes out as the last part, to be read for its fault, and
  // the rest is passed over; so does a root that is no object.
  for (const std::string start : {R"({"a":{},"b":[1,2,})", R"(<html>)"}) {
    const Split faulty = split({start, big, "}"});
    EXPECT_FALSE(faulty.refused) << start;
    ASSERT_FALSE(faulty.documents.empty()) << start;
    EXPECT_TRUE(faulty.lastWasLast) << start;
    EXPECT_GT(faulty.largest, kMember) << start;
    EXPECT_LE(faulty.largest, kMember + (64 << 10)) << start;
  }
}

}  // namespace
}  // namespace korvane::json
