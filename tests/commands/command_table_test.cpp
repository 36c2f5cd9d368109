// The catalogue of the eleven commands as their descriptors make it.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/catalogue.h"

namespace korvane {
namespace {

// The reference points into the given catalogue, so the catalogue must outlive it; the tests keep
// it in a local variable.
const host::Command& find(const host::PluginMetadata& m, const std::string& name) {
  auto it = std::find_if(m.Commands.begin(), m.Commands.end(), [&](auto& c) { return c.Name == name; });
  EXPECT_NE(it, m.Commands.end()) << name;
  return *it;
}

TEST(CommandTable, CommandOrderAndSharedOptions) {
  auto m = shell::buildCatalogue(commands::commandTable());
  std::vector<std::string> names;
  for (auto& c : m.Commands) {
    names.push_back(c.Name);
    EXPECT_EQ(c.Alias, "");
    // Options is keyed by the whole display text, aliases and value name included, so "-verbose,
    // -v" is one entry and a count of 1 means it is there.
    EXPECT_EQ(c.UsageDetails.Options.count("-verbose, -v"), 1u);
    EXPECT_EQ(c.UsageDetails.Options.count("-service-endpoint"), 1u);
    EXPECT_EQ(c.UsageDetails.Options.count("-timeout, -to TIME"), 1u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"korvane-service-info", "korvane-create", "korvane-advance",
                                             "korvane-rollback", "korvane-pause", "korvane-resume",
                                             "korvane-list", "korvane-show", "korvane-delete",
                                             "korvane-check-phase", "korvane-check-status"}));
  // The sizes include the three shared options checked above: korvane-show has nothing beyond
  // them, korvane-create adds 8 and korvane-check-status adds 3.
  EXPECT_EQ(find(m, "korvane-create").UsageDetails.Options.size(), 11u);
  EXPECT_EQ(find(m, "korvane-show").UsageDetails.Options.size(), 3u);
  EXPECT_EQ(find(m, "korvane-check-status").UsageDetails.Options.size(), 6u);
}

TEST(CommandTable, MultiLineTextsKeepTheirIndentation) {
  auto m = shell::buildCatalogue(commands::commandTable());
  // The explanation continues under its first word: 6 spaces and the 11 characters of "label|id :
  // " make the 17 spaces before each further line.
  EXPECT_EQ(find(m, "korvane-show").UsageDetails.Usage,
            "  cf korvane-show [<label|id>]\n\n" + std::string(6, ' ') +
                "label|id : Specify deployment label or id to be shown.\n" + std::string(17, ' ') +
                "If you need to look up the deployment ID or label,\n" + std::string(17, ' ') +
                "you can run the cf korvane-list --all command.");
  // Continuation lines of this option text carry their own 39 spaces. The line breaks and spaces
  // are part of the text itself, so changing the indentation in the descriptor changes these
  // bytes.
  const std::string indent(39, ' ');
  EXPECT_EQ(
      find(m, "korvane-create").UsageDetails.Options.at("-test, -t TIME"),
      "Specifies the duration, in seconds, of the test phase of SUCCESSOR.\n" + indent +
          "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 "
          "hours and 30 minutes, 100s for 100 seconds.\n" +
          indent + "(If not specified, 900s will be used.)");
  EXPECT_EQ(find(m, "korvane-service-info").HelpText,
            "Reports version information about the CLI and Korvane service. It also reports the cloud back "
            "ends enabled by the Korvane service instance.");
}

// Every word the dispatcher knows has a body, and the catalogue and option processing read the same
// descriptor: a word appears once.
TEST(CommandTable, EachWordOnceWithABody) {
  std::vector<std::string_view> words;
  for (const auto& command : commands::commandTable()) {
    EXPECT_NE(command.body, nullptr) << command.word;
    words.push_back(command.word);
  }
  // adjacent_find compares neighbours only, so the words are sorted first to bring equal ones
  // together.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
}

}  // namespace
}  // namespace korvane
