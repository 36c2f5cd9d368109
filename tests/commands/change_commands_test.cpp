// The commands that change a deployment, run through the dispatcher against a local HTTPS server
// with canned answers: the requests each command line produces (method, target, body bytes), and
// every way each command fails, with the exact output and exit status.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "http/test_server.h"
#include "options/startup_values.h"
#include "shell/multi_cmd.h"
#include "support/child_process.h"
#include "support/fake_cli_connection.h"
#include "ui/color.h"

namespace korvane {
namespace {

using testing::ChildResult;
using testing::TestServer;

// A deployment as the service describes it; id d-1, label web.
std::string deploymentJson(const std::string& status = "IN_PROGRESS", int phase = 1, bool automatic = false) {
  // The pieces are joined as raw text, so status must not hold a quote or a backslash. automatic
  // sets autotransition, which decides whether korvane-advance needs its force option.
  return R"({"_id":"d-1","label":"web","space":"dev","status":")" + status + R"(","current_phase":)" +
         std::to_string(phase) + R"(,"autotransition":)" + (automatic ? "true" : "false") +
         R"(,"group_A":{"label":"web-v1","current_size":3},"group_B":{"label":"web-v2","current_size":0},)"
         R"("backends":{"type":"CF"},"algorithm":"rb","phases":[]})";
}

// One request as the server received it. The defaulted comparison covers method, target and body
// together, so whole lists of requests can be compared in order.
struct Sent {
  std::string method;
  std::string target;
  std::string body;
  bool operator==(const Sent&) const = default;
};
// Lets a failed comparison print the requests as text.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << s.method << " " << s.target << " " << s.body;
}

// Runs command lines in child processes against a server that stays in the test's own process. The
// server's record therefore grows over all runs of one test, and a test with several runs has to
// tell new requests from earlier ones. Each test gets a fresh fixture, so nothing carries over to
// the next.
class ChangeCommands : public ::testing::Test {
 protected:
  // The Guid is the G in the request paths (/v1/G/...) and in progress lines such as "space G...".
  // Changing it means changing the expected texts of the whole file.
  void SetUp() override {
    home_.write("config.json", R"({"SpaceFields":{"Guid":"G","Name":"dev"},"Locale":""})");
  }

  // Environment changes, and the exit of a failing command, stay inside the child, so the test
  // goes on and can look at the status and output afterwards.
  ChildResult run(std::vector<std::string> args) {
    return testing::runInChild([&] {
      ::setenv("CF_HOME", home_.path().c_str(), 1);
      ::setenv("CF_KORVANE_ENDPOINT", server_.endpoint().c_str(), 1);
      ::setenv("SSL_CERT_FILE", testing::testPki().caFile.c_str(), 1);
      // Values inherited from the shell that runs the tests could alter the output, which is
      // compared byte for byte.
      for (auto name : {"LANG", "CF_TRACE", "CF_COLOR"}) ::unsetenv(name);
      // Comes after the environment has been set up, so that startup values taken from it are
      // those of this test.
      options::initStartupValues();
      ui::setColorEnabledForTesting(false);
      auto* cmd = new shell::MultiCmd(&commands::commandTable);
      connection_.type = "host::RpcCliConnection";
      cmd->Run(connection_, args);
      // Reached when Run returns, which is how success becomes status 0. A failing command has
      // already ended the child with status 1.
      return 0;
    });
  }

  // Targets are kept as they were sent, with their percent escapes and query, so the tests can
  // check the encoding too.
  std::vector<Sent> sent() const {
    std::vector<Sent> out;
    for (const auto& r : server_.received()) out.push_back({r.method, r.target, r.body});
    return out;
  }

  // The opening line of a command that is not quiet. Runs with -q or --quiet, and command lines
  // that fail to parse, are expected without it.
  static std::string indicator(const std::string& command) {
    return "Performing korvane-" + command + " command in org example-org / space dev as alice...\n";
  }

  testing::TempDir home_;
  testing::FakeCliConnection connection_;
  TestServer server_;
};

// Builds the expected body of a create request. durations needs exactly two commas: "300,900,300"
// is split at positions 3 and 7 into 300, 900 and 300 for phases 1 to 3. rest follows without a
// comma of its own, and the order of the keys matters because bodies are compared as text.
std::string createBody(const std::string& durations, const std::string& rest) {
  const auto comma1 = durations.find(','), comma2 = durations.rfind(',');
  return R"({"phases":[{"desired_duration":)" + durations.substr(0, comma1) +
         R"(,"id":1},{"desired_duration":)" + durations.substr(comma1 + 1, comma2 - comma1 - 1) +
         R"(,"id":2},{"desired_duration":)" + durations.substr(comma2 + 1) + R"(,"id":3}],)" + rest + "}";
}

TEST_F(ChangeCommands, CreateSendsTheOptionsAsOneRequest) {
  server_.answer("/v1/G/update/", {201, deploymentJson()});
  // The part after the phases when no option changes it. autotransition is the opposite of the
  // manual option: -m makes it false, and --manual=false leaves it true.
  const std::string plain = R"("description":"","label":"","group_A":"a","group_B":"b","algorithm":"rb",)"
                            R"("autotransition":true)";
  // Durations are sent in whole seconds. A bare number is already seconds, 1.5h becomes 5400 and
  // 1m30s becomes 90. Fractions are cut towards zero, so 100ms gives 0 and -1.5s gives -1. Both
  // ends of the 32-bit range are accepted, and a value may begin with a dash without being taken
  // for an option.
  struct Row {
    std::vector<std::string> options;
    std::string body;
  } rows[] = {
      {{}, createBody("300,900,300", plain)},
      {{"-u", "90", "--test", "1.5h", "-w", "100ms"}, createBody("90,5400,0", plain)},
      {{"--rampup=1m30s", "-t", "2147483647", "--rampdown", "-2147483648"},
       createBody("90,2147483647,-2147483648", plain)},
      {{"--rampup", "0", "--test", "-5s", "--rampdown", "-1.5s"}, createBody("0,-5,-1", plain)},
      {{"-m", "-l", "web/blue%", "-d", "two \"words\"", "-a", "rorb"},
       createBody("300,900,300", R"("description":"two \"words\"","label":"web/blue%","group_A":"a",)"
                                 R"("group_B":"b","algorithm":"rorb","autotransition":false)")},
      {{"--manual=false", "--algorithm", "rb", "-q"}, createBody("300,900,300", plain)},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"korvane-create", "a", "b"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    // The record still holds the requests of earlier rows, so the check is for exactly one more
    // than this.
    const auto before = server_.received().size();
    const ChildResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto all = sent();
    // Has to stop the test on failure, since back() on an empty list would be undefined.
    ASSERT_EQ(all.size(), before + 1) << r.out;
    EXPECT_EQ(all.back(), (Sent{"POST", "/v1/G/update/", row.body})) << ::testing::PrintToString(row.options);
  }
}

TEST_F(ChangeCommands, CreateRefusesBadValuesBeforeSendingAnything) {
  // The limits are those of a signed 32-bit count of seconds: 1000000h is 3600000000 s, and
  // 2147483648 and -2147483649 each lie one step outside. Rows with two bad values fix the order
  // of the checks: rampup is reported before test, and a duration before the algorithm.
  struct Row {
    std::vector<std::string> options;
    std::string error;
  } rows[] = {
      {{"--rampup", "abc"}, "Flag --rampup: Invalid duration abc\n"},
      {{"-u", "x", "-t", "y"}, "Flag --rampup: Invalid duration x\n"},
      {{"--test", "1000000h"}, "Flag --test: Invalid duration 1000000h\n"},
      {{"--rampdown", "2147483648"}, "Flag --rampdown: Invalid duration 2147483648\n"},
      {{"--rampdown", "-2147483649s"}, "Flag --rampdown: Invalid duration -2147483649s\n"},
      {{"-t", "soon", "-a", "RB"}, "Flag --test: Invalid duration soon\n"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"korvane-create", "a", "b"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ChildResult r = run(args);
    EXPECT_EQ(r.status, 1);
    // The opening line is expected before the error, so these values are checked after the command
    // line itself has parsed.
    EXPECT_EQ(r.out, indicator("create") + row.error + "\n") << ::testing::PrintToString(row.options);
  }
  // With the durations left at their defaults the algorithm check is reached. It respects case: RB
  // is refused although rb is valid.
  const ChildResult algorithm = run({"korvane-create", "a", "b", "-a", "RB"});
  EXPECT_EQ(algorithm.status, 1);
  EXPECT_EQ(algorithm.out,
            indicator("create") + "Error checking algorithm value: algorithm must be one of (rb, rorb)\n");
  EXPECT_TRUE(sent().empty());
}

TEST_F(ChangeCommands, CreateReportsWhatTheServiceAnswered) {
  const std::string creating = "Creating deployment from a to b in space G, algorithm is 'rb'...\n";
  // A create succeeds with 201. A 200 is reported as a failure even though its body describes a
  // proper deployment.
  server_.answer("/v1/G/update/", {200, deploymentJson()});
  ChildResult r = run({"korvane-create", "a", "b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("create") + creating + "FAILED\nError creating deployment deployment: 200\n\n");

  // A new answer for the same path replaces the earlier one, so one test can walk through several
  // outcomes.
  server_.answer("/v1/G/update/", {409, R"({"message":"group web-v2 is busy"})"});
  r = run({"korvane-create", "a", "b", "--quiet"});
  EXPECT_EQ(r.status, 1);
  // Quiet mode drops the opening and progress lines but still reports the failure.
  EXPECT_EQ(r.out, "FAILED\ngroup web-v2 is busy\n");

  server_.answer("/v1/G/update/", {201, deploymentJson()});
  r = run({"korvane-create", "a", "b", "-q"});
  EXPECT_EQ(r.status, 0);
  // On success a quiet create prints nothing but the id from the service's answer, so a script can
  // capture it.
  EXPECT_EQ(r.out, "d-1\n");
}

// Advance and rollback first look the deployment up by the name given, then act on the id d-1 from
// the answer. Pause, resume and delete put the given name straight into the path, without a
// lookup.
TEST_F(ChangeCommands, EachCommandSendsItsRequest) {
  server_.answer("/v1/G/update/manual/", {200, deploymentJson("IN_PROGRESS", 1, false)});
  server_.answer("/v1/G/update/auto/", {200, deploymentJson("IN_PROGRESS", 2, true)});
  // Answers the read that rollback makes after its abort request.
  server_.answer("/v1/G/update/d-1/", {200, deploymentJson("ABORTING", 2, true)});
  // Answers are registered under the decoded path, while the expected targets below hold %2F and
  // %25. The query takes no part in the match, so this one also serves the delete with
  // ?force=true.
  server_.answer("/v1/G/update/web/blue%/", {204});
  for (const char* action : {"step", "abort"})
    server_.answer("/v1/G/update/d-1/action/" + std::string(action) + "/", {200});
  for (const char* action : {"pause", "resume"})
    server_.answer("/v1/G/update/web/blue%/action/" + std::string(action) + "/", {200});
  const std::string lookupManual = "/v1/G/update/manual/", lookupAuto = "/v1/G/update/auto/";
  // The phases in the bodies come from the lookup: manual is in phase 1, so its step goes from 1
  // to 2, and auto is in phase 2, so its step goes from 2 to 3. The force option turns step_type
  // from normal into fast-forward.
  struct Row {
    std::vector<std::string> args;
    std::vector<Sent> requests;
  } rows[] = {
      {{"korvane-advance", "manual"},
       {{"GET", lookupManual, ""},
        {"PUT", "/v1/G/update/d-1/action/step/", R"({"from_phase":1,"to_phase":2,"step_type":"normal"})"}}},
      {{"korvane-advance", "manual", "-f"},
       {{"GET", lookupManual, ""},
        {"PUT", "/v1/G/update/d-1/action/step/",
         R"({"from_phase":1,"to_phase":2,"step_type":"fast-forward"})"}}},
      {{"korvane-advance", "auto", "--force"},
       {{"GET", lookupAuto, ""},
        {"PUT", "/v1/G/update/d-1/action/step/",
         R"({"from_phase":2,"to_phase":3,"step_type":"fast-forward"})"}}},
      {{"korvane-rollback", "auto"},
       {{"GET", lookupAuto, ""},
        {"PUT", "/v1/G/update/d-1/action/abort/", R"({"from_phase":2})"},
        {"GET", "/v1/G/update/d-1/", ""}}},
      {{"korvane-pause", "web/blue%"}, {{"PUT", "/v1/G/update/web%2Fblue%25/action/pause/", ""}}},
      {{"korvane-resume", "web/blue%"}, {{"PUT", "/v1/G/update/web%2Fblue%25/action/resume/", ""}}},
      {{"korvane-delete", "web/blue%"}, {{"DELETE", "/v1/G/update/web%2Fblue%25/", ""}}},
      {{"korvane-delete", "web/blue%", "-f"}, {{"DELETE", "/v1/G/update/web%2Fblue%25/?force=true", ""}}},
  };
  for (const auto& row : rows) {
    const auto before = sent();
    const ChildResult r = run(row.args);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto all = sent();
    // Cuts off the requests of earlier rows. The rest must match in number and order, so an
    // additional lookup would fail the row too.
    EXPECT_EQ(std::vector<Sent>(all.begin() + static_cast<long>(before.size()), all.end()), row.requests)
        << ::testing::PrintToString(row.args);
  }
}

TEST_F(ChangeCommands, AdvanceRefusals) {
  server_.answer("/v1/G/update/auto/", {200, deploymentJson("IN_PROGRESS", 2, true)});
  // Phase 4 is the final one. autotransition is false here so that the refusal comes from the
  // phase and not from the missing force option.
  server_.answer("/v1/G/update/done/", {200, deploymentJson("COMPLETED", 4, false)});
  server_.answer("/v1/G/update/gone/", {404, R"({"message":"Deployment gone not found"})"});
  server_.answer("/v1/G/update/d-1/action/step/", {409, R"({"message":"deployment is paused"})"});
  // The command does not refuse a paused deployment by itself: the step request is sent, and the
  // refusal is the service's 409.
  server_.answer("/v1/G/update/manual/", {200, deploymentJson("PAUSED", 1, false)});
  struct Row {
    std::string labelOrId;
    std::string rest;
  } rows[] = {
      {"gone", "Error trying to advance phase: Deployment gone not found\n\n"},
      {"auto",
       "Error in step command: Must supply -force option when Deployment has autotransition == true\n\n"},
      {"done", "Error trying to advance phase: Illegal step specification, cannot step from final phase\n\n"},
      {"manual", "Advancing deployment manual / space G...\nFAILED\ndeployment is paused\n"},
  };
  for (const auto& row : rows) {
    const ChildResult r = run({"korvane-advance", row.labelOrId});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, indicator("advance") + row.rest);
  }
  // Only the last one got as far as the step request.
  const auto all = sent();
  // Four lookups, one per row, and the single step request for manual, which comes last.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4].target, "/v1/G/update/d-1/action/step/");
}

TEST_F(ChangeCommands, RollbackFailures) {
  server_.answer("/v1/G/update/gone/", {404, R"({"message":"Deployment gone not found"})"});
  server_.answer("/v1/G/update/web/", {200, deploymentJson("IN_PROGRESS", 2, true)});
  const std::string abortPath = "/v1/G/update/d-1/action/abort/";
  const std::string rollingBack = "Rolling back deployment web / space G...\n";

  ChildResult r = run({"korvane-rollback", "gone"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + "FAILED\nDeployment gone not found\n");

  // The lookup of web succeeds from here on, so the abort request decides the outcome.
  server_.answer(abortPath, {409, R"({"message":"already rolled back"})"});
  r = run({"korvane-rollback", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + "FAILED\nalready rolled back\n");

  // A 300 is neither a success nor answered with a message to pass on, so the command prints its
  // own text with the deployment's id.
  server_.answer(abortPath, {300, "{}"});
  r = run({"korvane-rollback", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + "Error rolling back deployment (d-1)\n\n");

  // The abort is accepted and the read after it fails. The progress line is already out by then,
  // unlike in the two cases above, and the status is still 1 although the rollback was requested.
  server_.answer(abortPath, {200, "{}"});
  server_.answer("/v1/G/update/d-1/", {503, R"({"message":"try later"})"});
  r = run({"korvane-rollback", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + rollingBack + "FAILED\ntry later\n");

  // The id in the message is the service's: its controls are shown as visible escapes.
  server_.answer("/v1/G/update/ctl/", {200, R"({"_id":"d-2\u001b[2J\u0007","current_phase":2})"});
  // The abort path is built from the same id, so the answer is registered under the raw control
  // bytes. The 300 leads to the message that shows the id.
  server_.answer("/v1/G/update/d-2\x1b[2J\x07/action/abort/", {300, "{}"});
  r = run({"korvane-rollback", "ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + "Error rolling back deployment (d-2\\x1b[2J\\x07)\n\n");
}

// These three commands print their progress line before the service answers, so it stands ahead of
// FAILED.
TEST_F(ChangeCommands, PauseResumeAndDeleteFailures) {
  server_.answer("/v1/G/update/web/action/pause/", {409, R"({"message":"not in progress"})"});
  server_.answer("/v1/G/update/web/action/resume/", {404, R"({"message":"Deployment web not found"})"});
  server_.answer("/v1/G/update/web/", {409, R"({"message":"not finished"})"});
  // A delete needs 204 to succeed, so this 200 leads to the hint about rollback. The percent sign
  // in the name must come out unchanged in both lines.
  server_.answer("/v1/G/update/50%/", {200, "{}"});

  ChildResult r = run({"korvane-pause", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("pause") + "Pausing deployment web / space G...\nFAILED\nnot in progress\n");

  r = run({"korvane-resume", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            indicator("resume") + "Resuming deployment web / space G...\nFAILED\nDeployment web not found\n");

  r = run({"korvane-delete", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("delete") + "Deleting deployment web / space G...\nFAILED\nnot finished\n");

  r = run({"korvane-delete", "50%"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("delete") +
                       "Deleting deployment 50% / space G...\n"
                       "Error deleting deployment (50%), may need to 'rollback' the deployment first\n\n");
}

TEST_F(ChangeCommands, OptionErrorsSendNothing) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"korvane-advance", "web", "--bogus"},
       "Error parsing command line: flag provided but not defined: -bogus\n\nUsage:\n"},
      {{"korvane-rollback"}, "Error parsing command line, expected 1 arguments.\n\nUsage:\n\n"},
      {{"korvane-pause", "web", "extra"}, "Error parsing command line, positional argument(s) unexpected.\n"},
      {{"korvane-resume", "web", "-f"}, "Error parsing command line: flag provided but not defined: -f\n"},
      {{"korvane-delete", "web", "--force=maybe"},
       "Error parsing command line: invalid boolean value \"maybe\""},
      {{"korvane-create", "a"}, "Error parsing command line, expected 2 arguments.\n"},
  };
  for (const auto& row : rows) {
    const ChildResult r = run(row.args);
    EXPECT_EQ(r.status, 1);
    // Tests that the output starts with the expected text. What follows it, such as the usage, is
    // left unchecked apart from its end.
    EXPECT_EQ(r.out.rfind(row.out, 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n") << r.out;  // the command's own line break
  }
  // Overwrites the configuration from SetUp with one that has no space selected; the next child
  // picks it up.
  home_.write("config.json", R"({"SpaceFields":{"Guid":"","Name":""}})");
  const ChildResult noSpace = run({"korvane-delete", "web"});
  EXPECT_EQ(noSpace.out, "You must log in to Nubivex.\n\n");
  // Covers the six rows and the run without a space: none of them may reach the server.
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace korvane
