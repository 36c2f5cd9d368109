// Plug-in executables run through the host emulator, which speaks Go's own net/rpc and gob: the
// way the host CLI runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/scripted_host.h"
#include "support/cf_config.h"
#include "support/child_process.h"

namespace korvane::host {
namespace {

using nlohmann::json;
using testing::bearerTokenFor;
using testing::ChildResult;
using testing::runProgram;

const std::string kCfhost = KORVANE_BINARY_DIR "/tools/cfhost/cfhost";
const std::string kProbe = KORVANE_BINARY_DIR "/tests/host/korvane_host_probe_plugin";
// The default login written by SetUp carries this same token, which is why the tests expect it in
// the probe's output.
const std::string kToken = bearerTokenFor("alice");

// Runs cfhost with the arguments and the host's configuration in a CF_HOME of its own: logged in as
// alice unless the test writes another file there first.
class Cfhost : public ::testing::Test {
 protected:
  // Runs before each test, so a test that writes its own .cf/config.json afterwards replaces this
  // login.
  void SetUp() override {
    testing::CfLogin login;
    login.orgName = "dev-org";
    login.orgGuid = "g-1";
    testing::writeCfConfig(cfHome_.path(), login);
  }

  // Puts the program in front of the arguments and points CF_HOME at this test's folder. Each call
  // is a separate process, so nothing but the files in that folder carries over from one call to
  // the next.
  ChildResult cfhost(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), kCfhost);
    env.push_back("CF_HOME=" + cfHome_.path());
    return runProgram(args, env);
  }

  // The fixture object is created anew for every test, and this folder with it.
  testing::TempDir cfHome_;
};

TEST_F(Cfhost, MetadataRequestDeliversTheWholeRecord) {
  auto r = cfhost({"metadata", kProbe});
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
  // Compared as parsed JSON, so key order and spacing do not matter, whereas null against an empty
  // object for Options does.
  EXPECT_EQ(json::parse(r.out), expected);
}

TEST_F(Cfhost, RefusedMetadataEndsWithTheHostsText) {
  // -fail takes the name of a host call and, after the equals sign, the text that call is to fail
  // with.
  auto r = cfhost({"-fail", "SetPluginMetadata=plugin home is not writable", "metadata", kProbe});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "plugin home is not writable\n");
}

TEST_F(Cfhost, CommandRunSeesTheLoginFromTheConfigurationAndTheArguments) {
  auto r = cfhost({"run", kProbe, "probe-one", "x", "y z", "--flag"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The probe joins its arguments with a bar, which shows that "y z" arrived as one argument and
  // was not split at the space.
  EXPECT_EQ(r.out,
            "args=probe-one|x|y z|--flag\n"
            "type=RpcCliConnection\n"
            "api=https://api.example.com\n"
            "token=" +
                kToken +
                "\n"
                "user=alice\n"
                "org=dev-org g-1\n");
}

TEST_F(Cfhost, ConfigurationIsReadWhereCfKeepsItAndOnlyInVersionFour) {
  testing::CfLogin login;
  login.orgName = "dev-org";
  login.orgGuid = "g-1";
  const std::string loggedIn =
      "api=https://api.example.com\ntoken=" + kToken + "\nuser=alice\norg=dev-org g-1\n";
  // The org line keeps the space between name and guid even when both are empty.
  const std::string loggedOut = "api=\ntoken-error=there is no access token: not logged in\nuser=\norg= \n";
  const struct {
    const char* what;
    bool cfHome;       // the folder is CF_HOME; otherwise it is HOME and CF_HOME is not set
    const char* file;  // in the folder
    std::string text;
    std::string expected;
  } cases[] = {
      {"$CF_HOME/.cf/config.json", true, ".cf/config.json", testing::cfConfigJson(login), loggedIn},
      {"$HOME/.cf/config.json without CF_HOME", false, ".cf/config.json", testing::cfConfigJson(login),
       loggedIn},
      {"$CF_HOME/config.json is not where cf looks", true, "config.json", testing::cfConfigJson(login),
       loggedOut},
      {"version 3 is ignored", true, ".cf/config.json",
       R"({"ConfigVersion":3,"Target":"https://old","AccessToken":")" + kToken + "\"}", loggedOut},
      {"no version is ignored", true, ".cf/config.json", R"({"Target":"https://old"})", loggedOut},
      {"keys in any letter case", true, ".cf/config.json",
       R"({"configversion":4,"TARGET":"https://h","accesstoken":")" + kToken +
           R"(","organizationFields":{"guid":"g-2","name":"o"}})",
       "api=https://h\ntoken=" + kToken + "\nuser=alice\norg=o g-2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no configuration file from an earlier one can be picked up.
    testing::TempDir folder;
    // Serves as an empty HOME when CF_HOME is under test, so a login found there cannot have come
    // from HOME.
    testing::TempDir other;
    ::mkdir(folder.file(".cf").c_str(), 0700);
    folder.write(c.file, c.text);
    // An empty CF_HOME has to count as one that is not set: that case expects the file under HOME
    // to be found.
    const std::vector<std::string> env =
        c.cfHome ? std::vector<std::string>{"CF_HOME=" + folder.path(), "HOME=" + other.path()}
                 : std::vector<std::string>{"CF_HOME=", "HOME=" + folder.path()};
    // Calls runProgram directly, because cfhost() would add the fixture's own CF_HOME to the
    // environment.
    auto r = runProgram({kCfhost, "run", kProbe, "probe-two"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "args=probe-two\ntype=RpcCliConnection\n" + c.expected);
  }

  // A file that is not JSON is treated differently from one of another version: the run stops with
  // status 2 instead of going on logged out.
  cfHome_.write(".cf/config.json", "{not json");
  auto bad = cfhost({"run", kProbe, "probe-two"});
  EXPECT_EQ(bad.status, 2);
  // Only the start is compared, up to the path of the file, since the rest is the JSON parser's
  // own wording.
  EXPECT_EQ(bad.err.rfind("cfhost: host configuration: " + cfHome_.path() + "/.cf/config.json: ", 0), 0u)
      << bad.err;
}

TEST_F(Cfhost, AccessTokenMustBeABearerJwtUnlessFreeFormTokensAreAllowed) {
  const std::string header = "eyJhbGciOiJIUzI1NiJ9";  // {"alg":"HS256"}
  // substr(7) removes "bearer " from kToken, so the second case differs only in the letter case of
  // that word. It is accepted, and the token comes back spelled as it was given.
  const struct {
    std::string token;
    std::string error;  // empty: answered
  } cases[] = {
      {kToken, ""},
      {"BEARER " + kToken.substr(7), ""},
      {header + ".e30.c2ln", R"(the access token is not of the form "bearer <JWT>")"},
      {"bearer abc.def", "the access token is not a JWT: it needs three parts separated by dots"},
      {"bearer " + header + ".e30.c2ln.x",
       "the access token is not a JWT: it needs three parts separated by dots"},
      {"bearer " + header + ".e30=.c2ln", ""},  // {} with padding left on
      {"bearer " + header + ".W10.c2ln", "the access token is not a JWT: its claims is not a JSON object"},
      {"bearer " + header + ".e30.c2l*", "the access token is not a JWT: its signature is not base64url"},
      {"bearer bm90IGpzb24.e30.c2ln", "the access token is not a JWT: its header is not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    auto r = cfhost({"-token", c.token, "run", kProbe, "probe-two"});
    // A refused token is an answer to the probe, not a failure of the run: the probe prints the
    // error, carries on and ends with 0.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = c.error.empty() ? "token=" + c.token : "token-error=" + c.error;
    // The newlines on both sides make this match a whole line, so an error with further text after
    // it would not pass.
    EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << r.out;
  }

  // The same token is refused in the table above; only the switch makes the difference.
  auto old = cfhost({"-free-form-token", "-token", "bearer abc.def", "run", kProbe, "probe-two"});
  EXPECT_NE(old.out.find("\ntoken=bearer abc.def\n"), std::string::npos) << old.out;
}

TEST_F(Cfhost, TheFirstBareVIsTheHostsOwnSwitch) {
  // Only the first argument that is exactly -v is taken away. The --v and -verbose after it stay,
  // and so does the second -v.
  auto r = cfhost({"run", kProbe, "probe-one", "x", "-v", "--v", "-verbose", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "args=probe-one|x|--v|-verbose|-v");
}

TEST_F(Cfhost, HelpAfterACommandIsTheHostsHelpFromTheMetadata) {
  // Continuation lines are indented by three more spaces than the metadata holds: the option text
  // "Multi\n   line" has three already and ends up with six. One-letter options get one dash and
  // longer ones two, with the texts aligned after the longest option.
  const std::string help =
      "NAME:\n"
      "   probe-one - Reports the login state\n"
      "   second line: café → ok\n"
      "\n"
      "USAGE:\n"
      "   cf probe-one [-f] [--long-name X]\n"
      "\n"
      "ALIAS:\n"
      "   p1\n"
      "\n"
      "OPTIONS:\n"
      "   -f            Force\n"
      "   --long-name   Multi\n"
      "      line → text\n";
  // The flag stands between other arguments, so the host has to look for it beyond the first
  // position.
  for (const char* flag : {"-h", "--help", "--h"}) {
    SCOPED_TRACE(flag);
    // probe-one would print its arguments; it is never started for the command.
    auto r = cfhost({"run", kProbe, "probe-one", "x", flag, "y"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, help);
  }
  // The alias p1 leads to the same help, which is headed by the full command name.
  auto alias = cfhost({"run", kProbe, "p1", "-h"});
  EXPECT_EQ(alias.out, help);

  // probe-two has no usage, alias or options, and those sections are left out altogether instead
  // of being printed empty.
  auto bare = cfhost({"run", kProbe, "probe-two", "--help"});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.out, "NAME:\n   probe-two - Does nothing\n");

  // Help for a name missing from the metadata is an error with status 1, though the text still
  // goes to standard output.
  auto unknown = cfhost({"run", kProbe, "probe-three", "-h"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "'probe-three' is not a registered command. See 'cf help -a'\n");
}

TEST_F(Cfhost, StateFileAndFailingQueries) {
  testing::TempDir dir;
  dir.write("state.json", R"({"api": "https://from-file", "token": "bearer t", "user": "bob",
                              "fail": {"Username": "user lookup failed"}})");
  // The state file overrides the configuration for the values it names. It has no org, so that
  // line still shows dev-org g-1. The failures from -fail and from the file's "fail" entry both
  // apply, which is why bob never appears.
  auto r = cfhost({"-state", dir.file("state.json"), "-fail", "AccessToken=You are not logged in.", "run",
                   kProbe, "probe-two"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "args=probe-two\n"
            "type=RpcCliConnection\n"
            "api=https://from-file\n"
            "token-error=You are not logged in.\n"
            "user-error=user lookup failed\n"
            "org=dev-org g-1\n");
}

TEST_F(Cfhost, ExitStatusAndMinimumVersion) {
  EXPECT_EQ(cfhost({"run", kProbe, "exit-3"}).status, 3);
  // With -flatten, the plug-in's status 3 is reported as 1.
  EXPECT_EQ(cfhost({"-flatten", "run", kProbe, "exit-3"}).status, 1);

  // The probe's metadata asks for 6.7.0, and 6.6.9 lies just below it. The command is not run, as
  // the missing args line shows, yet the status is 0.
  auto old = cfhost({"-version", "6.6.9", "run", kProbe, "probe-one"});
  EXPECT_EQ(old.status, 0);
  EXPECT_EQ(old.out, "Minimum CLI version 6.7.0 is required to run this plugin command\n\n");

  // The oldest hosts cannot answer the version question at all.
  auto oldest = cfhost({"-old-host", "run", kProbe, "probe-one"});
  EXPECT_EQ(oldest.status, 1);
  EXPECT_EQ(oldest.out, "rpc: can't find method CliRpcCmd.IsMinCliVersion\n");
}

TEST_F(Cfhost, DamagedReplyFailsTheCallOnlyAndTheNextCallWorks) {
  testing::TempDir dir;
  // The first byte announces four bytes and four follow, so the framing is sound and the damage
  // lies in the message itself.
  dir.write("garbage", std::string("\x04\xff\x81\x03\x01", 5));
  auto r = cfhost({"-raw-reply", "AccessToken=" + dir.file("garbage"), "run", kProbe, "probe-one"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared only up to "gob: ", because what follows is the decoder's own description of the
  // fault.
  EXPECT_NE(
      r.out.find("token-error=rpc: call to CliRpcCmd.AccessToken failed: reading the reply header: gob: "),
      std::string::npos)
      << r.out;
  // The user and org are asked for after the failed call, so their answers show that the damaged
  // reply did not disturb the calls after it.
  EXPECT_NE(r.out.find("user=alice\norg=dev-org g-1\n"), std::string::npos) << r.out;
}

TEST(CfhostProbe, StartedWithoutTheHost) {
  // Without arguments the probe has no port to connect to, so it prints the notice and ends with
  // 1.
  auto alone = runProgram({kProbe});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.out, "This cf CLI plugin is not intended to be run on its own\n\n");

  const std::string port = testing::closedPort();
  // The first argument is the host's port on 127.0.0.1. Nothing listens on this one, so the
  // connection is refused before the command can run.
  auto unreachable = runProgram({kProbe, port, "probe-one"});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(unreachable.out, "dial tcp 127.0.0.1:" + port + ": connect: connection refused\n");
}

}  // namespace
}  // namespace korvane::host
