// Lines and tables, byte for byte.
#include <gtest/gtest.h>

#include "ui/color.h"
#include "ui/table.h"

namespace korvane::ui {
namespace {

// A UI whose lines are collected instead of written.
struct CapturedUI {
  std::string out;
  // The callback holds a pointer to this object, so a copied or moved CapturedUI would still
  // append to the first one's text.
  UI ui{[this](std::string_view text) { out.append(text); }};
};

class UiTable : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a forced colour setting never reaches the next test.
  void TearDown() override { resetColorSwitchForTesting(); }
};

TEST(UiSay, WritesTheTextAndALineBreak) {
  CapturedUI c;
  c.ui.Say("OK");
  c.ui.Say("");
  // A break already in the text does not replace the one Say adds, and the percent sign is printed
  // as it is.
  c.ui.Say("100% done\n");
  EXPECT_EQ(c.out, "OK\n\n100% done\n\n");
}

// Colour sequences count 0, but one that does not match the accepted form counts byte by byte:
// ESC, "[", "1", "2", "3", "m" and "x" make 7.
TEST(UiWidth, CountsWhatTheTerminalShows) {
  const struct {
    const char* text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x1b[1;36mweb-v1\x1b[0m", 6},
      {"\x1b[Kx\x1b[|y\x1b[7mz", 3},
      {"caf\xC3\xA9", 4},               // two-byte character counts 1
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two three-byte characters count 2 each
      {"\xF0\x9F\x98\x80", 1},          // four-byte character counts 1
      {"\xFF\xE6\x97", 3},              // bytes of no character count 1 each
      {"\x1b[123mx", 7},                // three digits: not a colour sequence
      {"\x1b[1;mx", 6},                 // ";" without digits: not a colour sequence
  };
  for (const auto& c : cases) EXPECT_EQ(visibleWidth(c.text), c.width) << c.text;
}

// A column is as wide as its longest cell plus three spaces: "short row" has 9 characters, so the
// first column takes 12. The last column is not padded to a common width, only followed by three
// spaces, and a short row ends after its own cells.
TEST_F(UiTable, PlainLayout) {
  setColorEnabledForTesting(false);
  CapturedUI c;
  Table table(c.ui, {"label", "id", "status"});
  table.Add({"first", "1", "paused"});
  table.Add({"a", "1234567", "ok"});
  table.Add({"short row"});
  table.Print();
  EXPECT_EQ(c.out,
            "label       id        status   \n"
            "first       1         paused   \n"
            "a           1234567   ok   \n"
            "short row   \n");
}

// Padding follows the visible width, not the bytes: the first column is 6 + 3 = 9 wide, so "ab"
// gets seven spaces, all placed after the colour reset.
TEST_F(UiTable, ColouredAndWideCells) {
  setColorEnabledForTesting(true);
  CapturedUI c;
  Table table(c.ui, {"name", "state"});
  table.Add({"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", SuccessColor("ok")});  // 3 wide characters: width 6
  table.Add({"ab", "x"});
  table.Print();
  EXPECT_EQ(c.out,
            "\x1b[1;38mname\x1b[0m     \x1b[1;38mstate\x1b[0m   \n"
            "\x1b[1;36m\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\x1b[0m   \x1b[1;32mok\x1b[0m   \n"
            "\x1b[1;36mab\x1b[0m       x   \n");
}

// The header appears once, and lines already written keep their old layout. "12345" widens the
// first column from 2 to 5, and the later "2" is still padded to 5 + 3 = 8. The last Print has no
// new rows and writes nothing.
TEST_F(UiTable, LaterPrintsWriteOnlyNewRowsAndWidthsNeverShrink) {
  setColorEnabledForTesting(false);
  CapturedUI c;
  Table table(c.ui, {"id", "phase"});
  table.Add({"1", "Initial"});
  table.Print();
  table.Add({"12345", "Rampup"});
  table.Print();
  table.Add({"2", "Test"});
  table.Print();
  table.Print();
  EXPECT_EQ(c.out,
            "id   phase   \n"
            "1    Initial   \n"
            "12345   Rampup   \n"
            "2       Test   \n");
}

// The dropped cell must not affect the layout either: both columns stay one character wide plus
// three spaces.
TEST_F(UiTable, ExtraCellsAreDropped) {
  setColorEnabledForTesting(false);
  CapturedUI c;
  Table table(c.ui, {"a", "b"});
  table.Add({"1", "2", "a much longer extra cell"});
  table.Print();
  EXPECT_EQ(c.out, "a   b   \n1   2   \n");
}

}  // namespace
}  // namespace korvane::ui
