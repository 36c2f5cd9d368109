// Colour wrappers and the colour switch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "support/child_process.h"
#include "ui/color.h"

namespace korvane::ui {
namespace {

TEST(UiColor, WrapsInBoldColourWhileOn) {
  const struct {
    // Every wrapper shares this signature, so one loop can check them all through a function
    // pointer.
    std::string (*fn)(std::string_view);
    const char* code;
  } cases[] = {
      {HeaderColor, "38"},     {TableContentHeaderColor, "36"},
      {EntityNameColor, "36"}, {SuccessColor, "32"},
      {FailureColor, "31"},    {CrashedColor, "31"},
      {WarningColor, "35"},
  };
  for (const auto& c : cases) {
    // The switch is forced both ways, so the result does not depend on where the test's own output
    // goes.
    setColorEnabledForTesting(true);
    EXPECT_EQ(c.fn("OK"), std::string("\x1b[1;") + c.code + "mOK\x1b[0m");
    setColorEnabledForTesting(false);
    EXPECT_EQ(c.fn("OK"), "OK");
  }
  // Drops the forced value, which would otherwise carry over into later tests in this process.
  resetColorSwitchForTesting();
}

// Decides the switch in a fresh child whose standard output is a pipe, or a terminal when asked.
int colourInChild(const char* cfColor, bool terminal) {
  return korvane::testing::runInChild([=] {
           // Clears any decision already held, so that the call to colorEnabled() at the end
           // decides from the variable and the output prepared here.
           resetColorSwitchForTesting();
           if (cfColor) {
             setenv("CF_COLOR", cfColor, 1);
           } else {
             // Removes a value inherited from the environment the tests were started in.
             unsetenv("CF_COLOR");
           }
           if (terminal) {
             const int master = posix_openpt(O_RDWR | O_NOCTTY);
             // Status 2 marks a failed set-up; as it is neither 0 nor 1, it cannot pass for an
             // answer of the switch.
             if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
             // The master is left open, so the slave stays a live terminal while the switch is
             // decided.
             const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
             if (slave < 0 || dup2(slave, STDOUT_FILENO) < 0) return 2;
           }
           return colorEnabled() ? 1 : 0;
         })
      .status;
}

// Whether this machine can hand out a pseudo-terminal (containers and some CI runners cannot).
bool pseudoTerminalAvailable() {
  // Goes through the same steps as the child above, so a machine that lacks one of them skips the
  // terminal test instead of failing it.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  bool ok = grantpt(master) == 0 && unlockpt(master) == 0;
  if (ok) {
    const char* name = ptsname(master);
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    ok = slave >= 0;
    if (slave >= 0) close(slave);
  }
  close(master);
  return ok;
}

struct SwitchCase {
  const char* cfColor;
  bool terminal;
  // Compared with the child's exit status: 1 for on, 0 for off.
  int on;
};

void expectSwitch(const SwitchCase& c) {
  EXPECT_EQ(colourInChild(c.cfColor, c.terminal), c.on)
      << "CF_COLOR=" << (c.cfColor ? c.cfColor : "(unset)") << (c.terminal ? " on a terminal" : " on a pipe");
}

// Only the exact text "true" turns colour on here; "yes" and "TRUE" leave a pipe without colour,
// just as an unset variable does.
TEST(UiColor, SwitchFollowsCfColorOnAPipe) {
  const SwitchCase cases[] = {{"true", false, 1}, {nullptr, false, 0}, {"yes", false, 0}, {"TRUE", false, 0}};
  for (const auto& c : cases) expectSwitch(c);
}

// "false" wins over the terminal, while an unset or empty variable leaves the decision to it.
TEST(UiColor, SwitchFollowsCfColorThenTheTerminal) {
  if (!pseudoTerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  const SwitchCase cases[] = {{"false", true, 0}, {nullptr, true, 1}, {"", true, 1}};
  for (const auto& c : cases) expectSwitch(c);
}

}  // namespace
}  // namespace korvane::ui
