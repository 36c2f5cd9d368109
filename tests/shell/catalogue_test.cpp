// The catalogue made from command descriptors, and the build field of its version.
#include "shell/catalogue.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Fills the body field of the descriptors; making a catalogue does not run it.
MaybeError noBody(shell::MultiCmd&) {
  return std::nullopt;
}

TEST(Catalogue, NameVersionAndOneEntryPerDescriptorInOrder) {
  // The words are deliberately not in alphabetical order, so a catalogue that sorted its entries
  // would fail.
  const shell::CommandTable table = {{.word = "b", .body = &noBody}, {.word = "a", .body = &noBody}};
  auto m = shell::buildCatalogue(table);
  EXPECT_EQ(m.Name, "korvane");
  // The version the build was configured with.
  EXPECT_EQ(m.Version.Major, KORVANE_VERSION_MAJOR);
  EXPECT_EQ(m.Version.Minor, KORVANE_VERSION_MINOR);
  EXPECT_EQ(m.Version.Build, shell::buildNumberFromText(KORVANE_BUILD_NUMBER));
  EXPECT_EQ(m.MinCliVersion.Major + m.MinCliVersion.Minor + m.MinCliVersion.Build, 0);
  ASSERT_EQ(m.Commands.size(), 2u);
  EXPECT_EQ(m.Commands[0].Name, "korvane-b");
  EXPECT_EQ(m.Commands[1].Name, "korvane-a");
}

TEST(Catalogue, OptionEntriesNameTheShorthandPlaceholderAndDefault) {
  static constexpr shell::OptionDescriptor options[] = {
      {.name = "span",
       .shorthand = "s",
       .defaultValue = "42s",
       .placeholder = "TIME",
       .help = "First line.\nSecond line.",
       .helpNamesDefault = true},
      {.name = "flag", .shorthand = "f", .kind = shell::OptionDescriptor::Kind::Bool, .help = "One line."}};
  const shell::CommandTable table = {
      {.word = "x", .help = "Does x.", .usage = "  cf korvane-x", .options = options}};
  // Copied out, since the catalogue itself is a temporary that ends with this statement.
  const host::Command c = shell::buildCatalogue(table).Commands.at(0);
  EXPECT_EQ(c.Alias, "");
  EXPECT_EQ(c.HelpText, "Does x.");
  EXPECT_EQ(c.UsageDetails.Usage, "  cf korvane-x");
  // Lines of a help text after the first are expected behind 39 blanks, so a line break within the
  // text becomes a break plus this indent.
  const std::string indent(39, ' ');
  // Beside the shared options (whose texts the catalogue end-to-end test compares byte for byte).
  const auto& entries = c.UsageDetails.Options;
  // Three shared options plus the two declared above.
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.count("-verbose, -v") + entries.count("-service-endpoint") +
                entries.count("-timeout, -to TIME"),
            3u);
  EXPECT_EQ(entries.at("-flag, -f"), "One line.");
  // With helpNamesDefault set, a last line naming the default 42s is added; the flag above does
  // not set it and keeps its bare text.
  EXPECT_EQ(entries.at("-span, -s TIME"),
            "First line.\n" + indent + "Second line.\n" + indent + "(If not specified, 42s will be used.)");
}

// One leading sign is accepted, and the whole text must be a number: "12a" and " 1" are refused.
// Refused text gives 999998, as does the last case, whose twenty digits do not fit into 64 bits.
TEST(Catalogue, BuildNumberThatIsNotADecimalInteger) {
  EXPECT_EQ(shell::buildNumberFromText("105"), 105);
  EXPECT_EQ(shell::buildNumberFromText("+7"), 7);
  EXPECT_EQ(shell::buildNumberFromText("-3"), -3);
  for (auto bad : {"", "dev", "1.2", "12a", "+", "+-1", " 1", "99999999999999999999"}) {
    EXPECT_EQ(shell::buildNumberFromText(bad), 999998) << bad;
  }
}

}  // namespace
}  // namespace korvane
