// Option processing as users meet it: each command run through the dispatcher with a substitute
// connection and a host configuration file, checking the bytes on standard output and error and the
// exit status.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "options/startup_values.h"
#include "shell/multi_cmd.h"
#include "support/child_process.h"
#include "support/fake_cli_connection.h"
#include "ui/color.h"

namespace korvane {
namespace {

using testing::ChildResult;

const char* kConfig = R"({"SpaceFields":{"Guid":"space-guid","Name":"dev"},"Locale":""})";
// Every run names a service endpoint nothing listens on, so commands that get as far as a request
// fail at once without leaving the machine.
const char* kNoService = "https://127.0.0.1:1";
// No endpoint variable: the endpoint is derived from the host's API endpoint (or missing without
// one). Only for runs that end before any request.
const std::pair<std::string, std::string> kDerivedEndpoint{"CF_KORVANE_ENDPOINT", ""};

// Runs a command line in a child process and returns its exit status, output and error text. The
// environment, the startup values and a command that ends the process thus stay out of the test
// process, and one test can do several runs in a row.
class OptionProcessing : public ::testing::Test {
 protected:
  void SetUp() override { home.write("config.json", kConfig); }

  // env entries come last; an empty value removes the variable.
  ChildResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    return testing::runInChild([&] {
      ::setenv("CF_HOME", home.path().c_str(), 1);
      // Clears what the caller's shell may have set, since language, tracing and colour would
      // change the bytes compared below.
      for (auto name : {"LANG", "CF_TRACE", "CF_COLOR"}) ::unsetenv(name);
      ::setenv("CF_KORVANE_ENDPOINT", kNoService, 1);
      // Applied after the defaults so that a test can replace or drop them: kDerivedEndpoint takes
      // kNoService away again.
      for (auto& [name, value] : env) {
        if (value.empty()) {
          ::unsetenv(name.c_str());
        } else {
          ::setenv(name.c_str(), value.c_str(), 1);
        }
      }
      // The environment is complete by now, so whatever the startup values take from it belongs to
      // this run.
      options::initStartupValues();
      ui::setColorEnabledForTesting(false);
      auto* cmd = new shell::MultiCmd(&commands::commandTable);
      connection.type = "host::RpcCliConnection";
      cmd->Run(connection, args);
      // Reached only if Run comes back. The status of 1 that many tests expect therefore comes
      // from the command ending the process itself.
      return 0;
    });
  }

  testing::TempDir home;
  testing::FakeCliConnection connection;
};

// Each name has its own line, sorted by name, so a shorthand and its long form stand apart. The
// endpoint shown is derived from the connection's API endpoint, so runs compared with this text
// pass kDerivedEndpoint; otherwise kNoService would appear as the default.
const std::string kListDefaults =
    "  -a=true: Show all deployments, including the completed ones. (shorthand)\n"
    "  -all=true: Show all deployments, including the completed ones.\n"
    "  -pd=false: print the default flag values and exit without executing the command (shorthand)\n"
    "  -print-defaults=false: print the default flag values and exit without executing the command\n"
    "  -q=false: On success, return limited information, e.g. the new deployment's uuid (shorthand)\n"
    "  -quiet=false: On success, return limited information, e.g. the new deployment's uuid\n"
    "  -service-endpoint=\"https://korvane.sys.example.com\": override $CF_KORVANE_ENDPOINT with "
    "scheme://hostname:port of the korvane service\n"
    "  -timeout=55s: The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.\n"
    "  -to=55s: The amount of time before command times out.  Can be specified using 's', 'm', or 'h'. "
    "(shorthand)\n"
    "  -v=false: show REST communication with service as it is performed. Defaults to value of CF_TRACE "
    "environment variable. (shorthand)\n"
    "  -verbose=false: show REST communication with service as it is performed. Defaults to value of "
    "CF_TRACE environment variable.\n";

TEST_F(OptionProcessing, PrintDefaultsListsEveryOptionAndEndsWell) {
  auto result = run({"korvane-list", "--pd"}, {kDerivedEndpoint});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kListDefaults);
}

TEST_F(OptionProcessing, UndefinedOptionShowsUsageOnStandardError) {
  // Two streams carry the same complaint: standard error has the parser's message with the option
  // list, standard output the command's own message with its short usage.
  auto result = run({"korvane-list", "-bogus"}, {kDerivedEndpoint});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "flag provided but not defined: -bogus\nUsage of list:\n" + kListDefaults);
  EXPECT_EQ(
      result.out,
      "Error parsing command line: flag provided but not defined: -bogus\n\nUsage:\n  cf korvane-list\n\n");
}

TEST_F(OptionProcessing, HelpRequestPrintsOnlyTheUsage) {
  auto result = run({"korvane-list", "-h"}, {kDerivedEndpoint});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Usage of list:\n" + kListDefaults);
  EXPECT_NE(result.out.find("flag: help requested"), std::string::npos);
}

TEST_F(OptionProcessing, PositionalArgumentsComeFirst) {
  auto show = run({"korvane-show", "-v"});  // "-v" is the label, not an option
  EXPECT_EQ(show.status, 1);
  // rfind with position 0 finds the text only at the very start, so this checks a prefix and
  // leaves the text after FAILED open. FAILED follows because nothing answers at kNoService.
  EXPECT_EQ(show.out.rfind("Performing korvane-show command in org example-org / space dev as alice...\n"
                           "Showing status for deployment -v / space space-guid...\nFAILED\n",
                           0),
            0u)
      << show.out;

  // The first two arguments are taken as versions whatever they look like, here "-l" and "x",
  // which leaves web-v1 and web-v2 over as unexpected.
  auto create = run({"korvane-create", "-l", "x", "web-v1", "web-v2"});
  EXPECT_EQ(create.status, 1);
  EXPECT_EQ(create.out.rfind("Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n"
                             "  cf korvane-create <original_version> <new_version>\n",
                             0),
            0u)
      << create.out;

  auto missing = run({"korvane-show"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out,
            "Error parsing command line, expected 1 arguments.\n\nUsage:\n\n"
            "  cf korvane-show [<label|id>]\n\n" +
                std::string(6, ' ') + "label|id : Specify deployment label or id to be shown.\n" +
                std::string(17, ' ') + "If you need to look up the deployment ID or label,\n" +
                std::string(17, ' ') + "you can run the cf korvane-list --all command.\n\n\n");
}

TEST_F(OptionProcessing, EmptyValuesAreReportedPerName) {
  auto test = run({"korvane-create", "a", "b", "-t", ""});
  EXPECT_EQ(test.status, 1);
  const std::string testUsage =
      "The duration, in seconds, of the test phase of SUCCESSOR. Time can also be specified in this fashion: "
      "30m "
      "for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and 30 minutes, 100s for 100 seconds.";
  // Setting -t to an empty value is reported for the shorthand and for the long name. The whole
  // output is compared, so nothing else may be printed.
  EXPECT_EQ(test.out, "Missing value for argument -t: " + testUsage + " (shorthand)\n" +
                          "Missing value for argument -test: " + testUsage + "\n");

  auto rampdown = run({"korvane-create", "a", "b", "--rampdown="});
  EXPECT_EQ(rampdown.status, 1);
  EXPECT_EQ(rampdown.out.rfind("Missing value for argument -rampdown: ", 0), 0u);
  // Here only the name that was written is reported, not the name -w.
  EXPECT_EQ(rampdown.out.find("argument -w:"), std::string::npos);

  // A value of -1 is taken as the option's value, not as another option. It counts as missing for
  // -a, under both of its names, but not for -l and -d.
  auto minusOne = run({"korvane-create", "a", "b", "-a", "-1", "-l", "-1", "-d", "-1"});
  EXPECT_EQ(minusOne.status, 1);
  EXPECT_NE(minusOne.out.find("Missing value for argument -a: "), std::string::npos);
  EXPECT_NE(minusOne.out.find("Missing value for argument -algorithm: "), std::string::npos);
  EXPECT_EQ(minusOne.out.find("argument -l"), std::string::npos);
  EXPECT_EQ(minusOne.out.find("argument -d"), std::string::npos);
}

TEST_F(OptionProcessing, ConfigurationProblemsStopTheCommand) {
  // An empty space in a well-formed file is answered with the login message, not with a
  // configuration error.
  home.write("config.json", R"({"SpaceFields":{"Guid":"","Name":""}})");
  auto noSpace = run({"korvane-pause", "web"});
  EXPECT_EQ(noSpace.status, 1);
  EXPECT_EQ(noSpace.out, "You must log in to Nubivex.\n\n");

  home.write("config.json", "not json");
  auto broken = run({"korvane-pause", "web"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out.rfind("Error getting cf config: ", 0), 0u) << broken.out;

  connection.apiEndpoint = "";
  // A good file again, so that the endpoint is the only thing wanting.
  home.write("config.json", kConfig);
  // Without a login's API endpoint or the variable there is no endpoint; the option does not stand in.
  auto noEndpoint = run({"korvane-pause", "web", "--service-endpoint", kNoService}, {kDerivedEndpoint});
  EXPECT_EQ(noEndpoint.status, 1);
  EXPECT_EQ(noEndpoint.out, "Error getting service endpoint: You must log in to Nubivex.\n");
}

// The time limit is the wait plus 10 seconds: the default wait of 1m0s gives 1m10s, and -w 30s
// gives 40s although --timeout asks for 5m. CF_TRACE is set because the line checked is trace
// output.
TEST_F(OptionProcessing, WaitDecidesTheTimeLimit) {
  auto phase = run({"korvane-check-phase", "web"}, {{"CF_TRACE", "true"}});
  EXPECT_NE(phase.out.find("setting timeout = 1m10s, with wait = 1m0s\n"), std::string::npos) << phase.out;

  auto status = run({"korvane-check-status", "web", "-w", "30s", "--timeout", "5m"}, {{"CF_TRACE", "true"}});
  EXPECT_NE(status.out.find("setting timeout = 40s, with wait = 30s\n"), std::string::npos) << status.out;

  auto bad = run({"korvane-check-phase", "web", "--wait", "soon"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(
      bad.out,
      "Error trying to parse command line, could not parse wait 'soon' as a duration (eg. 1s, 2m, 1.5h, "
      "1h30m, etc..): time: invalid duration \"soon\"\n\n\n");
}

// The deprecation notice appears only when the option changes what CF_TRACE says: -v without the
// variable turns tracing on and --verbose=false against it turns tracing off, both with the
// notice, while -v beside CF_TRACE=true changes nothing and stays silent.
TEST_F(OptionProcessing, VerboseOptionAgainstTheTraceVariable) {
  const std::string deprecation = "-v/--verbose flag is deprecated; use CF_TRACE environment variable\n";
  // A wait of 1s gives 11s; the presence of this line shows whether tracing is on.
  const std::string traced = "setting timeout = 11s, with wait = 1s\n";

  auto turnedOn = run({"korvane-check-status", "web", "-w", "1s", "-v"});
  EXPECT_EQ(turnedOn.out.rfind(deprecation, 0), 0u) << turnedOn.out;
  EXPECT_NE(turnedOn.out.find(traced), std::string::npos);

  auto turnedOff =
      run({"korvane-check-status", "web", "-w", "1s", "--verbose=false"}, {{"CF_TRACE", "true"}});
  EXPECT_EQ(turnedOff.out.rfind(deprecation, 0), 0u) << turnedOff.out;
  EXPECT_EQ(turnedOff.out.find(traced), std::string::npos);

  auto unchanged = run({"korvane-check-status", "web", "-w", "1s", "-v"}, {{"CF_TRACE", "true"}});
  EXPECT_EQ(unchanged.out.find(deprecation), std::string::npos) << unchanged.out;
  EXPECT_NE(unchanged.out.find(traced), std::string::npos);
}

TEST_F(OptionProcessing, LocaleFromConfigurationAndItsWarning) {
  home.write("config.json", R"({"SpaceFields":{"Guid":"g","Name":"dev"},"Locale":"fr-FR"})");
  auto french = run({"korvane-show", "web"});
  EXPECT_EQ(french.out.rfind(
                "Exécution de la commande korvane-show in org example-org / space dev as alice...\n", 0),
            0u)
      << french.out;

  // The file still says fr-FR, so this run also shows that LANG goes before the configured locale.
  // en_GB is not supported, and the output falls back to en_US, not to French.
  auto unsupported = run({"korvane-show", "web"}, {{"LANG", "en_GB"}});
  EXPECT_EQ(unsupported.out.rfind("Using en_US because the configured locale is not supported: en_GB\n"
                                  "Performing korvane-show command",
                                  0),
            0u)
      << unsupported.out;

  // With -q neither the locale warning nor the Performing line comes before FAILED.
  auto quiet = run({"korvane-list", "-q"}, {{"LANG", "en_GB"}});
  EXPECT_EQ(quiet.out.rfind("FAILED\n", 0), 0u) << quiet.out;
}

}  // namespace
}  // namespace korvane
