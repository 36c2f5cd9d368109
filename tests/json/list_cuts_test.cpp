#include "json/list_cuts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane::json {
namespace {

// Every place to cut, the text arriving size bytes at a time.
template <ListCuts::Method method>
std::vector<std::size_t> cuts(const std::string& text, std::size_t size) {
  ListCuts scanner;
  std::vector<std::size_t> found;
  std::size_t scanned = 0;
  for (std::size_t end = std::min(size, text.size());; end = std::min(end + size, text.size())) {
    // One call reports only the last place in what came; a byte at a time sees them all.
    if (const std::size_t at = scanner.scan(std::string_view(text).substr(0, end), scanned)) {
      found.push_back(at);
    }
    scanned = end;
    if (end == text.size()) break;
  }
  return found;
}

TEST(ListCuts, OnlyAfterAMemberWhoseValueIsComplete) {
  const struct {
    const char* text;
    std::vector<std::size_t> expected;
  } cases[] = {
      {R"({"a":{},"b":[1,2] ,"c":"x,y",  "d":{"e":1,"f":2}})", {7, 18, 28}},
      {R"({"a":1,"b":true,"c":null,"d":"\"",)", {6, 15, 24, 33}},
      {R"({"a":-0.5e+3 ,"b":1E9,"c":false,"d":0,)", {13, 21, 31, 37}},
      // A number or word cut short or wrong, or more than one value after the colon: no cut.
      {R"({"a":-,"b":1.,"c":01,"d":1e,"e":tru,"f":nul,"g":.5,"h":+1,"i":"x"1,"j":1 2,"k":truex,)", {}},
      {R"({"a":"\\","b":"\\\",","c":{}})", {9, 21}},
      {R"({"a",,"b":{},,)", {12}},         // after a key, or a comma, nothing
      {R"({"a":{}},"b":{})", {}},          // the root is closed
      {R"({"a":{}}{"b":{},"c":{}})", {}},  // and stays closed
      {R"([{"a":{}},{"b":{}}])", {}},      // the root is no object
      {" \n{\"a\":{} ,\"b\":{}}", {10}},
      {"\xEF\xBB\xBF{\"a\":{},\"b\":{}}", {}},  // a byte-order mark: read whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cuts<ListCuts::Method::Bytes>(c.text, 1), c.expected) << c.text;
    EXPECT_EQ(cuts<ListCuts::Method::Blocks>(c.text, 1), c.expected) << c.text;
  }
}

// Both ways of reading find the same places in a long list and in its mutations (bytes flipped to
// quotes, backslashes, brackets, commas, colons and digits), whatever the sizes it arrives in: one
// byte at a time, the whole text at once, and runs of up to 300 bytes, so that blocks of 64 are read
// from every position.
TEST(ListCuts, ByteByByteAndBlockByBlockAgree) {
  std::string list = "{";
  for (int i = 0; i < 200; ++i) {
    list += (i ? "," : "") + std::string("\"id") + std::to_string(i) +
            R"(":{"label":"a \"quoted\", [odd] {label}: \\","routes":["x","y"],"n":)" + std::to_string(i) +
            R"(,"phases":[{"id":1,"s":"t"},{"id":2}],"done":true})";
  }
  list += "}";
  std::mt19937 random(7);
  const char specials[] = "\"\\{}[],: x1e";
  for (int round = 0; round < 300; ++round) {
    std::string text = list;
    if (round > 0) {
      for (int flips = 0; flips < 1 + round % 5; ++flips) {
        text[random() % text.size()] = specials[random() % (sizeof specials - 1)];
      }
    }
    const auto oneByOne = cuts<ListCuts::Method::Bytes>(text, 1);
    ASSERT_EQ(cuts<ListCuts::Method::Blocks>(text, 1), oneByOne) << "round " << round;
    for (const std::size_t size : {text.size(), std::size_t{1} + random() % 300}) {
      ASSERT_EQ(cuts<ListCuts::Method::Blocks>(text, size), cuts<ListCuts::Method::Bytes>(text, size))
          << "round " << round << ", runs of " << size;
    }
    if (round == 0) {
      EXPECT_EQ(oneByOne.size(), 199u);
    }
  }
}

}  // namespace
}  // namespace korvane::json
