/*
 * Checks how a FlagSet parses arguments, shares a value between an option and its shorthand, and
 * lists its defaults. Cases that write to standard error or end the process run in a child. For
 * the parse table that child prints either the error or the option values joined by bars, and the
 * parent compares both streams with the expected text. The usage listing expected there belongs to
 * one demo set, so a change to that set's options must be made in the listing too.
 */
#include "option_parser/flag_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/streams.h"
#include "support/child_process.h"

namespace korvane::option_parser {
namespace {

using namespace std::chrono_literals;
using korvane::testing::runInChild;

// A set shaped like a command's: a boolean, two text options, a duration, each with a shorthand.
FlagSet demoSet() {
  FlagSet set("demo");
  set.BoolVar("manual", false, "Wait for advance.");
  set.Shorthand("m", "manual");
  set.StringVar("test", "900s", "The duration of the test phase.");
  set.Shorthand("t", "test");
  set.StringVar("label", "", "A label.");
  set.Shorthand("l", "label");
  set.DurationVar("timeout", 55s, "The time limit.");
  set.Shorthand("to", "timeout");
  return set;
}

// Sorted by name, shorthands among the long names, so -timeout comes before -to. Text defaults are
// quoted; boolean and duration defaults are not.
const std::string kDemoUsage =
    "Usage of demo:\n"
    "  -l=\"\": A label. (shorthand)\n"
    "  -label=\"\": A label.\n"
    "  -m=false: Wait for advance. (shorthand)\n"
    "  -manual=false: Wait for advance.\n"
    "  -t=\"900s\": The duration of the test phase. (shorthand)\n"
    "  -test=\"900s\": The duration of the test phase.\n"
    "  -timeout=55s: The time limit.\n"
    "  -to=55s: The time limit. (shorthand)\n";

struct ParseCase {
  std::vector<std::string> args;
  std::string error;   // empty: parsing succeeds
  std::string values;  // manual|test|label|timeout|left-over arguments, when parsing succeeds
};

// Parses in a child process, so what the parser writes to standard error can be checked; the child
// reports the outcome on standard output.
korvane::testing::ChildResult parseInChild(const std::vector<std::string>& args) {
  return runInChild([&] {
    FlagSet set = demoSet();
    // A refused argument list also returns 0, so that a nonzero status can only mean that the
    // child itself went wrong.
    if (MaybeError err = set.Parse(args)) {
      output::writeStdout("error: " + err->text());
      return 0;
    }
    // The brackets show where one left-over argument ends and the next begins: -t and 5s give
    // [-t][5s].
    std::string leftOver;
    for (const auto& arg : set.Args()) leftOver += "[" + arg + "]";
    // With no arguments this prints false|900s||55s| because the empty label leaves two bars side
    // by side and nothing follows the last one.
    output::writeStdout(std::string(set.GetBool("manual") ? "true" : "false") + "|" + set.GetString("test") +
                        "|" + set.GetString("label") + "|" + time::durationText(set.GetDuration("timeout")) +
                        "|" + leftOver);
    return 0;
  });
}

TEST(FlagSetParse, HandlesTheOptionSyntaxAndReportsErrorsWithTheUsageListing) {
  // The last value given through either name wins: -m=T and then -manual=0 ends as false. The
  // first equals sign splits name from value, so -test==x stores "=x". Durations are printed in
  // normal form, -1.5h as -1h30m0s.
  const ParseCase cases[] = {
      {{}, "", "false|900s||55s|"},
      {{"-m"}, "", "true|900s||55s|"},
      {{"--manual=false"}, "", "false|900s||55s|"},
      {{"-m=T", "-manual=0"}, "", "false|900s||55s|"},
      // A boolean never takes the next argument: it is left over and ends the options.
      {{"-m", "false", "-l", "x"}, "", "true|900s||55s|[false][-l][x]"},
      // Text and duration options take the next argument whatever it looks like.
      {{"-test", "-5", "--l", "--"}, "", "false|-5|--|55s|"},
      {{"-t=30m", "--test", "1h", "-l="}, "", "false|1h||55s|"},
      {{"-test==x"}, "", "false|=x||55s|"},
      {{"-to", "1m30s"}, "", "false|900s||1m30s|"},
      {{"--timeout=-1.5h"}, "", "false|900s||-1h30m0s|"},
      {{"-timeout=0"}, "", "false|900s||0|"},
      // "--" ends the options and is consumed; "-" alone or a plain word ends them and stays.
      {{"-m", "--", "-t", "5s"}, "", "true|900s||55s|[-t][5s]"},
      {{"-", "-m"}, "", "false|900s||55s|[-][-m]"},
      {{"word", "-m"}, "", "false|900s||55s|[word][-m]"},
      {{"---m"}, "bad flag syntax: ---m", ""},
      {{"-=m"}, "bad flag syntax: -=m", ""},
      {{"--=m"}, "bad flag syntax: --=m", ""},
      {{"-m", "-x"}, "flag provided but not defined: -x", ""},
      {{"--nope=1"}, "flag provided but not defined: -nope", ""},
      {{"-m=maybe"}, "invalid boolean value \"maybe\" for -m: parse error", ""},
      {{"-manual="}, "invalid boolean value \"\" for -manual: parse error", ""},
      {{"-m=\"\t"}, "invalid boolean value \"\\\"\\t\" for -m: parse error", ""},
      {{"-test"}, "flag needs an argument: -test", ""},
      {{"-t", "1s", "-to"}, "flag needs an argument: -to", ""},
      {{"-timeout=x"}, "invalid value \"x\" for flag -timeout: time: invalid duration \"x\"", ""},
      {{"-to", "5"}, "invalid value \"5\" for flag -to: time: missing unit in duration \"5\"", ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    // Names the argument list in a failure message, since all cases share the same checks.
    SCOPED_TRACE(joined);
    const auto result = parseInChild(c.args);
    ASSERT_EQ(result.status, 0);
    if (c.error.empty()) {
      EXPECT_EQ(result.out, c.values);
      EXPECT_EQ(result.err, "");
    } else {
      // The same error must arrive twice: returned to the caller, and written to standard error
      // ahead of the listing. It names the option with one dash even when two were typed, so
      // --nope=1 is reported as -nope.
      EXPECT_EQ(result.out, "error: " + c.error);
      EXPECT_EQ(result.err, c.error + "\n" + kDemoUsage);
    }
  }
}

TEST(FlagSetParse, HelpRequestWritesOnlyTheUsageListing) {
  for (const std::string arg : {"-h", "-help", "--help", "--h=1"}) {
    SCOPED_TRACE(arg);
    // The trailing -t has no value and would be an error of its own. The help request is expected
    // instead, which shows that parsing stops there and never reaches -t.
    const auto result = parseInChild({"-m", arg, "-t"});
    EXPECT_EQ(result.out, "error: flag: help requested");
    EXPECT_EQ(result.err, kDemoUsage);
  }
}

TEST(FlagSetParse, CommandThatDefinesHelpGetsItsOwnOption) {
  FlagSet set("own");
  set.BoolVar("h", false, "local help");
  // Parse returns an error or nothing, so false means success. Without the definition above, -h
  // would be taken as a help request.
  ASSERT_FALSE(set.Parse({"-h"}));
  EXPECT_TRUE(set.GetBool("h"));
}

TEST(FlagSet, ShorthandSharesTheValueAndTakesItsOwnUsage) {
  FlagSet set("advance");
  set.BoolVar("force", false, "Will force a step.");
  const std::string override = "Force regardless of deployment state. (shorthand)";
  // The override replaces the whole usage text, so it has to carry "(shorthand)" itself. Shorthand
  // "a" below has no override and gets its option's usage with that suffix added.
  set.Shorthand("f", "force", &override);
  set.StringVar("algorithm", "rb", "How to scale.");
  set.Shorthand("a", "algorithm");

  ASSERT_FALSE(set.Parse({"-f", "--a", "rorb"}));
  EXPECT_TRUE(set.GetBool("force"));
  EXPECT_EQ(set.GetString("algorithm"), "rorb");
  // Each value was set through the shorthand; looking up both a shorthand and a long name shows
  // that the two read one value.
  EXPECT_EQ(set.Lookup("a")->valueText(), "rorb");
  EXPECT_EQ(set.Lookup("force")->valueText(), "true");

  std::vector<std::string> visited;
  set.VisitAll(
      [&](const Flag& flag) { visited.push_back(flag.name + "=" + flag.valueText() + ": " + flag.usage); });
  EXPECT_EQ(visited,
            (std::vector<std::string>{"a=rorb: How to scale. (shorthand)", "algorithm=rorb: How to scale.",
                                      "f=true: " + override, "force=true: Will force a step."}));
  // The listing shows the defaults, not the values parsed.
  EXPECT_EQ(set.DefaultsListing(),
            "  -a=\"rb\": How to scale. (shorthand)\n"
            "  -algorithm=\"rb\": How to scale.\n"
            "  -f=false: " +
                override +
                "\n"
                "  -force=false: Will force a step.\n");
}

TEST(FlagSet, UnknownNamesReadAsEmpty) {
  FlagSet set = demoSet();
  EXPECT_EQ(set.Lookup("quiet"), nullptr);
  EXPECT_FALSE(set.GetBool("quiet"));
  EXPECT_FALSE(set.GetBool("test"));  // a text option is not a boolean
  EXPECT_EQ(set.GetString("quiet"), "");
  // The option exists and holds "900s", but as text: asking for another kind gives zero and does
  // not convert it.
  EXPECT_EQ(set.GetDuration("test"), Duration{0});
  EXPECT_EQ(set.Name(), "demo");
}

TEST(FlagSet, RedefiningAnOptionEndsTheProcess) {
  // The clash is by name alone, as the two definitions differ in kind. Status 1 shows that the
  // second one ended the process before the return of 0.
  const auto result = runInChild([] {
    FlagSet set("dup");
    set.BoolVar("quiet", false, "");
    set.StringVar("quiet", "", "");
    return 0;
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "dup flag redefined: quiet\n");
}

}  // namespace
}  // namespace korvane::option_parser
