#include "option_parser/check_arguments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace korvane::option_parser {
namespace {

using namespace std::chrono_literals;
using korvane::testing::runInChild;

// The create command's own options, as its body declares them.
FlagSet createSet() {
  FlagSet set("create");
  set.StringVar("rampup", "300s", "The duration of the rampup phase of SUCCESSOR.");
  set.Shorthand("u", "rampup");
  set.StringVar("test", "900s", "The duration of the test phase.");
  set.Shorthand("t", "test");
  set.StringVar("rampdown", "300s", "The duration of the rampdown phase.");
  set.Shorthand("w", "rampdown");
  set.StringVar("label", "", "A label to refer to the deployment in subsequent commands.");
  set.Shorthand("l", "label");
  set.StringVar("description", "", " Freeform text describing the deployment.");
  set.Shorthand("d", "description");
  set.BoolVar("manual", false, "Turn off auto-transition.");
  set.Shorthand("m", "manual");
  set.StringVar("algorithm", "rb", "How groups are scaled.");
  set.Shorthand("a", "algorithm");
  set.DurationVar("timeout", 55s, "Time limit.");
  set.Shorthand("to", "timeout");
  return set;
}

struct CheckCase {
  std::vector<std::string> args;
  std::string out;  // expected lines; empty: the check passes
};

TEST(CheckArguments, ReportsEveryEmptyOrMinusOneValueInNameOrder) {
  const CheckCase cases[] = {
      {{}, ""},
      {{"-l", "", "--description=", "-label=-1", "-d", "-1"}, ""},  // label and description may be empty
      // Both names of the test option share the value, so both are reported, the shorthand first.
      {{"-test="},
       "Missing value for argument -t: The duration of the test phase. (shorthand)\n"
       "Missing value for argument -test: The duration of the test phase.\n"},
      // The shorthand of rampdown is "w", which may be left empty: only the long name is reported.
      {{"-w", ""}, "Missing value for argument -rampdown: The duration of the rampdown phase.\n"},
      {{"-a", "-1", "-u="},
       "Missing value for argument -a: How groups are scaled. (shorthand)\n"
       "Missing value for argument -algorithm: How groups are scaled.\n"
       "Missing value for argument -rampup: The duration of the rampup phase of SUCCESSOR.\n"
       "Missing value for argument -u: The duration of the rampup phase of SUCCESSOR. (shorthand)\n"},
      // A duration of minus one nanosecond reads "-1ns", a value like any other.
      {{"-to", "-1ns", "-timeout=0"}, ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const auto result = runInChild([&] {
      FlagSet set = createSet();
      if (set.Parse(c.args)) return 2;
      checkArguments(set);
      return 0;
    });
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.out.empty() ? 0 : 1);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CheckArguments, StatusAndWaitMayBeEmpty) {
  const auto result = runInChild([] {
    FlagSet set("check-status");
    set.StringVar("status", "", "a deployment status");
    set.Shorthand("s", "status");
    set.StringVar("wait", "", "Wait for up to TIME.");
    set.Shorthand("w", "wait");
    checkArguments(set);
    return 0;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace korvane::option_parser
