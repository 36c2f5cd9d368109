// The opening line of a command.
#include "render/progress.h"

#include <gtest/gtest.h>

#include "ui/color.h"

namespace korvane::render {
namespace {

TEST(Progress, CommandIndicatorColoursTheThreeNames) {
  std::string out;
  // Both renderings append to the same string, so the order of the two calls is part of the
  // expected text.
  ui::UI ui([&](std::string_view s) { out += s; });
  ui::setColorEnabledForTesting(true);
  // The empty name still gets its colour codes around nothing; without colour it leaves two blanks
  // before "as".
  RenderCommandIndicator(ui, "Performing korvane-list command", {"O", "", "U"});
  ui::setColorEnabledForTesting(false);
  RenderCommandIndicator(ui, "Performing korvane-list command", {"O", "", "U"});
  ui::resetColorSwitchForTesting();
  EXPECT_EQ(out,
            "Performing korvane-list command in org \x1b[1;36mO\x1b[0m / space \x1b[1;36m\x1b[0m as "
            "\x1b[1;36mU\x1b[0m...\n"
            "Performing korvane-list command in org O / space  as U...\n");
}

}  // namespace
}  // namespace korvane::render
