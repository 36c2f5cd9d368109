// Plug-in executables run through the host emulator, which speaks Go's own net/rpc and gob: the
// way the host CLI runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/scripted_host.h"
#include "support/child_process.h"

namespace korvane::host {
namespace {

using nlohmann::json;
using testing::runProgram;

const std::string kCfhost = KORVANE_BINARY_DIR "/tools/cfhost/cfhost";
const std::string kProbe = KORVANE_BINARY_DIR "/tests/host/korvane_host_probe_plugin";

std::vector<std::string> cfhost(std::vector<std::string> args) {
  args.insert(args.begin(), kCfhost);
  return args;
}

const std::vector<std::string> kLogin = {"-api", "https://api.example.com", "-token", "bearer abc.def",
                                         "-user", "alice", "-org", "dev-org", "-org-guid", "g-1"};

std::vector<std::string> loggedIn(std::vector<std::string> args) {
  args.insert(args.begin(), kLogin.begin(), kLogin.end());
  return cfhost(args);
}

TEST(CfhostProbe, MetadataRequestDeliversTheWholeRecord) {
  auto r = runProgram(cfhost({"metadata", kProbe}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json expected = json::parse(R"({
    "Name": "probe",
    "Version": {"Major": 1, "Minor": 2, "Build": 3},
    "LibraryVersion": {"Major": 0, "Minor": 0, "Build": 0},
    "MinCliVersion": {"Major": 6, "Minor": 7, "Build": 0},
    "Commands": [
      {"Name": "probe-one", "Alias": "p1", "HelpText": "Reports the login state\nsecond line: café → ok",
       "UsageDetails": {"Usage": "cf probe-one [-f] [--long-name X]",
                        "Options": {"f": "Force", "long-name": "Multi\n   line → text"}}},
      {"Name": "probe-two", "Alias": "", "HelpText": "Does nothing",
       "UsageDetails": {"Usage": "", "Options": null}}
    ]})");
  EXPECT_EQ(json::parse(r.out), expected);
}

TEST(CfhostProbe, RefusedMetadataEndsWithTheHostsText) {
  auto r = runProgram(cfhost({"-fail", "SetPluginMetadata=plugin home is not writable", "metadata", kProbe}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "plugin home is not writable\n");
}

TEST(CfhostProbe, CommandRunSeesTheLoginStateAndArguments) {
  auto r = runProgram(loggedIn({"run", kProbe, "probe-one", "x", "y z", "--flag"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "args=probe-one|x|y z|--flag\n"
            "type=RpcCliConnection\n"
            "api=https://api.example.com\n"
            "token=bearer abc.def\n"
            "user=alice\n"
            "org=dev-org g-1\n");
}

TEST(CfhostProbe, StateFileAndFailingQueries) {
  testing::TempDir dir;
  dir.write("state.json", R"({"api": "https://from-file", "token": "bearer t", "user": "bob",
                              "fail": {"Username": "user lookup failed"}})");
  auto r = runProgram(cfhost({"-state", dir.file("state.json"), "-fail", "AccessToken=You are not logged in.",
                              "run", kProbe, "probe-two"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "args=probe-two\n"
            "type=RpcCliConnection\n"
            "api=https://from-file\n"
            "token-error=You are not logged in.\n"
            "user-error=user lookup failed\n"
            "org= \n");
}

TEST(CfhostProbe, ExitStatusAndMinimumVersion) {
  EXPECT_EQ(runProgram(loggedIn({"run", kProbe, "exit-3"})).status, 3);
  EXPECT_EQ(runProgram(loggedIn({"-flatten", "run", kProbe, "exit-3"})).status, 1);

  auto old = runProgram(loggedIn({"-version", "6.6.9", "run", kProbe, "probe-one"}));
  EXPECT_EQ(old.status, 0);
  EXPECT_EQ(old.out, "Minimum CLI version 6.7.0 is required to run this plugin command\n\n");

  // The oldest hosts cannot answer the version question at all.
  auto oldest = runProgram(loggedIn({"-old-host", "run", kProbe, "probe-one"}));
  EXPECT_EQ(oldest.status, 1);
  EXPECT_EQ(oldest.out, "rpc: can't find method CliRpcCmd.IsMinCliVersion\n");
}

TEST(CfhostProbe, DamagedReplyFailsTheCallOnlyAndTheNextCallWorks) {
  testing::TempDir dir;
  dir.write("garbage", std::string("\x04\xff\x81\x03\x01", 5));
  auto r = runProgram(loggedIn({"-raw-reply", "AccessToken=" + dir.file("garbage"), "run", kProbe, "probe-one"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("token-error=rpc: call to CliRpcCmd.AccessToken failed: reading the reply header: gob: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("user=alice\norg=dev-org g-1\n"), std::string::npos) << r.out;
}

TEST(CfhostProbe, StartedWithoutTheHost) {
  auto alone = runProgram({kProbe});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.out, "This cf CLI plugin is not intended to be run on its own\n\n");

  const std::string port = testing::closedPort();
  auto unreachable = runProgram({kProbe, port, "probe-one"});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(unreachable.out, "dial tcp 127.0.0.1:" + port + ": connect: connection refused\n");
}


}  // namespace
}  // namespace korvane::host
