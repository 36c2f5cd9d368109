// The dispatcher's paths, each checked for its output bytes and exit status in a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "output/trace.h"
#include "shell/multi_cmd.h"
#include "support/child_process.h"
#include "support/fake_cli_connection.h"
#include "ui/color.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::ChildResult;
using testing::FakeCliConnection;
using testing::runInChild;

MaybeError succeeds(shell::MultiCmd& cmd) {
  // Turned on by the body itself, so that what the dispatcher traces after the body has returned
  // reaches standard output as well.
  output::trace::setOutputFromText("true");
  cmd.timeoutChannel->send(55s);
  cmd.ui->Say("working");
  return std::nullopt;
}

MaybeError fails(shell::MultiCmd& cmd) {
  cmd.timeoutChannel->send(55s);
  // The text already ends in a line break and printing adds another, hence the two in the expected
  // output.
  return Error("Error trying to advance phase: boom\n");
}

MaybeError takesTooLong(shell::MultiCmd& cmd) {
  // A limit of zero has run out as soon as it is handed over; the 2 seconds of sleep keep the body
  // from finishing first.
  cmd.timeoutChannel->send(Duration::zero());
  std::this_thread::sleep_for(2s);
  return std::nullopt;
}

MaybeError overrunsOneSecond(shell::MultiCmd& cmd) {
  // The body sleeps 2 seconds past its limit, a margin wide enough for a slow machine.
  cmd.timeoutChannel->send(1s);
  std::this_thread::sleep_for(3s);
  return std::nullopt;
}

// Hands a 2-second limit over 2 seconds after the start and finishes 1 second later: within the limit
// counted from the hand-over, a second past it counted from the start.
MaybeError handsOverLate(shell::MultiCmd& cmd) {
  std::this_thread::sleep_for(2s);
  cmd.timeoutChannel->send(2s);
  std::this_thread::sleep_for(1s);
  cmd.ui->Say("finished");
  return std::nullopt;
}

// Traces as well as fails, so that a test can see what follows the error message.
MaybeError tracesAndFails(shell::MultiCmd& cmd) {
  output::trace::setOutputFromText("true");
  cmd.timeoutChannel->send(55s);
  return Error("boom");
}

shell::CommandTable testTable() {
  return {{"ok", &succeeds},        {"fail", &fails},
          {"slow", &takesTooLong},  {"overrun", &overrunsOneSecond},
          {"late", &handsOverLate}, {"trace-fail", &tracesAndFails}};
}

// Runs one command line in a child process, because a failing Run ends the process: the lambda
// returns 0, so a status of 1 comes from inside Run. Colour is off to keep the expected bytes
// plain.
ChildResult run(FakeCliConnection connection, std::vector<std::string> args) {
  return runInChild([&] {
    ui::setColorEnabledForTesting(false);
    // Not deleted, so a body that is still sleeping when its time limit expires keeps a valid
    // object until the child exits.
    auto* cmd = new shell::MultiCmd(&testTable);
    cmd->Run(connection, args);
    return 0;
  });
}

// With this type name failures end in status 1. The default connection's name contains
// FakeCliConnection, which switches the dispatcher to its test mode.
FakeCliConnection realHost() {
  FakeCliConnection connection;
  connection.type = "host::RpcCliConnection";
  return connection;
}

TEST(Dispatcher, UninstallMessageEndsQuietlyAfterTheHostQueries) {
  auto result = run(realHost(), {"CLI-MESSAGE-UNINSTALL"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

// Shows the order of steps: the access token is asked for before the uninstall message is acted
// on, so its error ends the run.
TEST(Dispatcher, AccessTokenErrorWinsOverTheUninstallMessage) {
  auto connection = realHost();
  connection.accessTokenError = Error("not logged in");
  auto result = run(connection, {"CLI-MESSAGE-UNINSTALL"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "not logged in\n\n");
}

TEST(Dispatcher, HostWithoutApiEndpointQueryNeedsNewerVersion) {
  auto connection = realHost();
  // This wording marks a host that lacks the query altogether; another error from the same query,
  // as in the next test, does not stop the command.
  connection.apiEndpointError = Error("rpc: can't find method CliRpcCmd.ApiEndpoint");
  auto result = run(connection, {"korvane-ok"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "cf version 6.11.2 or higher required for korvane plugin.\n");
}

TEST(Dispatcher, OtherApiEndpointErrorsAreIgnored) {
  auto connection = realHost();
  connection.apiEndpointError = Error("connection refused");
  auto result = run(connection, {"korvane-ok"});
  EXPECT_EQ(result.status, 0);
}

TEST(Dispatcher, UnknownCommandWordIsRejected) {
  auto result = run(realHost(), {"korvane-frobnicate", "x"});
  EXPECT_EQ(result.status, 1);
  // The message names the word with its prefix removed.
  EXPECT_EQ(result.out, "Unexpected subcommand frobnicate, try --help to see subcommands\n");
}

TEST(Dispatcher, CompletionGoesToTheTraceOnly) {
  auto result = run(realHost(), {"korvane-ok"});
  EXPECT_EQ(result.status, 0);
  // The first line is the command's own output, the rest is trace. A command that leaves the trace
  // off, such as korvane-late, prints no completion line.
  EXPECT_EQ(result.out, "working\n\nCompleted command korvane-ok\n\n");
}

TEST(Dispatcher, BodyErrorIsPrintedAndEndsWithStatusOne) {
  auto result = run(realHost(), {"korvane-fail"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error trying to advance phase: boom\n\n");
}

TEST(Dispatcher, TimeLimitOfZeroExpiresAtOnce) {
  auto result = run(realHost(), {"korvane-slow"});
  EXPECT_EQ(result.status, 1);
  // A zero limit is printed as a bare 0, without the unit that 1s carries in the next test.
  EXPECT_EQ(result.out, "Error issuing slow command, timeout of 0 reached\n\n");
}

TEST(Dispatcher, TimeLimitEndsACommandThatOverrunsIt) {
  auto result = run(realHost(), {"korvane-overrun"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error issuing overrun command, timeout of 1s reached\n\n");
}

TEST(Dispatcher, TimeLimitCountsFromItsHandOver) {
  auto result = run(realHost(), {"korvane-late"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "finished\n");
}

TEST(Dispatcher, SubstituteConnectionTurnsFailuresIntoNormalEnds) {
  FakeCliConnection connection;  // its type name contains FakeCliConnection
  // The error is printed as usual, then a note names the connection type, and the run goes on to
  // its completion line and status 0 instead of ending with 1.
  auto failed = run(connection, {"korvane-trace-fail"});
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.out,
            "boom\n"
            "Type of CliConnectipon = testing::FakeCliConnection, assuming in test mode\n\n\n"
            "\nCompleted command korvane-trace-fail\n\n");

  // The message is the same as with a real host, and only the status differs.
  auto timedOut = run(connection, {"korvane-slow"});
  EXPECT_EQ(timedOut.status, 0);
  EXPECT_EQ(timedOut.out, "Error issuing slow command, timeout of 0 reached\n\n");
}

// The prefix is removed wherever it occurs, even inside a word: "xkorvane-y" gives "xy". Building
// merely puts it in front, also of an empty word.
TEST(CommandNames, TrimAndBuild) {
  EXPECT_EQ(shell::getTrimmedCommand("korvane-list"), "list");
  EXPECT_EQ(shell::getTrimmedCommand("korvane-korvane-list"), "list");
  EXPECT_EQ(shell::getTrimmedCommand("xkorvane-y"), "xy");
  EXPECT_EQ(shell::getTrimmedCommand("list"), "list");
  EXPECT_EQ(shell::buildFullCommand("check-phase"), "korvane-check-phase");
  EXPECT_EQ(shell::buildFullCommand(""), "korvane-");
}

// Percent signs and braces pass through unformatted. An error given to debug replaces the message,
// so "ignored" does not appear. debug and debugBytes end an entry with two line breaks,
// traceLoggerPrintf with one.
TEST(TraceWriters, EntriesAreWrittenVerbatim) {
  auto result = runInChild([] {
    output::trace::setOutputFromText("true");
    shell::MultiCmd cmd(&testTable);
    cmd.debug("100% {{.Name}} %s");
    cmd.debug("ignored", Error("failure %d"));
    cmd.debugBytes("HTTP/1.1 200 OK\r\n");
    cmd.traceLoggerPrintf("REQUEST: [now]");
    return 0;
  });
  EXPECT_EQ(result.out, "100% {{.Name}} %s\n\nfailure %d\n\nHTTP/1.1 200 OK\r\n\n\nREQUEST: [now]\n");
}

TEST(TraceWriters, NamedFileIsCreatedPrivateAndAppendedTo) {
  testing::TempDir dir;
  const std::string path = dir.file("trace.log");
  dir.write("trace.log", "earlier\n");
  ::chmod(path.c_str(), 0600);
  const std::string fresh = dir.file("fresh.log");
  // The output is switched from an existing file to a new one in the same process: the first keeps
  // its earlier line, the second is created readable and writable by its owner alone.
  auto result = runInChild([&] {
    output::trace::setOutputFromText(path);
    output::trace::write("second");
    output::trace::setOutputFromText(fresh);
    output::trace::write("new");
    return 0;
  });
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing::readFile(path), "earlier\nsecond\n");
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace korvane
