/*
 * Checks the line that announces a command, with and without colour, and the time stamp in local
 * time that trace markers carry.
 */
#include "shell/progress.h"

#include <gtest/gtest.h>

#include <regex>

#include "output/trace.h"
#include "support/child_process.h"

namespace korvane {
namespace {

DispatchTable noCommands() {
  return {};
}

TEST(Progress, CommandIndicatorColoursTheThreeNames) {
  std::string out;
  MultiCmd cmd(&noCommands);
  cmd.ui = std::make_shared<ui::UI>([&](std::string_view s) { out += s; });
  // The space name is left unset: the coloured line then has its escapes around nothing, the plain
  // one two blanks in a row.
  cmd.orgName = "O";
  cmd.userName = "U";
  ui::setColorEnabledForTesting(true);
  RenderCommandIndicator(cmd, "Performing korvane-list command");
  // The switch affects the whole process and this test runs in no child, so it ends with colour
  // off.
  ui::setColorEnabledForTesting(false);
  RenderCommandIndicator(cmd, "Performing korvane-list command");
  EXPECT_EQ(out,
            "Performing korvane-list command in org \x1b[1;36mO\x1b[0m / space \x1b[1;36m\x1b[0m as "
            "\x1b[1;36mU\x1b[0m...\n"
            "Performing korvane-list command in org O / space  as U...\n");
}

TEST(Progress, TimeStampedMarkerInTheTrace) {
  auto result = testing::runInChild([] {
    ui::setColorEnabledForTesting(false);
    MultiCmd cmd(&noCommands);
    RenderMessageWithTime(cmd, "REQUEST");  // trace off: nothing anywhere
    output::trace::setOutputFromText("true");
    RenderMessageWithTime(cmd, "RESPONSE");
    return 0;
  });
  // The whole output must match, so the REQUEST marker sent with the trace off left nothing.
  EXPECT_TRUE(std::regex_match(
      result.out, std::regex(R"(RESPONSE: \[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\]\n)")))
      << result.out;
}

// The time zone is changed in children, which leaves the test process's environment alone. In a
// POSIX TZ value the sign is reversed: ABC-05:30 lies east of UTC and is shown as +05:30.
TEST(Progress, UtcShowsZ) {
  auto result = testing::runInChild([] {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return rfc3339LocalNow().back() == 'Z' ? 0 : 1;
  });
  EXPECT_EQ(result.status, 0);
  auto shifted = testing::runInChild([] {
    ::setenv("TZ", "ABC-05:30", 1);
    ::tzset();
    return rfc3339LocalNow().ends_with("+05:30") ? 0 : 1;
  });
  EXPECT_EQ(shifted.status, 0);
}

}  // namespace
}  // namespace korvane
